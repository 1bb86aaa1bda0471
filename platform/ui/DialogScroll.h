#pragma once

#include "platform/ui/WheelDistance.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QScrollBar;
class QWidget;

// A dialog smaller than its layout, where the screen leaves it less room than its smallest font
// needs: its body scrolls under scroll bars and follows the focus and the wheel, while its row of
// buttons at the bottom stays in view below it, at the bottom right. At its full size nothing moves.
class CDialogScroll : public QObject
{
public:
    // Takes the dialog's size and its controls' places as its full layout.
    explicit CDialogScroll(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place
    {
        QPointer<QWidget> control;
        QRect rect;
        bool inButtonRow;
    };

    void FindButtonRow();
    void Arrange();
    int RowHeight() const;
    void ScrollTo(int x, int y);
    void ShowFocused(QWidget* focus);

    QWidget* m_dialog;
    QSize m_full;
    std::vector<Place> m_places;
    // The part of the full layout the body takes, above the button row.
    QRect m_body;
    QRect m_buttonRow;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    // The square between the two bars and the strip behind the row, over what scrolls there.
    QWidget* m_corner;
    QWidget* m_rowBackdrop;
    // The part of the dialog the body shows in, left of and above the bars.
    QRect m_view;
    CWheelDistance m_wheel;
    bool m_arranging = false;
};
