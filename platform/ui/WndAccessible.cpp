#include "platform/ui/WndAccessible.h"

#include "platform/ui/KeyMarks.h"
#include "platform/ui/Wnd.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

namespace
{
constexpr const char* RoleProperty = "kvAccessibleRole";

QAccessible::Role RoleOf(const QWidget* widget)
{
    const QVariant role = widget->property(RoleProperty);
    if (role.isValid())
        return QAccessible::Role(role.toInt());
    if (widget->isWindow())
        return qobject_cast<const QDialog*>(widget) ? QAccessible::Dialog : QAccessible::Window;
    return QAccessible::Pane;
}

class CWndAccessibleWidget : public QAccessibleWidget
{
public:
    explicit CWndAccessibleWidget(QWidget* widget) : QAccessibleWidget(widget, RoleOf(widget)) {}

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        if (const CWnd* wnd = CWnd::FromHandle(widget()))
            text = WithoutKeyMarks(wnd->GetWindowText()).trimmed();
        return text.isEmpty() ? widget()->toolTip() : text;
    }
};

// Only for the plain widgets of our windows: every other class has Qt's own description.
QAccessibleInterface* Describe(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") && className != QLatin1String("QDialog"))
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !CWnd::FromHandle(widget))
        return nullptr;
    return new CWndAccessibleWidget(widget);
}
} // namespace

namespace WndAccessible
{
void Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&Describe);
}

void SetRole(CWnd& wnd, QAccessible::Role role)
{
    if (QWidget* widget = wnd.GetSafeHwnd())
        widget->setProperty(RoleProperty, int(role));
}
} // namespace WndAccessible
