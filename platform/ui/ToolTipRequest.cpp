/*
 * Asks a CWnd for the tooltip text at a point or for a child window, through OnToolHitTest and a
 * TTN_NEEDTEXTW notification, and shows or hides Qt's tooltip with the answer.
 */
#include "platform/ui/ToolTipRequest.h"

#include "platform/ui/Notify.h"
#include "platform/ui/Wnd.h"

#include <QHelpEvent>
#include <QToolTip>

void AnswerToolTipRequest(QWidget* widget, QEvent* event,
                          const std::function<QString(const CPoint& point, CRect* rect)>& textAt)
{
    auto* help = static_cast<QHelpEvent*>(event);
    CRect rect;
    // The rect returned by textAt is the area in which the shown tip stays; an empty text hides
    // any tip already shown.
    const QString text = textAt(CPoint(help->pos()), &rect);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, widget, rect.ToQRect());
}

namespace
{
QString AskToolText(CWnd& wnd, const TOOLINFO& info)
{
    TOOLTIPTEXTW notify;
    notify.hdr = {info.hwnd, info.uId, TTN_NEEDTEXTW};
    notify.uFlags = info.uFlags;
    wnd.SendMessage(WM_NOTIFY, WPARAM(info.uId), LPARAM(&notify));
    // The window answers through the notification: a text pointer it sets is used, and otherwise
    // the inline buffer is read.
    return notify.lpszText ? QString::fromUtf16(notify.lpszText) : QString::fromUtf16(notify.szText);
}
} // namespace

QString ToolTipTextAt(CWnd& wnd, const CPoint& point, CRect* toolRect)
{
    TOOLINFO info;
    // -1 means there is no tool at the point.
    if (wnd.OnToolHitTest(point, &info) == -1)
        return QString();
    *toolRect = info.rect;
    return info.text ? *info.text : AskToolText(wnd, info);
}

QString ToolTipTextOf(CWnd& wnd, CWnd& child)
{
    TOOLINFO info;
    info.hwnd = &wnd;
    info.uId = UINT_PTR(&child);
    // TTF_IDISHWND marks uId as the child window itself.
    info.uFlags = TTF_IDISHWND;
    return AskToolText(wnd, info);
}
