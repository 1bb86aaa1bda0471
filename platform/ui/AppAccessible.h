#pragma once

#include <QAccessibleObject>

// The program as assistive technology hears it: its windows, without the hidden windows that the
// web views draw their pages in. Qt lists every top-level window of the program, and each web
// view keeps a window of its own off the screen, which a screen reader would offer as a frame
// named "Offscreen" that shows nothing and that nobody can reach.
class CAppAccessible : public QAccessibleApplication
{
public:
    // Installs the description once, before a screen reader asks for the program.
    static void Install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    static QObjectList Windows();
};
