#pragma once

#include "controls/NumberEditCtrl.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/StyleControls.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "res/dialogs/SharedControlIds.h"

#include <array>
#include <memory>

class CDataExchange;

// Top, bottom, left, right: the style list and width edit of each side, for the hosts that follow
// their changes.
inline constexpr int BorderStyleIds[] = {IDC_TOP_BORDER_STYLE, IDC_BOTTOM_BORDER_STYLE, IDC_LEFT_BORDER_STYLE,
                                         IDC_RIGHT_BORDER_STYLE};
inline constexpr int BorderWidthIds[] = {IDC_TOP_BORDER_WIDTH, IDC_BOTTOM_BORDER_WIDTH, IDC_LEFT_BORDER_WIDTH,
                                         IDC_RIGHT_BORDER_WIDTH};

namespace ndb
{
class CNdbPalette;
class CNdbStyle;
} // namespace ndb

// The four borders of the style and box dialogs: for each side a style, a width and a colour,
// one unit for the four widths, or none of them at all ("Use Default Border"). The host binds it
// in DoDataExchange, starts it in OnInitDialog, offers it its commands and lets it store on OK.
class CBorderBlock
{
public:
    // A side without a colour shows the given one.
    CBorderBlock(ndb::CNdbPalette* palette, ndb::CNdbStyle* style, const ndb::CNdbColor& absentColor);

    void BindControls(CDataExchange* dx);
    void Start(CWnd* host, int widthMinimum, int widthMaximum, int widthLength);
    // The default check; false, so that the host may follow the change too.
    bool OnCommand(UINT id, UINT code);
    QString State() const;
    // Without the default check every side's width, colour and chosen style; with it none.
    // Widths left alone keep their fraction and unit.
    void Store();
    // For an element: only the sides the person changed are written, so that setting one side
    // draws no line on the others. A style writes every side.
    void KeepUntouchedSides() { m_keepUntouched = true; }

private:
    struct Border
    {
        int styleField;
        int widthField;
        int colorField;
        CComboBox style;
        CNumberEditCtrl width;
        std::unique_ptr<CColorBoxCtrl> color;
        CLengthBinding length;
    };

    void Load();
    QString SideState(const Border& border) const;
    void ApplyDefaultBorder();

    ndb::CNdbStyle* m_style;
    ndb::CNdbColor m_absentColor;
    CWnd* m_host = nullptr;
    CButton m_useDefault;
    std::array<Border, 4> m_borders;
    CComboBox m_unit;
    // Each side as Load showed it, with the unit list: a side left so is not written.
    std::array<QString, 4> m_loaded;
    bool m_keepUntouched = false;
};
