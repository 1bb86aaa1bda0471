/*
 * An edit field for whole numbers that guards its text in two stages. OnChar drops typed
 * characters that cannot belong to a number before the edit sees them. OnUpdate checks each
 * resulting text against the allowed characters and, once SetupSpin has set a range, against that
 * range; it keeps the last accepted text in m_lastValid and otherwise posts UM_NUMBEREDIT_RESTORE
 * so OnRestore puts that text back. SetupSpin must run after the window exists: it creates the
 * spin as a sibling in the parent and gives it the range. The enable and show handlers carry those
 * states over to the spin.
 */
#include "controls/NumberEditCtrl.h"

#include "platform/ui/Keyboard.h"

#include <limits>

namespace
{
const QString HexDigits = QStringLiteral("0123456789ABCDEFabcdef");
const QString TypedDecimal = QStringLiteral("0123456789-");
// A pasted plus sign (which cannot be typed) may stay.
const QString ChangedDecimal = QStringLiteral("0123456789+-");

constexpr DWORD SpinStyle =
    WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

bool AllOf(const QString& text, const QString& allowed)
{
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return allowed.contains(c); });
}

// Leading white space, an optional sign, then digits; the value saturates at the ends of int.
int ParseLeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    {
        value = value * 10 + (text[i].unicode() - '0');
        // The loop stops once the value passes INT_MAX+1, so "99999999999" clamps to INT_MAX,
        // while "-2147483648" still reaches INT_MIN exactly.
        if (value > std::numeric_limits<int>::max() + 1LL)
            break;
    }
    value = negative ? -value : value;
    return int(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

const MessageMap* CNumberEditCtrl::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CNumberEditCtrl::OnCreate),
        OnMessage(WM_CHAR, &CNumberEditCtrl::OnChar),
        OnReflectedCommand(EN_UPDATE, &CNumberEditCtrl::OnUpdate),
        OnMessage(UM_NUMBEREDIT_RESTORE, &CNumberEditCtrl::OnRestore),
        OnMessage(WM_ENABLE, &CNumberEditCtrl::OnEnable),
        OnMessage(WM_SHOWWINDOW, &CNumberEditCtrl::OnShowWindow),
    };
    static const MessageMap map{CEdit::GetMessageMap(), entries};
    return &map;
}

CNumberEditCtrl::CNumberEditCtrl() = default;

CNumberEditCtrl::~CNumberEditCtrl()
{
    DestroyWindow();
}

void CNumberEditCtrl::SetupSpin(int minimum, int maximum)
{
    // The rectangle is a placeholder: UDS_ALIGNRIGHT sets the spin at the buddy's right edge, and
    // the spin is a child of the dialog, not of the edit.
    m_spin.Create(SpinStyle, CRect(10, 10, 200, 200), GetParent(), SpinId);
    m_spin.SetBuddy(this);
    m_minimum = minimum;
    m_maximum = maximum;
    m_hasRange = true;
    // A range means decimal input; hexadecimal mode is turned off here.
    m_hexadecimal = false;
    if (m_spin.IsWindow())
        m_spin.SetRange32(minimum, maximum);
}

int CNumberEditCtrl::GetValue() const
{
    return ParseLeadingInteger(GetWindowText());
}

void CNumberEditCtrl::SetValue(int value)
{
    // The upper bound is raised to the minimum when the range is inverted: minimum 5 and maximum 3
    // always set 5.
    SetWindowText(QString::number(std::clamp(value, m_minimum, std::max(m_minimum, m_maximum))));
}

bool CNumberEditCtrl::IsValueInRange() const
{
    if (!m_hasRange || m_hexadecimal)
        return true;
    const int value = GetValue();
    return value >= m_minimum && value <= m_maximum;
}

LRESULT CNumberEditCtrl::OnCreate(WPARAM, LPARAM)
{
    if (Default() == -1)
        return -1;
    // Before SetupSpin the minimum is 0, so a new field shows "0", which is also the first text to
    // go back to.
    SetWindowText(QString::number(m_minimum));
    m_lastValid = GetWindowText();
    return 0;
}

LRESULT CNumberEditCtrl::OnChar(WPARAM character, LPARAM)
{
    const QChar c{char16_t(character)};
    // Control characters and Ctrl chords pass on, so editing keys and clipboard shortcuts still
    // work.
    if (character < 32 || (GetKeyState(VK_CONTROL) & 0x8000))
        return Default();
    if (m_hexadecimal)
        return HexDigits.contains(c) ? Default() : 0;
    if (!TypedDecimal.contains(c))
        return 0;
    if (c == QLatin1Char('-'))
    {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        // A minus is taken only where negatives are in range and the selection starts at the first
        // position.
        if (m_minimum >= 0 || start != 0)
            return 0;
    }
    return Default();
}

LRESULT CNumberEditCtrl::OnUpdate(WPARAM, LPARAM)
{
    const QString text = GetWindowText();
    if (text.isEmpty())
    {
        // Selected in full, so the next digit typed replaces the "0".
        m_lastValid = QStringLiteral("0");
        SetWindowText(m_lastValid);
        SetSel(0, -1);
        return 0;
    }
    if (AllOf(text, m_hexadecimal ? HexDigits : ChangedDecimal) && CanBecomeInRange(text))
        m_lastValid = text;
    else
        PostMessage(UM_NUMBEREDIT_RESTORE);
    return 0;
}

bool CNumberEditCtrl::CanBecomeInRange(const QString& text) const
{
    if (!m_hasRange || m_hexadecimal)
        return true;
    const int value = ParseLeadingInteger(text);
    // "1" on the way to "15" in a range from 10: another digit still brings it in.
    const bool growsIntoRange = value >= 0 && value < m_minimum;
    // Range 10 to 99: "1" passes as it may grow into range, "150" fails as above the maximum; with
    // a minimum of 0, "-5" fails because more digits only lower it.
    return value <= m_maximum && (value >= m_minimum || growsIntoRange);
}

LRESULT CNumberEditCtrl::OnRestore(WPARAM, LPARAM)
{
    int start = 0;
    int end = 0;
    // The caret or selection of the refused text is applied to the restored text.
    GetSel(start, end);
    SetWindowText(m_lastValid);
    SetSel(start, end);
    return 0;
}

LRESULT CNumberEditCtrl::OnEnable(WPARAM enabled, LPARAM)
{
    Default();
    // The spin is enabled or disabled with the edit.
    if (m_spin.IsWindow())
        m_spin.EnableWindow(enabled != 0);
    return 0;
}

LRESULT CNumberEditCtrl::OnShowWindow(WPARAM shown, LPARAM)
{
    Default();
    // The spin is shown or hidden with the edit.
    if (m_spin.IsWindow())
        m_spin.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    return 0;
}
