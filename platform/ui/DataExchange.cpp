/*
 * Moves values between a dialog's controls and variables: reading the controls when
 * m_bSaveAndValidate is set, writing them otherwise. Each exchange finds its control by id and
 * skips the control when it has no window. The first integer that fails validation shows a message
 * and marks the exchange as failed through Fail; after that, DDX_TextInteger and DDV_MinMaxInt do
 * nothing.
 */
#include "platform/ui/DataExchange.h"

#include "platform/core/LeadingInt.h"
#include "platform/ui/Button.h"
#include "platform/ui/WinApp.h"

#include <QRadioButton>

namespace
{
// The control of that id that an exchange cannot do without; a missing one is reported and the
// exchange leaves it out.
CWnd* RequiredItem(const CWnd* dialog, int id)
{
    // DlgItem always returns a reference, so a missing control shows up through IsWindow rather
    // than as null.
    CWnd& item = dialog->DlgItem(id);
    return item.IsWindow() ? &item : nullptr;
}

// The radio buttons of the group that starts with the control of that id, in creation order.
std::vector<CButton*> RadioGroup(CWnd* dialog, int id)
{
    std::vector<CButton*> group;
    CWnd* first = RequiredItem(dialog, id);
    if (!first || !dialog->GetSafeHwnd())
        return group;
    // The group starts at the first control and ends before the next WS_GROUP control or at the
    // first control that is not a radio button. For example, children A (first), B and C
    // (WS_GROUP) give {A, B}.
    bool inGroup = false;
    for (QObject* child : dialog->GetSafeHwnd()->children())
    {
        CWnd* wnd = child->isWidgetType() ? CWnd::FromHandle(static_cast<QWidget*>(child)) : nullptr;
        if (!wnd)
            continue;
        if (wnd == first)
            inGroup = true;
        else if (inGroup && (wnd->GetStyle() & WS_GROUP))
            break;
        if (!inGroup)
            continue;
        auto* button = dynamic_cast<CButton*>(wnd);
        if (!button || !qobject_cast<QRadioButton*>(button->GetSafeHwnd()))
            break;
        group.push_back(button);
    }
    return group;
}
} // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Binds only once: a control that already has a window is left alone.
    if (!control.IsWindow() && RequiredItem(dx->m_pDlgWnd, id))
        control.SubclassDlgItem(UINT(id), dx->m_pDlgWnd);
}

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    CWnd* item = RequiredItem(dx->m_pDlgWnd, id);
    if (!item)
        return;
    if (dx->m_bSaveAndValidate)
        value = item->GetWindowText();
    else if (item->GetWindowText() != value)
        item->SetWindowText(value);
}

void DDX_TextTrimmed(CDataExchange* dx, int id, QString& value)
{
    DDX_Text(dx, id, value);
    if (dx->m_bSaveAndValidate)
        value = value.trimmed();
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    QString text = QString::number(value);
    // On saving, ReadLeadingInt turns the text back into a number, and bad input shows no message.
    DDX_Text(dx, id, text);
    if (dx->m_bSaveAndValidate)
        value = ReadLeadingInt(text);
}

void CDataExchange::Fail(CWnd* control)
{
    m_failed = true;
    if (control)
        control->SetFocus();
}

void DDX_TextInteger(CDataExchange* dx, int id, int& value)
{
    if (dx->m_failed)
        return;
    QString text = QString::number(value);
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate)
        return;
    bool whole = false;
    // Surrounding spaces pass and anything else fails. For example, " 12 " gives 12, while "12a"
    // shows the message and leaves the value unchanged.
    const int number = text.trimmed().toInt(&whole);
    if (!whole)
    {
        AfxMessageBox(QStringLiteral("Please enter an integer."), MB_OK | MB_ICONEXCLAMATION);
        dx->Fail(dx->m_pDlgWnd->GetDlgItem(id));
        return;
    }
    value = number;
}

void DDV_MinMaxInt(CDataExchange* dx, int id, int value, int minimum, int maximum)
{
    // Checks only while saving and only if nothing failed earlier, so one bad field gives one
    // message.
    if (dx->m_failed || !dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    AfxMessageBox(QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum),
                  MB_OK | MB_ICONEXCLAMATION);
    dx->Fail(dx->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* button = dynamic_cast<CButton*>(RequiredItem(dx->m_pDlgWnd, id));
    if (!button)
        return;
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    const std::vector<CButton*> group = RadioGroup(dx->m_pDlgWnd, id);
    if (dx->m_bSaveAndValidate)
    {
        // The value stays -1 when no button is checked; when several are checked, the last one's
        // index wins.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
        {
            if (group[i]->GetCheck() == BST_CHECKED)
                value = int(i);
        }
        return;
    }
    // An index outside the group, such as -1, unchecks every button.
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(int(i) == value ? BST_CHECKED : BST_UNCHECKED);
}
