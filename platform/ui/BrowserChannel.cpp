#include "platform/ui/BrowserChannel.h"

#include "platform/ui/IEBrowser.h"
#include "platform/ui/IdleLoop.h"

// The reports arrive while the engine delivers a message of the page; the parent's handlers call
// back into the page, which the engine cannot answer until that delivery is over. So each report
// reaches the control later, in the order they came.
template <class Report> void CBrowserChannel::Later(Report report)
{
    m_browser->WhenPageSettles(std::move(report));
}

void CBrowserChannel::report(bool selectionMoved, bool contentChanged, const QVariantMap& state)
{
    Later(
        [this, selectionMoved, contentChanged, state]
        {
            m_browser->ApplyStatus(state);
            if (contentChanged && m_browser->GetEditFlag())
                m_browser->SendToParent(UM_BROWSER_CONTENT_CHANGE);
            // The toolbar shows the new state at the next idle pass.
            CIdleLoop::Wake();
            if (selectionMoved)
                m_browser->SendToParent(UM_BROWSER_SELECTION_CHANGE);
        });
}

void CBrowserChannel::mouseDown(int x, int y, double ref)
{
    Later([this, x, y, ref]
          { m_browser->ReportPointerEvent(UM_BROWSER_MOUSE_DOWN, QPoint(x, y), QVariant(qint64(ref))); });
}

void CBrowserChannel::doubleClick(int x, int y, double ref, bool ctrlKey)
{
    Later(
        [this, x, y, ref, ctrlKey] {
            m_browser->ReportPointerEvent(UM_BROWSER_DBLCLICK, QPoint(x, y), QVariant(qint64(ref)),
                                          {ctrlKey});
        });
}

void CBrowserChannel::snapRect(const QString& id, int positioning, int left, int top, int right, int bottom)
{
    if (id.isEmpty())
        return;
    const SnapRectInfo info{id, positioning == 3 ? 3 : 1, left, top, right, bottom};
    Later([this, info] { m_browser->SendToParent(UM_BROWSER_SNAP_RECT, LPARAM(&info)); });
}

void CBrowserChannel::paste(bool plainText)
{
    Later(
        [this, plainText]
        {
            if (m_browser->GetEditFlag())
                m_browser->SendToParent(UM_BROWSER_PASTE, plainText ? 1 : 0);
        });
}
