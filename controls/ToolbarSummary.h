#pragma once

#include "controls/ToolbarBase.h"

// The toolbar above the report window: the overview and tracking pages and help.
class CToolbarSummary : public CToolbarBase
{
public:
    static constexpr UINT ReportToolbarNameId = 14302;

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT OnCreate(WPARAM, LPARAM);
};
