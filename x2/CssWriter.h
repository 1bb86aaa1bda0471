#pragma once

#include "x2/X2StyleSheet.h"

#include <QString>

#include <vector>

// The one writer of CSS text: what goes into a style element or a style attribute is written from
// the read form of rules, never handed back as it came. Nothing written can end the style element
// it stands in: every "</" comes out as the escape "\3c /", which reads back as the same text.

// A text as a quoted CSS string ("Trebuchet MS" gives "\"Trebuchet MS\""). A "<" or "&" in it is
// escaped too: the pages are XHTML, whose style elements an XML reader reads as markup.
QString WriteCssString(const QString& text);

// "selector { name:value;name:value !important; }", inside the blocks of the at-rules around it
// ("@media (max-width:480px) { ... }") and of its cascade layer ("@layer base { ... }"); an
// @font-face and its kin as "@font-face { ... }".
QString WriteCssRule(const CX2StyleSheet& rule);

// The rules in their order, one a line; rules in a row that stand in the same blocks share them
// and their line.
QString WriteCssRules(const std::vector<const CX2StyleSheet*>& rules);

// "@layer theme, base;": the statement that orders the layers as the list does, before any of
// their rules stands; none for no layers.
QString WriteCssLayerOrder(const QStringList& layers);

// Text written into a style element, made safe to stand there.
QString CssTextForStyleElement(const QString& css);
