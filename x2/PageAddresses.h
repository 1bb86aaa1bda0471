#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CX2Attribute;
class CX2Element;

// The addresses a page names, found by the HTML and CSS parsers: attribute values that hold an
// address (src, href, background, poster, data) and every url() of style attributes and style
// elements, quoted or not, query string and all, in the markup of conditional comments too.
// Character references are decoded; the order is that of the page and an address named twice is
// listed twice.
QStringList CollectPageAddresses(const QString& html);
// The same of a page already parsed.
QStringList CollectPageAddresses(const CX2Element& root);
// Whether the address names the file at the path ("img/a b.png"): the address's path, without
// query and fragment and with percent escapes decoded, is that path or ends in "/" and it, letter
// case aside.
bool AddressNamesFile(const QString& address, const QString& path);
// The address of a stored file's path ("img/a b.png" -> "img/a%20b.png"): UTF-8, with every
// character percent-encoded that an address cannot hold as it is or that a reader would decode
// ("%", "?", "#", ":", blanks, letters beyond ASCII), so that decoding the address once gives the
// path again. A path of letters, digits and "/-._~" stays as it is.
QString AddressOfPath(const QString& path);

// One url() of a CSS text: where it stands, from the first character of its name to its ")",
// and its address with quotes and blanks taken off and escapes decoded.
struct CssUrl
{
    qsizetype start{0};
    qsizetype end{0};
    QString address;
};
// The address as a url() that a reader takes whole: bare where a reader takes it so, else quoted,
// with the characters escaped that would end its string, an attribute it stands in (within either
// quote) or the style element it stands in.
QString CssUrlText(const QString& address);
// Every url() of a style sheet or a declaration list as a reader's tokenizer finds it: quoted or
// bare, its name or its address spelled with escapes, never inside a string or a comment. A url()
// that a reader refuses (a bare address with a quote or a blank inside) or that is empty names
// nothing.
QList<CssUrl> FindCssUrls(const QString& css);
// The url()s of FindCssUrls that name a picture: those of a property that shows one (a
// background, a list's marker, a border's image, generated content, a cursor, a mask). A font's
// file (@font-face), an @import's sheet and the url() of any other property are no pictures.
QList<CssUrl> FindPictureCssUrls(const QString& css);
// A sheet that a sheet imports: its address as written, escapes decoded, and the media it names
// ("screen"; empty for all).
struct CssImport
{
    QString address;
    QString media;
};
// Every @import of a sheet that a reader follows: those at its head, after an @charset and before
// its first rule or other at-rule, by url() or by a string.
QList<CssImport> FindCssImports(const QString& css);
// The addresses of FindCssUrls.
QStringList CssUrlAddresses(const QString& css);
// The CSS with every url() whose address the function maps to a text other than empty written
// anew as "url(" + that text + ")"; the rest stays as it was.
QString ReplaceCssUrls(const QString& css, const std::function<QString(const QString& address)>& replacement);
// The same for the url()s of FindPictureCssUrls alone.
QString ReplacePictureCssUrls(const QString& css,
                              const std::function<QString(const QString& address)>& replacement);
// A style attribute holds markup: its references are decoded before the CSS is read, and when a
// url() changes the rest is written back decoded, with "&" and "<" as references again.
enum class StyleUrls
{
    All,
    Pictures,
};
void ReplaceStyleUrls(CX2Attribute& style, const std::function<QString(const QString& address)>& replacement,
                      StyleUrls which = StyleUrls::All);
// Every address of a picture in the tree that the function maps to a text other than empty,
// written anew as that text: the source of an img, input, v:image or v:fill, a background
// attribute, a picture's url() of a style attribute or a style element (FindPictureCssUrls),
// inside conditional comments too. The function is given each address decoded as a browser
// reads it.
void ReplacePictureAddresses(CX2Element& root,
                             const std::function<QString(const QString& address)>& replacement);
// The same for the markup of the tree's conditional comments alone, Outlook's half of a page.
void ReplaceConditionalCommentPictureAddresses(
    CX2Element& root, const std::function<QString(const QString& address)>& replacement);
