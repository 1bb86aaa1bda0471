#pragma once

class CX2Element;

// How a browser reads a page's markup and style, as its document type decides. Only the two
// modes that selectors tell apart are named: the limited quirks of XHTML's transitional types
// match selectors as standards mode does.
enum class DocumentMode
{
    // Class and id selectors match in their exact letter case.
    Standards,
    // No document type, or an old one: class and id selectors match in any letter case.
    Quirks,
};

// The mode a browser gives the parsed page: standards for a document type named html before the
// first element or text, unless it names one of the old public types that browsers still read
// in quirks mode; quirks for none.
DocumentMode DocumentModeOf(const CX2Element& root);
