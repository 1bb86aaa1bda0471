#pragma once

#include <QString>

#include <vector>

class CX2Element;

// The pictures a <picture> shows in other windows than a desktop's (a dark scheme, a phone), each
// an image of its own beside the one the newsletter shows, hidden by its own style.
struct SwappedPicture
{
    std::vector<CX2Element*> added;
    // The rules for the head that show each where the media of its source holds, in the place of
    // the others; where two sources hold, the earlier one shows, as in the page.
    QString rules;
};

// A picture that the page gives only as a set of candidates (a srcset, the sources of its
// <picture>) or as the address a lazy-loading script would set (data-src, data-srcset) gets a src
// of the one the newsletter shows, so that it is taken like every other picture. A src the page
// has stays as the browser showed it. The sources before the one shown whose media a desktop window
// does not meet become pictures of their own, swapped in by the head's rules. Before the content
// filter, which drops the sets and sources.
std::vector<SwappedPicture> GiveSourcesToResponsivePictures(CX2Element& node);
