#include "platform/ui/Button.h"

#include "platform/ui/WndHost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// A push button whose focus shows apart from its being the default button: the style draws
// both alike, and the default button is where the focus lands most often.
class FocusFramedPushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(FrameInset, FrameInset, -FrameInset - 1, -FrameInset - 1));
    }

private:
    static constexpr int FrameInset = 3;
};

// A group box's letter moves the focus to the first control after it that takes the focus: in
// a dialog the controls it frames are its siblings, where Qt's own group box looks for children.
class KeyedGroupBox : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return QGroupBox::event(event);
        for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
        {
            if (next->window() == window() && (next->focusPolicy() & Qt::TabFocus) && next->isVisible() &&
                next->isEnabled() && !next->focusProxy())
            {
                next->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    }
};

void NotifyClicks(QAbstractButton* button)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button]
                     {
                         if (CWnd* wnd = CWnd::FromHandle(button))
                             wnd->NotifyParent(BN_CLICKED);
                     });
}

QWidget* MakeCheckable(CWnd* wnd, QWidget* parent, DWORD type, DWORD style)
{
    QAbstractButton* button = nullptr;
    if (type == BS_AUTOCHECKBOX)
        button = new CWndHost<QCheckBox>(wnd, parent);
    else
        button = new CWndHost<QRadioButton>(wnd, parent);
    NotifyClicks(button);
    button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return button;
}
} // namespace

QWidget* CButton::CreateHostWidget(QWidget* parent, DWORD style, DWORD)
{
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX)
        return new CWndHost<KeyedGroupBox>(this, parent);
    if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON)
        return MakeCheckable(this, parent, type, style);
    auto* button = new CWndHost<FocusFramedPushButton>(this, parent);
    // Enter is the dialog's to handle: it goes to the default button, not to the focused one.
    button->setAutoDefault(false);
    button->setDefault((style & BS_DEFPUSHBUTTON) != 0);
    button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    NotifyClicks(button);
    return button;
}

int CButton::GetCheck() const
{
    const auto* button = qobject_cast<const QAbstractButton*>(GetSafeHwnd());
    return button && button->isChecked() ? int(BST_CHECKED) : int(BST_UNCHECKED);
}

void CButton::SetCheck(int check)
{
    auto* button = qobject_cast<QAbstractButton*>(GetSafeHwnd());
    if (!button || !button->isCheckable())
        return;
    // Setting a radio button must not clear its group the way a click does, and may leave the
    // whole group unchecked.
    const bool exclusive = button->autoExclusive();
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    button->setAutoExclusive(false);
    if (group)
        group->setExclusive(false);
    button->setChecked(check == BST_CHECKED);
    button->setAutoExclusive(exclusive);
    if (group)
        group->setExclusive(groupExclusive);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BM_GETCHECK)
        return GetCheck();
    if (message == BM_SETCHECK)
    {
        SetCheck(int(wParam));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
