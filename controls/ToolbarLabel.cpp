/*
 * Makes the two items of a toolbar caption. The first is a label with height 22 whose width is its
 * text measured in its normal font. The second is an edit field of the given width and id, height
 * 20 and 2 pixels lower, parented to the toolbar. Each returned CToolbarItem owns its window, and
 * the caller pushes it into the toolbar's item table.
 */
#include "controls/ToolbarLabel.h"

#include "controls/KVStatic.h"
#include "controls/ToolbarBase.h"
#include "platform/ui/Edit.h"

namespace
{
constexpr DWORD FieldStyle = 0x50800080;
constexpr int LabelHeight = 22;
constexpr int FieldHeight = 20;
constexpr int FieldYOffset = 2;
} // namespace

CToolbarItem CToolbarLabel::MakeLabel(CToolbarBase* toolbar, const QString& text, int row)
{
    auto label = std::make_unique<CKVStatic>();
    // The border takes the toolbar's colour so that it disappears into it.
    label->Create(text, toolbar, UINT(-1), 0x000000, CToolbarBase::BackgroundColor,
                  CToolbarBase::BackgroundColor);
    // With no padding, the item width measured from the text alone is all the label needs.
    label->m_padding = 0;
    CToolbarItem item;
    item.row = row;
    item.width = label->GetNormalFont().GetTextExtent(text).cx;
    item.height = LabelHeight;
    item.window = std::move(label);
    return item;
}

CToolbarItem CToolbarLabel::MakeField(CToolbarBase* toolbar, UINT id, CFont* font, int width, int row,
                                      const QString& label)
{
    auto field = std::make_unique<CEdit>();
    // The rectangle only serves creation; the toolbar's row layout later moves and sizes the field
    // from the item's width and height.
    field->Create(QString(), QString(), FieldStyle, CRect(0, 0, 200, 120), toolbar, id);
    field->SetFont(font);
    field->GetSafeHwnd()->setAccessibleName(label.trimmed());
    CToolbarItem item;
    item.row = row;
    item.width = width;
    item.height = FieldHeight;
    item.yOffset = FieldYOffset;
    item.window = std::move(field);
    return item;
}
