/*
 * Builds the report window's toolbar when it is created: two text buttons left-aligned and
 * refreshed at idle, then a divider and a help button, both right-aligned and not refreshed, all
 * in row 0 of set 0, before the set is named and shown.
 */
#include "controls/ToolbarSummary.h"

#include "controls/CommandIds.h"
#include "platform/core/AppStrings.h"

const MessageMap* CToolbarSummary::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CToolbarSummary::OnCreate),
    };
    static const MessageMap map{CToolbarBase::GetMessageMap(), entries};
    return &map;
}

LRESULT CToolbarSummary::OnCreate(WPARAM, LPARAM)
{
    if (Default() == -1)
        return -1;
    AddTextButton(335, ID_VIEW_REPORT_OVERVIEW, LoadAppString(14300), 0, 0, 1);
    AddTextButton(336, ID_VIEW_REPORT_TRACKING, LoadAppString(14301), 0, 0, 1);
    AddButton(DividerImageId, 0, 0, 0, 0, 1);
    AddButton(140, ID_LAYOUT_HELP, 0, 0, 0, 1);
    NameSet(0, ReportToolbarNameId);
    ShowCurrentSet();
    return 0;
}
