#pragma once

#include <QObject>
#include <QSet>

class QWidget;

// Left and Right in a text field of a toolbar: they go along the toolbar as from any other of
// its controls, until the person types into the field; from then on they move the caret, until
// Enter, Escape or the focus leaving ends the typing. A field that Qt asks about an arrow key
// before it delivers the key leaves the arrow unclaimed while nobody types in it.
class CToolbarFieldKeys : public QObject
{
public:
    // Watches the control when it is a text field: a line edit or an editable combo box.
    void Watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QObject*> m_typing;
};
