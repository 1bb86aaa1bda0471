#include "platform/ui/WndAccessible.h"

#include "platform/ui/ComboBoxAccessible.h"
#include "platform/ui/KeyMarks.h"
#include "platform/ui/MenuItemAccessible.h"
#include "platform/ui/TabBarAccessible.h"
#include "platform/ui/ToolTipRequest.h"
#include "platform/ui/Wnd.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>

namespace
{
constexpr const char* RoleProperty = "kvAccessibleRole";
constexpr const char* DescriptionProperty = "kvAccessibleDescription";

QAccessible::Role RoleOf(const QWidget* widget)
{
    const QVariant role = widget->property(RoleProperty);
    if (role.isValid())
        return QAccessible::Role(role.toInt());
    if (widget->isWindow())
        return qobject_cast<const QDialog*>(widget) ? QAccessible::Dialog : QAccessible::Window;
    return QAccessible::Pane;
}

// The window that a widget belongs to: the widget itself, or the window whose client area it is.
CWnd* OwningWnd(QWidget* widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
    {
        if (CWnd* wnd = CWnd::FromHandle(widget))
            return wnd;
    }
    return nullptr;
}

// The view and the scroll bars' frames that Qt puts into every scrolled field: plain widgets that
// Qt would present as fillers, which say nothing of what they are.
bool IsPartOfScrolledField(const QWidget* widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

// The frame of a scrolled field's scroll bar, or the field's view. Qt hides a scroll bar's frame
// while the field's content fits: the scroll bar in it cannot be seen or used then, and is not
// offered.
class CScrolledFieldPartAccessible : public QAccessibleWidget
{
public:
    explicit CScrolledFieldPartAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {}

    int childCount() const override { return widget()->isHidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return widget()->isHidden() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return widget()->isHidden() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
};

// A control its window hid, such as the unused buttons of a message box or a combo box the
// dialog does not use: a screen reader would offer it although nobody can see or press it. A
// hidden page, a plain window, holds controls of its own; the widgets inside a control (a combo
// box's list, a list's view) are parts of it.
bool IsHiddenControl(const QAccessibleInterface* child)
{
    const QWidget* widget = qobject_cast<const QWidget*>(child->object());
    if (!widget || !widget->isHidden())
        return false;
    const QLatin1String className(widget->metaObject()->className());
    const bool plain = className == QLatin1String("QWidget") || className == QLatin1String("QDialog");
    return !plain || !widget->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// Only for the plain widgets of our windows, Qt's scrolled fields, combo boxes and rows of tabs: every other
// class has Qt's own description.
QAccessibleInterface* Describe(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && IsPartOfScrolledField(widget))
        return new CScrolledFieldPartAccessible(widget);
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return new CComboBoxAccessible(combo);
    if (auto* tabs = qobject_cast<QTabBar*>(object))
        return new CTabBarAccessible(tabs);
    if (className != QLatin1String("QWidget") && className != QLatin1String("QDialog"))
        return nullptr;
    if (!widget || !CWnd::FromHandle(widget))
        return nullptr;
    const QVariant description = widget->property(DescriptionProperty);
    if (description.isValid())
        return reinterpret_cast<WndAccessible::Description>(description.value<quintptr>())(widget);
    return new CWndAccessible(widget);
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
    QAccessible::installFactory(&CMenuItemAccessible::Describe);
    QAccessible::installFactory(&Describe);
}

void SetRole(CWnd& wnd, QAccessible::Role role)
{
    if (QWidget* widget = wnd.GetSafeHwnd())
        widget->setProperty(RoleProperty, int(role));
}

void SetDescription(CWnd& wnd, Description description)
{
    QWidget* widget = wnd.GetSafeHwnd();
    if (!widget)
        return;
    widget->setProperty(DescriptionProperty, QVariant::fromValue(reinterpret_cast<quintptr>(description)));
    // A window created visible was announced with the plain description already; it goes, so
    // that the next question gets this one.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

void SetName(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    NameParts(control, name);
}

void NameParts(QWidget* control, const QString& name)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return;
    combo->view()->setAccessibleName(name);
    if (QLineEdit* field = combo->lineEdit())
        field->setAccessibleName(name);
}

QString WithoutKeyMark(const QString& text)
{
    return WithoutKeyMarks(text).trimmed();
}
} // namespace WndAccessible

CWndAccessible::CWndAccessible(QWidget* widget)
    : QAccessibleWidget(widget, RoleOf(widget)), m_roleOfClass(true)
{
}

CWndAccessible::CWndAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

QAccessible::Role CWndAccessible::role() const
{
    return m_roleOfClass ? RoleOf(widget()) : QAccessibleWidget::role();
}

QString CWndAccessible::text(QAccessible::Text kind) const
{
    QString text = QAccessibleWidget::text(kind);
    if (kind != QAccessible::Name || !text.isEmpty())
        return text;
    if (const CWnd* wnd = Wnd())
        text = WndAccessible::WithoutKeyMark(wnd->GetWindowText());
    if (text.isEmpty())
        text = widget()->toolTip();
    return text.isEmpty() ? ParentToolTip() : text;
}

int CWndAccessible::childCount() const
{
    return int(ReachableChildren().size());
}

QAccessibleInterface* CWndAccessible::child(int index) const
{
    return ReachableChildren().value(index);
}

int CWndAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return int(ReachableChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
}

QList<QAccessibleInterface*> CWndAccessible::ReachableChildren() const
{
    QList<QAccessibleInterface*> children;
    for (int i = 0, count = QAccessibleWidget::childCount(); i < count; ++i)
    {
        QAccessibleInterface* child = QAccessibleWidget::child(i);
        if (child && !IsHiddenControl(child))
            children.append(child);
    }
    return children;
}

CWnd* CWndAccessible::Wnd() const
{
    return CWnd::FromHandle(widget());
}

QString CWndAccessible::ParentToolTip() const
{
    QWidget* self = widget();
    CWnd* parent = self->isWindow() ? nullptr : OwningWnd(self->parentWidget());
    CWnd* wnd = Wnd();
    return parent && wnd ? ToolTipTextOf(*parent, *wnd) : QString();
}

CAccessibleParts::~CAccessibleParts()
{
    for (const auto& [index, id] : m_parts)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* CAccessibleParts::Get(int index, const std::function<QAccessibleInterface*()>& make)
{
    const auto known = m_parts.find(index);
    if (known != m_parts.end())
        return QAccessible::accessibleInterface(known->second);
    QAccessibleInterface* part = make();
    m_parts[index] = QAccessible::registerAccessibleInterface(part);
    return part;
}

int CAccessibleParts::IndexOf(const QAccessibleInterface* part) const
{
    for (const auto& [index, id] : m_parts)
    {
        if (QAccessible::accessibleInterface(id) == part)
            return index;
    }
    return -1;
}

QAccessibleInterface* CWndPartsAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_parts.Get(index, [&] { return const_cast<CWndPartsAccessible*>(this)->MakePart(index); });
}

int CWndPartsAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return m_parts.IndexOf(child);
}
