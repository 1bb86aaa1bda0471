// Every dialog of the program, made from its template with this system's fonts: each static text
// shows its whole text, and a text grown to fit covers no control it did not cover as the template
// placed it. The program registers this case once more at twice the scale.
#include "ProgramTemplates.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/KeyMarks.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace
{
QString Shown(const QLabel* label)
{
    return label->buddy() ? WithoutKeyMarks(label->text()) : label->text();
}

bool IsText(const QLabel* label)
{
    return label->wordWrap() && !label->text().isEmpty();
}

// The whole text shows: one line within the width, wrapped lines within the height.
bool Fits(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QString text = Shown(label);
    if (label->height() < 2 * metrics.lineSpacing() && !text.contains(u'\n'))
        return metrics.horizontalAdvance(text) <= label->contentsRect().width();
    return label->heightForWidth(label->width()) <= label->height() + 1;
}

// What is wrong in the dialog of the template: texts cut, and texts grown over a neighbour or out
// of the window or their group's frame.
QStringList Faults(UINT id)
{
    DialogTemplate layout;
    if (!LoadDialogTemplate(id, &layout))
        return {QStringLiteral("does not load")};
    CDialog dialog(id);
    if (!dialog.Create(id))
        return {QStringLiteral("is not made")};
    QWidget* window = dialog.GetSafeHwnd();
    QStringList faults;
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls)
    {
        auto* label = qobject_cast<QLabel*>(control);
        if (!label || !IsText(label))
            continue;
        const QString name = QStringLiteral("\"%1\"").arg(label->text());
        if (!Fits(label))
            faults << name + QStringLiteral(" is cut");
        // The label as the template placed it: same place and height, maybe narrower.
        const auto placed =
            std::find_if(layout.items.begin(), layout.items.end(),
                         [&](const DialogItemTemplate& item)
                         {
                             CRect r = item.rect;
                             dialog.MapDialogRect(&r);
                             return item.text == label->text() && r.left == label->x() && r.top == label->y();
                         });
        if (placed == layout.items.end())
            continue;
        CRect r = placed->rect;
        dialog.MapDialogRect(&r);
        const QRect before(r.left, r.top, r.Width(), r.Height());
        if (before == label->geometry() || !label->isVisibleTo(window))
            continue;
        if (!window->rect().contains(label->geometry()))
            faults << name + QStringLiteral(" grows out of the window");
        for (QWidget* other : controls)
        {
            if (other == control || !other->isVisibleTo(window))
                continue;
            const QRect area = other->geometry();
            if (qobject_cast<QGroupBox*>(other))
            {
                if (area.contains(before) && !area.contains(label->geometry()))
                    faults << name + QStringLiteral(" grows across the frame of \"%1\"")
                                         .arg(other->property("title").toString());
            }
            else if (area.intersects(label->geometry()) && !area.intersects(before))
            {
                faults << name + QStringLiteral(" grows over %1 \"%2\"")
                                     .arg(other->metaObject()->className())
                                     .arg(other->property("text").toString());
            }
        }
    }
    return faults;
}
} // namespace

TEST(StaticTextFit, EveryTemplatesTextsShowWholeWithoutCoveringANeighbour)
{
    // The scale the case runs at: once at 100 %, once with QT_SCALE_FACTOR=2.
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(),
                     scale.isEmpty() ? 1.0 : scale.toDouble());
    ExpectEveryTemplateWithout(Faults);
}
