#pragma once

#include <QHash>
#include <QString>

class CX2Element;

// What the newsletter's page takes of an imported page's body: its colours and its font, which
// the body's text inherits, and its background picture, stored as the page's other pictures are.
struct PageBodyLook
{
    // Declarations for the style of the newsletter's page.
    QString css;
    // The stored background picture's resource identifier; empty without one.
    QString pictureId;
    // The language of the page's text, given by its body or else its root; empty without one.
    QString language;
    // The colours of links that the body's old attributes give ("link", "vlink", "alink").
    QString linkColor;
    QString visitedLinkColor;
    QString activeLinkColor;
    // The schemes the page is made for ("light dark"), by its meta element or its root's style.
    QString colorScheme;
    // The body's classes that the page's rules kept for the head name.
    QString classes;
};

// The body's old attributes of its margins and link colours, which the content filter takes away
// before the body's look is taken.
using OldBodyAttributes = QHash<QString, QString>;
OldBodyAttributes ReadOldBodyAttributes(const CX2Element& body);

// Gives the body, as the page's style left it, a last child that shows the page's background
// picture, so that the import takes the picture in with the pictures of the content and ties the
// child to its file. Null for a page without a picture. The page's background is the body's, or
// the root's (html) where only the root has one, as a browser paints it behind the page.
CX2Element* AddBodyPictureStandIn(const CX2Element* html, CX2Element& body);

// The body's look, with the page's background, once its pictures are taken; the stand-in, when there is one,
// leaves the page. What the root's style sets of the text's look (its font, colour and direction) the body
// inherits, unless it sets it itself; the body's margin is a browser's where the page sets none. The
// direction and the language of the page's text, given by its body or else its root, go with it: a page
// written right to left runs so in the newsletter. Of the body's classes, those the kept sheet names.
PageBodyLook TakeBodyLook(const CX2Element* html, const CX2Element& body, CX2Element* standIn,
                          const OldBodyAttributes& oldAttributes = {}, const QString& keptSheet = QString());
