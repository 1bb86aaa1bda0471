/*
 * Helpers through which the style pages fill combo boxes, show a style's fields in them and write
 * the fields back. Each list entry carries its code as item data, so SelectCode, SelectedCode,
 * LoadKeyword and StoreKeyword work on that data, not on the entry's position. CLengthBinding
 * remembers the loaded field and the text it showed, so that Value can hand back the untouched
 * original with its fraction and unit. The Add...Group functions give CFieldGroups two callbacks:
 * one reports the controls' state as text, the other stores them into the style. The callbacks
 * capture references, so the controls and the style must outlive the groups.
 */
#include "dialogs/StyleControls.h"

#include "controls/NumberEditCtrl.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/FieldGroups.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/ComboBox.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

using namespace ndb;

namespace
{
// Percent is the last entry, so FillUnitList can leave it out by taking every entry but the last.
const KeywordEntry Units[] = {
    {9000, NdbUnitPx}, {9002, NdbUnitPt}, {9003, NdbUnitMm}, {9004, NdbUnitCm},
    {9005, NdbUnitIn}, {9006, NdbUnitEm}, {9007, NdbUnitEx}, {9001, NdbUnitPercent},
};

// A unit's name shows whole in its box at any scale and in any font: the box grows to the right by
// what its field lacks for the widest name, measured in the font it draws with.
void WidenToWidestEntry(CComboBox& list)
{
    // When the control is not backed by a QComboBox, nothing is measured and the box keeps its
    // size.
    auto* box = qobject_cast<QComboBox*>(list.GetSafeHwnd());
    if (!box)
        return;
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The edit field's rectangle comes from the box's own style, so the frame and the arrow of the
    // current style are not counted as room for the name.
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The name is drawn a pixel inside the field on either side.
    const int lacking = widest + 2 - field.width();
    if (lacking > 0)
        box->resize(box->width() + lacking, box->height());
}

// Index of the first entry whose item data equals data, else -1; SelectCode passes that -1 on to
// SetCurSel, which is how a code with no entry leaves nothing selected.
int FindData(const CComboBox& list, int data)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (int(list.GetItemData(i)) == data)
            return i;
    }
    return -1;
}
} // namespace

void FillUnitList(CComboBox& list, bool withPercent)
{
    // With withPercent false, the span ends one entry short and the percent entry is not added.
    FillKeywordList(list, std::span(Units).first(withPercent ? std::size(Units) : std::size(Units) - 1));
    WidenToWidestEntry(list);
}

void SetupNumberEdit(CNumberEditCtrl& edit, int minimum, int maximum)
{
    edit.SetLimitText(NumberEditLength);
    edit.SetupSpin(minimum, maximum);
}

void SelectUnit(CComboBox& list, int unit)
{
    SelectCode(list, unit);
}

int SelectedUnit(const CComboBox& list)
{
    const int code = SelectedCode(list);
    // NoEntry becomes 0, the code of no unit, which AddLengthGroup takes as a reason to store
    // nothing.
    return code == NoEntry ? 0 : code;
}

int SelectedCode(const CComboBox& list)
{
    const int entry = list.GetCurSel();
    return entry < 0 ? NoEntry : int(list.GetItemData(entry));
}

void SelectCode(CComboBox& list, int code)
{
    list.SetCurSel(FindData(list, code));
}

void FillKeywordList(CComboBox& list, std::span<const KeywordEntry> entries)
{
    for (const KeywordEntry& entry : entries)
    {
        // The code is set at the index AddString returns, so it stays with its text wherever the
        // entry lands.
        const int index = list.AddString(LoadAppString(entry.textId));
        list.SetItemData(index, UINT_PTR(entry.code));
    }
}

void LoadKeyword(CComboBox& list, const CNdbStyle& style, int id)
{
    CNdbFieldValue value;
    // An absent field selects the Default entry (-1); a present code that no entry has clears the
    // selection.
    SelectCode(list, style.GetField(id, value) ? value.GetInt() : DefaultKeyword);
}

