#pragma once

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
};

// Gives the body, as the page's style left it, a last child that shows the page's background
// picture, so that the import takes the picture in with the pictures of the content and ties the
// child to its file. Null for a page without a picture. The page's background is the body's, or
// the root's (html) where only the root has one, as a browser paints it behind the page.
CX2Element* AddBodyPictureStandIn(const CX2Element* html, CX2Element& body);

// The body's look, with the page's background, once its pictures are taken; the stand-in, when there is one,
// leaves the page. The direction and the language of the page's text, given by its body or else its root, go
// with it: a page written right to left runs so in the newsletter.
PageBodyLook TakeBodyLook(const CX2Element* html, const CX2Element& body, CX2Element* standIn);
