#pragma once

#include "webserver/PageTreeWalk.h"

#include <QList>
#include <QString>

#include <map>

class IPageContext;
class IPageNewsletter;

// Reshaping of the e-mail bodies: mail programs ignore style sheets and much of CSS layout, so
// boxes become tables, styles are inlined and images get their sizes as attributes.

// Image sources and style addresses that are relative become addresses on the user's site, also
// in the markup of conditional comments.
void MakeAddressesAbsolute(CX2Element* root, const QString& siteBase);
// The same for the url() addresses of a style sheet.
QString MakeCssAddressesAbsolute(const QString& css, const QString& siteBase);
// Every div becomes a one-cell table; its vertical margins become spacer tables around it. The
// visits share the walk and see the converted tree: a node's boxes are converted after its
// before visits, so these must change no box, nor the children of a node they keep.
void ConvertBoxesToTables(CX2Element* root, const NodeVisits& visits);
// Width and height of an image's style as attributes of the image; other nodes stay as they are.
void SetImageSizeAttributes(CX2Element* node);

// The paragraphs, images and links of a tree, whose styles mail readers need written into them,
// and the style elements whose class rules give links a look of their own.
struct StyledElements
{
    QList<CX2Element*> paragraphs;
    QList<CX2Element*> images;
    QList<CX2Element*> links;
    QList<CX2Element*> styleElements;
};
// Adds each node of those four kinds that it is given to the lists.
NodeVisit StyledElementCollector(StyledElements& found);
// Paragraph styles, image borders and link colours written into each element's style.
void InlineMailStyles(const StyledElements& styled, const IPageContext& context,
                      const IPageNewsletter& newsletter);

// Content id -> relative address of the resource ("img/..." with an optional "?pid=").
using ContentIdPartMap = std::map<QString, QString>;

// Content ids "<prefix>NNN@<domain>": the number tells the pictures of one message apart, the
// domain completes the id to the msg-id form that content ids take.
struct ContentIdForm
{
    QString prefix;
    QString domain;
};

// Points every picture of the tree at a content id of the form: image sources, background
// attributes and the url() addresses of style attributes and style elements, however they are
// spelled, also in the markup of conditional comments. A picture gets one content id however
// often the page names it, and the part map one entry for it: content id -> address as written.
// The open-tracking image, embedded data: pictures and content ids stay as they are.
void ConvertImageSourcesToCid(CX2Element* root, ContentIdPartMap& parts, const ContentIdForm& form);
// Background images of the named styles that the page text names by the local server's address,
// as content ids; a picture already in the part map keeps its content id.
void ConvertResourceUrlsToCid(const IPageContext& context, QString& page, ContentIdPartMap& parts,
                              const ContentIdForm& form);
