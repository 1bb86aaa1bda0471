/*
 * Exposes a CKVImageButton to Qt accessibility. Role, name, description, pressed state and the
 * single press action are read from the button each time they are asked for, so a later change to
 * its text, swatch colour or check shows at the next query. Every method reaches the button
 * through Button(), which casts the wrapped window back.
 */
#include "controls/KVImageButtonAccessible.h"

#include "controls/KVImageButton.h"

#include <QColor>

QAccessibleInterface* CKVImageButtonAccessible::Create(QWidget* widget)
{
    return new CKVImageButtonAccessible(widget);
}

CKVImageButtonAccessible::CKVImageButtonAccessible(QWidget* widget)
    : CWndAccessible(widget, QAccessible::Button)
{
}

bool CKVImageButtonAccessible::IsDivider() const
{
    // A control id of 0 marks a divider, which reports the Separator role and offers no action.
    return Button().GetDlgCtrlID() == 0;
}

QAccessible::Role CKVImageButtonAccessible::role() const
{
    return IsDivider() ? QAccessible::Separator : QAccessible::Button;
}

CKVImageButton& CKVImageButtonAccessible::Button() const
{
    return *static_cast<CKVImageButton*>(Wnd());
}

QString CKVImageButtonAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Description)
    {
        if (Button().IsSwatch())
            return SwatchColorName();
        const QString tip = ParentToolTip();
        // A tooltip that only repeats the name gives an empty description, so the same words are
        // not read twice.
        return tip == text(QAccessible::Name) ? QString() : tip;
    }
    if (kind != QAccessible::Name)
        return CWndAccessible::text(kind);
    // The keyboard mark is dropped from the text; an empty text falls back to the alternate text,
    // then to the base class's name.
    QString name = WndAccessible::WithoutKeyMark(Button().GetText());
    if (name.isEmpty())
        name = Button().GetAltText();
    return name.isEmpty() ? CWndAccessible::text(kind) : name;
}

QString CKVImageButtonAccessible::SwatchColorName() const
{
    const COLORREF color = Button().m_swatchColor;
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color)).name();
}

QAccessible::State CKVImageButtonAccessible::state() const
{
    QAccessible::State state = CWndAccessible::state();
    state.pressed = Button().IsPressed();
    return state;
}

QStringList CKVImageButtonAccessible::actionNames() const
{
    return IsDivider() ? QStringList() : QStringList{pressAction()};
}

void CKVImageButtonAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        Button().Click();
}