void StoreKeyword(const CComboBox& list, CNdbStyle& style, int id, int valueType)
{
    const int entry = list.GetCurSel();
    if (entry < 0)
        return;
    const int code = int(list.GetItemData(entry));
    // Default removes the field instead of storing -1 as a value.
    if (code == DefaultKeyword)
        style.RemoveField(id);
    else
        style.SetField(id, CNdbFieldValue(valueType, code));
}

QString ListState(const CComboBox& list)
{
    // The selected index as text, "-1" for none; comparing this text before and after tells
    // whether another entry was picked.
    return QString::number(list.GetCurSel());
}

void CLengthBinding::Load(const CNdbStyle& style, int id, CNumberEditCtrl& edit, int fallback)
{
    m_edit = &edit;
    // Only a value of length type counts as present; any other type shows the fallback and is
    // never returned unchanged by Value.
    m_present = style.GetField(id, m_loaded) && m_loaded.GetType() == NdbValueLength;
    // Truncation goes toward zero: 12.7 shows as 12 and -3.5 as -3.
    edit.SetWindowText(QString::number(m_present ? int(std::trunc(m_loaded.GetFloat())) : fallback));
    // The text is read back from the edit, so Value and Edited compare with exactly what the
    // control holds.
    m_shown = edit.GetWindowText();
}

CNdbFieldValue CLengthBinding::Value(int unit) const
{
    const bool sameUnit = unit == 0 || unit == LoadedUnit();
    // Example: loaded 12.5pt shown as 12; with unit pt (or 0) and the text still 12 the result is
    // 12.5pt, while text 13 gives 13pt and unit px gives 12px.
    if (m_present && sameUnit && m_edit->GetWindowText() == m_shown)
        return m_loaded;
    // Unit 0 keeps the loaded unit; without a loaded field either, the number is stored in pixels.
    const int stored = unit != 0 ? unit : (LoadedUnit() != 0 ? LoadedUnit() : int(NdbUnitPx));
    return CNdbFieldValue(float(m_edit->GetValue()), stored);
}

QString CLengthBinding::Text() const
{
    // Empty before Load has bound an edit.
    return m_edit ? m_edit->GetWindowText() : QString();
}

CNdbColor LoadColor(const CNdbStyle& style, int id, const CNdbColor& absent)
{
    CNdbFieldValue value;
    // A field whose value carries no colour falls back to absent, like a missing field.
    return style.GetField(id, value) && value.GetColor() ? *value.GetColor() : absent;
}

void StoreColor(CNdbStyle& style, int id, const CNdbColor& color)
{
    if (color.GetKind() == NdbColorNone)
        style.RemoveField(id);
    else
        style.SetField(id, CNdbFieldValue(color));
}

void AddColorGroup(CFieldGroups& groups, const CColorBoxCtrl& box, CNdbStyle& style, int id)
{
    groups.Add([&box] { return box.GetColor().ToText(); },
               [&box, &style, id] { StoreColor(style, id, box.GetColor()); });
}

void AddKeywordGroup(CFieldGroups& groups, const CComboBox& list, CNdbStyle& style, int id, int valueType)
{
    groups.Add([&list] { return ListState(list); },
               [&list, &style, id, valueType] { StoreKeyword(list, style, id, valueType); });
}

void AddLengthGroup(CFieldGroups& groups, const CLengthBinding& length, const CComboBox& unit,
                    CNdbStyle& style, int id)
{
    // The state joins the number and the unit's index, so a change to either one counts as a
    // change of the group.
    groups.Add([&length, &unit] { return length.Text() + QLatin1Char('|') + ListState(unit); },
               [&length, &unit, &style, id]
               {
                   // No selected unit gives 0, and the field is left as it is.
                   if (const int chosen = SelectedUnit(unit))
                       style.SetField(id, length.Value(chosen));
               });
}
