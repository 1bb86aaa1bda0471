/*
 * Exposes the painted panel of the Send Status dialog to a screen reader as a fixed run of child
 * parts, followed by the window's real child widgets. The base class is told there are PartTotal
 * parts and builds each one through MakePart as a CPanelPartAccessible. child and indexOfChild put
 * the part range ahead of the widget range, so the indices stay contiguous. Each part reads its
 * name, value, visibility and rectangle from the dialog on every query, so every answer follows
 * the dialog's current state. Each part checks isValid before it touches the dialog.
 */
#include "mailui/SendStatusAccessible.h"

#include "mailui/DlgSendStatus.h"

#include <QWidget>

namespace
{
using Part = CSendStatusAccessible::Part;

// The counters are the contiguous run from Processed to Unknown in Part, and their offset from
// Processed indexes the dialog's counter list, so a new counter belongs inside that run.
bool IsCounter(int index)
{
    return index >= Part::Processed && index <= Part::Unknown;
}

// One object per panel part, holding its index. It offers the value interface too, but
// interface_cast hands it out only for the bar and the counters.
class CPanelPartAccessible : public CWndPartAccessible, public QAccessibleValueInterface
{
public:
    CPanelPartAccessible(CSendStatusAccessible* window, int index)
        : CWndPartAccessible(window, index), m_window(window)
    {
    }

    QAccessible::Role role() const override
    {
        switch (Index())
        {
        case Part::Progress:
            return QAccessible::ProgressBar;
        case Part::StatusLine:
            return QAccessible::StatusBar;
        case Part::Announcement:
            return QAccessible::Notification;
        default:
            return QAccessible::StaticText;
        }
    }

    // Value text is currentValue as a string for the bar and the counters. Name comes from the
    // dialog, and a counter reads as its label, a space and its count, e.g. "Sent 42". Every other
    // text kind is empty.
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Value && HasValue())
            return currentValue().toString();
        if (kind != QAccessible::Name)
            return {};
        const CDlgSendStatus& dialog = Dialog();
        switch (Index())
        {
        case Part::Progress:
            return dialog.GetPanelTitle();
        case Part::StatusLine:
            return dialog.GetCurrentLine();
        case Part::LastFailure:
            return dialog.GetReasonLine();
        case Part::Announcement:
            return dialog.GetSpokenProgress();
        default:
            const CSendCounterRow::Counter counter = Counter();
            return counter.label + u' ' + QString::number(counter.value);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A hidden part stays in the tree so that the indices never shift. invisible covers both a
        // detached dialog and a part with nothing to show.
        state.invisible = !isValid() || !IsShown();
        state.readOnly = true;
        return state;
    }

    QRect rect() const override
    {
        // OnScreen turns the part's panel rectangle into screen coordinates using the window's
        // widget.
        return isValid() ? OnScreen(qobject_cast<QWidget*>(m_window->object()), PanelRect()) : QRect();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface && HasValue()
                   ? static_cast<QAccessibleValueInterface*>(this)
                   : nullptr;
    }

    QVariant currentValue() const override
    {
        // A detached part answers 0 rather than reading the dialog.
        if (!isValid())
            return 0;
        if (Index() == Part::Progress)
            return Dialog().GetBarDone();
        return Counter().value;
    }
    // The values are read-only, so whatever is set is ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override
    {
        if (!isValid())
            return 0;
        // The bar's maximum is its own total. Every counter's maximum is the recipient count, so a
        // counter reads as a share of the list.
        return Index() == Part::Progress ? Dialog().GetBarTotal() : int(Dialog().GetRecipients().size());
    }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const CDlgSendStatus& Dialog() const { return m_window->Dialog(); }
    bool HasValue() const { return Index() == Part::Progress || IsCounter(Index()); }
    // The offset from Processed picks the counter: Sent, index 3, reads counter 1.
    CSendCounterRow::Counter Counter() const { return Dialog().GetCounters().at(Index() - Part::Processed); }

    bool IsShown() const
    {
        const CDlgSendStatus& dialog = Dialog();
        switch (Index())
        {
        case Part::Progress:
            return !dialog.GetPanelTitle().isEmpty();
        case Part::StatusLine:
            return true;
        case Part::LastFailure:
            return !dialog.GetReasonLine().isEmpty();
        case Part::Announcement:
            return !dialog.GetSpokenProgress().isEmpty();
        default:
            // The counters show only in the sending layout.
            return dialog.IsSendingLayout();
        }
    }

    QRect PanelRect() const
    {
        const CDlgSendStatus& dialog = Dialog();
        switch (Index())
        {
        case Part::Progress:
            return dialog.GetBarRect();
        case Part::StatusLine:
            return CDlgSendStatus::CurrentLineBox;
        case Part::LastFailure:
            return CDlgSendStatus::ReasonBox;
        case Part::Announcement:
            // Heard, never seen.
            return {};
        default:
            // Lays out the counter row with the dialog's panel font and row position, then takes
            // the union of this counter's label box and number box.
            const std::vector<CSendCounterRow::Placed> placed =
                CSendCounterRow(CDlgSendStatus::PanelFont(), CDlgSendStatus::CounterRowAt)
                    .Place(dialog.GetCounters());
            const CSendCounterRow::Placed& counter = placed.at(Index() - Part::Processed);
            return counter.label.united(counter.number);
        }
    }

    CSendStatusAccessible* m_window;
};
} // namespace

QAccessibleInterface* CSendStatusAccessible::Create(QWidget* widget)
{
    return new CSendStatusAccessible(widget);
}

CSendStatusAccessible::CSendStatusAccessible(QWidget* widget)
    : CWndPartsAccessible(widget, QAccessible::Dialog)
{
}

// The window's widget is there a moment before the window takes it, and after the window has
// gone: an announcement then must not read a window that is not there.
bool CSendStatusAccessible::isValid() const
{
    // Wnd() is null while no window holds the widget, and Dialog() dereferences it, so the base
    // check alone is not enough.
    return CWndPartsAccessible::isValid() && Wnd() != nullptr;
}

CDlgSendStatus& CSendStatusAccessible::Dialog() const
{
    return *static_cast<CDlgSendStatus*>(Wnd());
}

// The panel's parts come first, then the window's buttons.
int CSendStatusAccessible::childCount() const
{
    return PartTotal + CWndAccessible::childCount();
}

QAccessibleInterface* CSendStatusAccessible::child(int index) const
{
    // Indices below PartTotal are panel parts. The rest go to the window shifted down by
    // PartTotal, so index 9 is its first widget child.
    return index < PartTotal ? CWndPartsAccessible::child(index) : CWndAccessible::child(index - PartTotal);
}

int CSendStatusAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int part = CWndPartsAccessible::indexOfChild(child);
    if (part >= 0)
        return part;
    const int window = CWndAccessible::indexOfChild(child);
    // A widget child comes back shifted up by PartTotal, and anything that is neither a part nor a
    // widget gives -1.
    return window < 0 ? -1 : PartTotal + window;
}

QAccessibleInterface* CSendStatusAccessible::MakePart(int index)
{
    return new CPanelPartAccessible(this, index);
}
