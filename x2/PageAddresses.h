#pragma once

#include <QString>
#include <QStringList>

// The addresses a page names, found by the HTML and CSS parsers: attribute values that hold an
// address (src, href, background, poster, data) and every url() of style attributes and style
// elements, quoted or not, query string and all. Character references are decoded; the order is
// that of the page and an address named twice is listed twice.
QStringList CollectPageAddresses(const QString& html);
// Every url() address of a style sheet or a declaration list, with quotes and blanks taken off.
QStringList CssUrlAddresses(const QString& css);
