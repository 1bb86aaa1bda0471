#pragma once

#include "x2/X2TransformBase.h"

// HTML keeps its entities as they are: text nodes hold the markup's own text.
class CX2TransformIdentity final : public CX2TransformBase
{
public:
    QString Escape(const QString& text) const override { return text; }
    QString Unescape(const QString& text) const override { return text; }
};

// Whether text read or written with the transform is HTML (rather than XML): HTML's rules for
// void elements and "/>" apply to it.
inline bool IsHtmlTransform(const CX2TransformBase& transform)
{
    return dynamic_cast<const CX2TransformIdentity*>(&transform) != nullptr;
}
