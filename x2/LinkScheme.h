#pragma once

#include <QString>

// The scheme of an address in lower case ("https"), read the way browsers read it: tabs and line
// breaks anywhere and control characters and blanks in front do not count. Empty for an address
// without a scheme (relative, "#bookmark").
QString LinkScheme(const QString& address);

// Whether a link of a layout goes through the site's link tracker: web pages only, by the scheme
// of the address as a reader's browser reads the markup value (character references decoded,
// letter case ignored). A mail, telephone or file-server link, an anchor and a relative address
// stay as the person wrote them: the tracker answers with a web redirect, which they are not.
bool IsTrackableLink(const QString& markupValue);
