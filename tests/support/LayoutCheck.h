#pragma once

#include "platform/ui/KeyMarks.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRect>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <vector>

namespace LayoutCheckDetail
{
inline UINT IdOf(const QWidget* widget)
{
    const CWnd* wnd = CWnd::FromHandle(const_cast<QWidget*>(widget));
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

inline QString Caption(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return WithoutKeyMarks(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return WithoutKeyMarks(button->text());
    return QString();
}

inline QString NameOf(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(IdOf(widget)).arg(Caption(widget));
}

inline bool IsFrame(const QWidget* widget)
{
    return qobject_cast<const QGroupBox*>(widget) != nullptr;
}

// Whether each line of the caption fits the control, and the lines fit one above the other.
inline void CheckCaption(const QWidget* control, QStringList& faults)
{
    const QString caption = Caption(control);
    if (caption.isEmpty() || IsFrame(control))
        return;
    const QFontMetrics metrics(control->font());
    if (qobject_cast<const QAbstractButton*>(control))
    {
        // The box or circle and the gap before the text; a push button's frame.
        const bool indicator =
            qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control);
        if (metrics.horizontalAdvance(caption.split(u'\n').first()) + (indicator ? 18 : 4) > control->width())
            faults << QStringLiteral("cut: ") + NameOf(control);
        return;
    }
    auto* label = qobject_cast<const QLabel*>(control);
    if (!label || label->wordWrap())
        return;
    const QStringList lines = caption.split(u'\n');
    for (const QString& line : lines)
    {
        if (metrics.horizontalAdvance(line.trimmed()) > control->width())
            faults << QStringLiteral("cut: ") + NameOf(control);
    }
    if (lines.size() * metrics.height() > control->height() + 2)
        faults << QStringLiteral("too low: ") + NameOf(control);
}
} // namespace LayoutCheckDetail

// The faults of a window's layout as the person sees it, empty when there is none: a control
// reaching outside the one it sits in (or off the screen area, when one is given), a caption
// cut off or too low for its lines, a control across the frame of a group box, and two controls
// on top of each other (group boxes frame others, a spin button sits on its edit). Only controls
// shown count.
inline QStringList LayoutFaults(QWidget* window, const QRect& screen = QRect())
{
    using namespace LayoutCheckDetail;
    QStringList faults;
    for (QWidget* control : window->findChildren<QWidget*>())
    {
        if (!control->isVisibleTo(window) || control->isWindow())
            continue;
        if (!control->parentWidget()->rect().contains(control->geometry()))
            faults << QStringLiteral("outside: ") + NameOf(control);
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        if (!screen.isNull() && !screen.contains(onScreen))
            faults << QStringLiteral("off the screen: ") + NameOf(control);
    }
    std::vector<QWidget*> controls;
    std::vector<QWidget*> frames;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (!child->isVisibleTo(window) || child->isWindow())
            continue;
        CheckCaption(child, faults);
        if (IsFrame(child))
            frames.push_back(child);
        else if (!dynamic_cast<CSpinButtonCtrl*>(CWnd::FromHandle(child)))
            controls.push_back(child);
    }
    for (const QWidget* control : controls)
    {
        for (const QWidget* frame : frames)
        {
            const QRect area = frame->geometry();
            if (area.intersects(control->geometry()) && !area.contains(control->geometry()))
                faults << QStringLiteral("across a frame: ") + NameOf(control);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        for (std::size_t j = i + 1; j < controls.size(); ++j)
        {
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults << QStringLiteral("overlap: %1 / %2").arg(NameOf(controls[i]), NameOf(controls[j]));
        }
    }
    return faults;
}

// The entries of the window's drop-down lists that their closed box would show cut: each against
// the field the style gives the text, a pixel inside it on either side, in the box's own font.
inline QStringList CutListEntries(QWidget* window)
{
    QStringList faults;
    for (QComboBox* box : window->findChildren<QComboBox*>())
    {
        if (!box->isVisibleTo(window) || box->isEditable())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(box);
        const int room = box->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                             .width() -
                         2;
        for (int i = 0; i < box->count(); ++i)
            if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > room)
                faults << QStringLiteral("cut entry: %1 \"%2\"")
                              .arg(LayoutCheckDetail::NameOf(box), box->itemText(i));
    }
    return faults;
}
