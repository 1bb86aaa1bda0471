#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"

#include <memory>

// The desktop's menu font, optionally with another height or bold, for every self-drawn text.
// It is made and measured when first used: the main window's members are constructed while the
// font database is still being read, and measuring their fonts there held the start up.
class CKVSystemFont
{
public:
    // height 0 keeps the system's height (negative: character height, positive: cell height);
    // bold 1 asks for weight 700, any other value keeps the system's weight.
    explicit CKVSystemFont(int height = 0, int bold = 0);
    virtual ~CKVSystemFont();
    CKVSystemFont(const CKVSystemFont&) = delete;
    CKVSystemFont& operator=(const CKVSystemFont&) = delete;

    CFont* GetFont() { return &Measured().font; }
    int GetAscent() const { return Measured().ascent; }
    int GetDescent() const { return Measured().descent; }

    // One text, vertically centred by ascent and descent, drawn with the caller's DrawText flags.
    void DrawTextCentered(CDC* dc, const CRect& rect, const QString& text, UINT format);
    CSize GetTextExtent(const QString& text);

private:
    struct Font
    {
        CFont font;
        int ascent = 0;
        int descent = 0;
    };
    Font& Measured() const;

    int m_height;
    int m_bold;
    mutable std::unique_ptr<Font> m_measured;
};
