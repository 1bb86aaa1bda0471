/*
 * Builds the Qt widget of a static control from its style bits: a QFrame for an etched line or a
 * black box, otherwise a QLabel, or a middle-eliding PathLabel under SS_PATHELLIPSIS, with a click
 * filter under SS_NOTIFY. The later helpers reach the label through GetSafeHwnd and qobject_cast,
 * and do nothing when the widget is a frame or missing.
 */
#include "platform/ui/Static.h"

#include "platform/ui/KeyMarks.h"
#include "platform/ui/WndHost.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// The low five style bits hold the control type as a single value, so they are compared whole
// rather than tested as flags.
constexpr DWORD StaticTypeMask = 0x1F;
constexpr int IconSize = 32;

class ClickFilter : public QObject
{
public:
    using QObject::QObject;

    // A left-button release on a widget that has a CWnd sends STN_CLICKED to its parent; the event
    // still passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        {
            if (CWnd* wnd = CWnd::FromHandle(static_cast<QWidget*>(watched)))
                wnd->NotifyParent(STN_CLICKED);
        }
        return QObject::eventFilter(watched, event);
    }
};
// A path on one line: one too long for the control loses its middle, where the folders that tell
// paths apart least are, and the whole path is the tooltip.
class PathLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Elides to the contents width on each paint. The tooltip is set only when it changes, and is
    // empty when the text fits, so a path that fits has no tip.
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        const QString tip = shown == text() ? QString() : text();
        if (toolTip() != tip)
            setToolTip(tip);
        QPainter painter(this);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // Drawn as a single line even if the text holds line breaks.
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
    }
};
} // namespace

QWidget* CStatic::CreateHostWidget(QWidget* parent, DWORD style, DWORD)
{
    if ((style & StaticTypeMask) == SS_ETCHEDHORZ)
    {
        auto* line = new CWndHost<QFrame>(this, parent);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    if ((style & StaticTypeMask) == SS_BLACKFRAME)
    {
        auto* frame = new CWndHost<QFrame>(this, parent);
        frame->setFrameShape(QFrame::Box);
        frame->setStyleSheet(QStringLiteral("QFrame { color: black; }"));
        return frame;
    }
    QLabel* label = nullptr;
    if (style & SS_PATHELLIPSIS)
        label = new CWndHost<PathLabel>(this, parent);
    else
        label = new CWndHost<QLabel>(this, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Icons and path labels keep their own format and do not wrap; plain text keeps '<' from being
    // read as rich text.
    if ((style & StaticTypeMask) != SS_ICON && !(style & SS_PATHELLIPSIS))
    {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    if (style & SS_NOTIFY)
    {
        label->setCursor(Qt::PointingHandCursor);
        // The filter is a child of the label, so it is deleted with the label.
        label->installEventFilter(new ClickFilter(label));
    }
    return label;
}

void CStatic::SetIcon(const QIcon& icon)
{
    if (auto* label = qobject_cast<QLabel*>(GetSafeHwnd()))
        label->setPixmap(icon.pixmap(IconSize, IconSize));
}

// Skips icons, paths, empty text, text with line breaks, and labels already at least two lines
// tall. The control only grows: for example, a text advance of 120 and margins of 4 need 125, so a
// 100-wide label becomes 125 wide.
void CStatic::GrowToFitText()
{
    auto* label = qobject_cast<QLabel*>(GetSafeHwnd());
    const DWORD style = GetStyle();
    if (!label || (style & StaticTypeMask) == SS_ICON || (style & SS_PATHELLIPSIS) ||
        label->text().isEmpty() || label->text().contains(u'\n'))
        return;
    const QFontMetrics metrics(label->font());
    if (label->height() >= 2 * metrics.lineSpacing())
        return;
    const int margins =
        label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin();
    // One pixel more for the fraction a text layout rounds up.
    const int needed = metrics.horizontalAdvance(WithoutKeyMarks(label->text())) + margins + 1;
    if (needed > label->width())
        label->resize(needed, label->height());
}

void CStatic::DropKeyMarksWithoutBuddy()
{
    auto* label = qobject_cast<QLabel*>(GetSafeHwnd());
    // Only plain-text labels that have no buddy and contain an '&' are rewritten.
    if (label && !label->buddy() && label->textFormat() == Qt::PlainText && label->text().contains(u'&'))
        label->setText(WithoutKeyMarks(label->text()));
}

void CStatic::SetTextColor(const QColor& color)
{
    QWidget* label = GetSafeHwnd();
    if (!label)
        return;
    // Sets the WindowText role, which PathLabel also reads when it paints.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
