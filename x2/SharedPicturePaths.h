#pragma once

#include <QString>

namespace ndb
{
class CNdbNewsletter;
}

// A newsletter of an older version may hold two pictures under one path ("img/logo.png" twice):
// the page, the mail and the web view then showed the first for both. Each later picture gets a
// path of its own, and every element of the layout that names it by its identifier (a picture,
// or a box, table or cell with it as background) follows it to the new path; an element that
// names no picture keeps the address it has. True when anything moved.
bool SeparateSharedPicturePaths(ndb::CNdbNewsletter& newsletter);

// A newsletter saved before its pictures were named by their format may hold one under a name
// that a web server runs ("img/shell.php", "img/.htaccess", "img/x.svg" holding PNG bytes): each
// picture takes the name of its format (ndb::PictureFileName), and every address of the layout
// and of its kept page sheet that names it follows. True when anything was renamed.
bool NamePicturesByFormat(ndb::CNdbNewsletter& newsletter);

// A picture's stored name made plain from the decoded path a server knows it by: "\" read as
// "/" as a browser reads it, "." and ".." resolved within the name and never above it, and
// control characters, "?", "#" and "%" dropped and blanks trimmed from each part, so that the
// name stays inside the newsletter's folder and reads back as itself from an address. Empty when
// nothing is left.
QString PlainPicturePath(const QString& path);
