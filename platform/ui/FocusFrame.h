#pragma once

#include <QFocusFrame>
#include <QPointer>

// A focus mark for a control whose own drawing shows none: a page of the web engine, which draws
// what its document says, or a list without a current row. A ring in the highlight colour along
// the control's inner edge, over whatever the control draws, shown while the focus is in the
// control and its window shows focus marks (the focus came by the keyboard). The ring goes inside
// because a control often fills its window to the edge. Qt leaves its own focus frames out of the
// accessibility tree, where a nameless shape would only be noise.
class CFocusFrame : public QFocusFrame
{
public:
    // Gives the control its frame, a child that goes with it.
    static void Attach(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int Width = 2;

    explicit CFocusFrame(QWidget* control);
    void Follow(QWidget* focus);
    void FitControl();

    QWidget* m_control;
};
