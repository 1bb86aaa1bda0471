#pragma once

#include <QString>

class CX2Element;
namespace ndb
{
class CNdbNewsletter;
}

// Content is data: whatever a layout, an imported page or a paste holds must not run in our
// browsers nor in a reader's mail program. What may stay is an allow-list of the elements,
// attributes and addresses that a newsletter layout uses; everything else goes. Elements that
// carry code or load other documents (script, frames, objects, forms, meta, base, link, SVG,
// MathML) go with all they hold, other unknown elements give way to their content. Comments,
// declarations and server blocks go too: a browser ends them elsewhere than our parser does.
// Conditional comments ("<!--[if mso]>...<![endif]-->"), which hybrid templates use to give
// word-processor mail programs their own layout, stay with their markup filtered the same way,
// where Outlook's VML buttons, backgrounds and pictures and its settings block may stay too (their
// addresses judged as anywhere else). A conditional comment opened inside one counts as part of
// the outer one.
// The editor's own markers (name and id attributes, classes, merge-field spans, bookmarks) and
// styles stay; dangerous CSS in style attributes and style elements is dropped declaration by
// declaration.
//
// One filter serves every road in and out: opening a document, template creation, web-page
// import, paste, every generated page and the mail bodies.

// What an address is used for: a picture may also be an embedded data: image or a content id of
// the mail, a link may also be a mail address.
enum class AddressUse
{
    Link,
    Picture,
};

// Whether an address as written in markup (character references not yet decoded) may stay.
// Judged as a browser reads it: references decoded with or without their ";", blanks and
// control characters ignored, letter case ignored. Allowed are http, https, mailto, tel and ftp for links,
// data: images and cid: for pictures, and addresses without a scheme (the program's own "img/",
// "files/" and "?pid=" addresses, "#" anchors, "//host" ones). A reference the filter cannot
// decode before the address's first "/", "?" or "#" could hide a scheme and is refused.
bool IsAllowedAddress(const QString& markupValue, AddressUse use);

// The CSS text without the declarations, rules and at-rules that run code or load style sheets
// (expression(), behavior, -moz-binding, @import, script or disallowed url() addresses) and
// without anything that could end its style element early, written from its pieces: comments
// and the "<!--" and "-->" around old sheets go too, and nothing comes back as it came.
QString CleanCss(const QString& css);

// Removes active content from the subtree in place; the node itself stays (its attributes are
// filtered unless it is the root). Pointers into the subtree do not survive the call.
void RemoveActiveContent(CX2Element& root);
// The HTML fragment or page, parsed, filtered and written again.
QString RemoveActiveContent(const QString& html);
// Filters the layout of a newsletter that came from outside (a file opened, a template).
// True when anything was removed; a layout that cannot be read to its end is left as it is.
bool RemoveActiveContent(ndb::CNdbNewsletter& newsletter);

// The allow-list as the paste clean-up and the tests see it. Names are lower case, as the
// parser stores them.
bool IsAllowedContentElement(const QString& name);
// True for an element that goes with everything inside it.
bool IsDangerousContentElement(const QString& name);
// Whether the attribute may stay on the element (its value judged too, as written in markup).
bool IsAllowedContentAttribute(const QString& element, const QString& name, const QString& markupValue);
// The VML and Office elements of Outlook's own layout, which hybrid templates put inside
// conditional comments: buttons, backgrounds, pictures and the settings block. Browsers never
// read them; outside conditional comments they give way to their content like any unknown one.
bool IsAllowedOfficeElement(const QString& name);
// Whether an attribute may stay on such an element; addresses are judged as anywhere else.
bool IsAllowedOfficeAttribute(const QString& name, const QString& markupValue);
