/*
 * Exposes a QTabBar's tabs as accessible children, placed before the bar's own child widgets. Each
 * tab object holds only an index and reads its text, state and rectangle from the bar on every
 * query, so it follows renames and changes of the current tab. CAccessibleParts keeps the tab
 * objects by index for reuse.
 */
#include "platform/ui/TabBarAccessible.h"

#include <QTabBar>

namespace
{
class CTabAccessible : public CWndPressablePartAccessible
{
public:
    CTabAccessible(CTabBarAccessible* row, int index) : CWndPressablePartAccessible(row, index), m_row(row) {}

    // Becomes invalid once the bar has no tab at this index.
    bool isValid() const override { return CWndPartAccessible::isValid() && Index() < Bar().count(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return WndAccessible::WithoutKeyMark(Bar().tabText(Index())).trimmed();
        if (kind == QAccessible::Description)
            return Bar().tabToolTip(Index());
        return QString();
    }

    // Starts from the row's state so that row-wide flags carry over. Only the current tab is
    // selected, and it is focused only while the bar has focus; a hidden tab is invisible even in
    // a visible row.
    QAccessible::State state() const override
    {
        QAccessible::State state = m_row->state();
        const bool shown = Index() == Bar().currentIndex();
        state.focusable = true;
        state.focused = shown && Bar().hasFocus();
        state.selectable = true;
        state.selected = shown;
        state.disabled = !Bar().isTabEnabled(Index());
        state.invisible = state.invisible || !Bar().isTabVisible(Index());
        return state;
    }

    QRect rect() const override { return OnScreen(&Bar(), Bar().tabRect(Index())); }

protected:
    // Pressing a tab makes it the current one.
    void Press() override { Bar().setCurrentIndex(Index()); }

private:
    QTabBar& Bar() const { return *m_row->Bar(); }

    CTabBarAccessible* m_row;
};
} // namespace

CTabBarAccessible::CTabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

QTabBar* CTabBarAccessible::Bar() const
{
    return static_cast<QTabBar*>(widget());
}

int CTabBarAccessible::TabCount() const
{
    return Bar()->count();
}

int CTabBarAccessible::childCount() const
{
    return TabCount() + QAccessibleWidget::childCount();
}

// Indices below the tab count are tabs, made on first request and then reused; the rest are the
// widget's children, shifted down by the tab count. Example: with 3 tabs, index 4 is widget child
// 1.
QAccessibleInterface* CTabBarAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index >= TabCount())
        return QAccessibleWidget::child(index - TabCount());
    return m_tabs.Get(index, [&] { return new CTabAccessible(const_cast<CTabBarAccessible*>(this), index); });
}

// The reverse of child(): cached tabs come first, other children are offset by the tab count, and
// -1 is returned for an unknown child.
int CTabBarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int tab = m_tabs.IndexOf(child);
    if (tab >= 0)
        return tab;
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : TabCount() + widgetIndex;
}
