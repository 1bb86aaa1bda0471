/*
 * Builds the help window's toolbar when it is created: back and forward buttons refreshed at idle,
 * a start-page button between two dividers, a caption with a 200-wide search field after it, and a
 * search button, all left-aligned in row 0 of set 0. The set is then named and shown.
 * GetSearchText reads the field through a pointer into the item table, which owns the field's
 * window.
 */
#include "controls/ToolbarHelp.h"

#include "controls/CommandIds.h"
#include "controls/ToolbarLabel.h"
#include "platform/core/AppStrings.h"

const MessageMap* CToolbarHelp::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CToolbarHelp::OnCreate),
    };
    static const MessageMap map{CToolbarBase::GetMessageMap(), entries};
    return &map;
}

CToolbarHelp::CToolbarHelp() = default;

// m_items belongs to the base class, so without the clear it would outlive m_font, a member of
// this class that is destroyed first.
CToolbarHelp::~CToolbarHelp()
{
    // The field goes before the font it was given.
    m_items.clear();
}

LRESULT CToolbarHelp::OnCreate(WPARAM, LPARAM)
{
    // A failed default creation ends WM_CREATE before any item is added.
    if (Default() == -1)
        return -1;
    AddButton(327, ID_HELP_BACK, 0, 0, 1, 0);
    AddButton(328, ID_HELP_FORWARD, 0, 0, 1, 0);
    AddButton(DividerImageId, 0, 0, 0, 0, 0);
    AddButton(329, ID_HELP_START_PAGE, 0, 0, 0, 0);
    AddButton(DividerImageId, 0, 0, 0, 0, 0);
    // The leading space is part of the measured label width; MakeField trims it off again for the
    // field's accessible name.
    const QString label = QLatin1Char(' ') + LoadAppString(14100);
    m_items.push_back(CToolbarLabel::MakeLabel(this, label, 0));
    CToolbarItem field = CToolbarLabel::MakeField(this, SearchFieldId, m_font.GetFont(), 200, 0, label);
    // Taken before the move, which empties field.window; the window itself stays where it is.
    m_searchField = static_cast<CEdit*>(field.window.get());
    m_items.push_back(std::move(field));
    AddButton(330, ID_HELP_SEARCH, 0, 0, 0, 0);
    // Named before ShowCurrentSet, because the name only takes effect from the next
    // ShowCurrentSet.
    NameSet(0, HelpToolbarNameId);
    ShowCurrentSet();
    return 0;
}

QString CToolbarHelp::GetSearchText() const
{
    if (!m_searchField || !m_searchField->IsWindow())
        return QString();
    return m_searchField->GetWindowText();
}
