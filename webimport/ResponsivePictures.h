#pragma once

class CX2Element;

// A picture that the page gives only as a set of candidates (a srcset, the sources of its
// <picture>) or as the address a lazy-loading script would set (data-src, data-srcset) gets a src
// of the one the newsletter shows, so that it is taken like every other picture. A src the page
// has stays as the browser showed it. Before the content filter, which drops the sets and sources.
void GiveSourcesToResponsivePictures(CX2Element& node);
