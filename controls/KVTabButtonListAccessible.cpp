/*
 * Gives each tab in the strip an accessible child. MakePart creates a child from only the strip's
 * interface and an index. Every query then reads the tab at that index from the strip, so the
 * name, description, bounds and selection follow the strip's state as it is when asked.
 */
#include "controls/KVTabButtonListAccessible.h"

#include "controls/KVTabButtonList.h"
#include "platform/ui/ToolTipRequest.h"

namespace
{
class CTabAccessible : public CWndPressablePartAccessible
{
public:
    CTabAccessible(CKVTabButtonListAccessible* strip, int index)
        : CWndPressablePartAccessible(strip, index), m_strip(strip)
    {
    }

    // An index at or past the tab count makes the part invalid.
    bool isValid() const override { return CWndPartAccessible::isValid() && Index() < Strip().GetTabCount(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return Tab().text;
        if (kind != QAccessible::Description)
            return QString();
        CRect toolRect;
        // The description is the tooltip found at the tab's centre. It is dropped when it only
        // repeats the name.
        const QString tip = ToolTipTextAt(Strip(), CPoint(Tab().rect.ToQRect().center()), &toolRect);
        return tip == Tab().text ? QString() : tip;
    }

    QAccessible::State state() const override
    {
        // The strip's state is copied and then overridden. The tabs never take focus themselves,
        // since keyboard focus stays on the strip.
        QAccessible::State state = m_strip->state();
        state.focusable = false;
        state.focused = false;
        state.selectable = true;
        state.selected = &Tab() == Strip().m_currentTab;
        return state;
    }

    QRect rect() const override { return OnScreen(Strip().GetSafeHwnd(), Tab().rect.ToQRect()); }

protected:
    // Pressing acts exactly like a click: it sends the command unless the tab is already current.
    void Press() override { Strip().ChooseTab(Index()); }

private:
    CKVTabButtonList& Strip() const { return m_strip->Strip(); }
    const CKVTabButtonList::TabRecord& Tab() const { return *Strip().GetTab(Index()); }

    CKVTabButtonListAccessible* m_strip;
};
} // namespace

QAccessibleInterface* CKVTabButtonListAccessible::Create(QWidget* widget)
{
    return new CKVTabButtonListAccessible(widget);
}

CKVTabButtonListAccessible::CKVTabButtonListAccessible(QWidget* widget)
    : CWndPartsAccessible(widget, QAccessible::PageTabList)
{
}

CKVTabButtonList& CKVTabButtonListAccessible::Strip() const
{
    // The cast relies on this interface being registered on CKVTabButtonList windows, as its
    // OnCreate does.
    return *static_cast<CKVTabButtonList*>(Wnd());
}

int CKVTabButtonListAccessible::PartCount() const
{
    return Strip().GetTabCount();
}

QAccessibleInterface* CKVTabButtonListAccessible::MakePart(int index)
{
    return new CTabAccessible(this, index);
}
