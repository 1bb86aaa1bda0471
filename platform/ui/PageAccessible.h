#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class QWebEngineView;

// A browser control's view as assistive technology hears it. The engine's own description says
// that the page's document has the focus whatever widget of the window has it, so that a screen
// reader would hear the page focused beside the list or the toolbar button that really is. This
// one describes the view as the engine does, its one child the page's document as the engine
// describes it, but the document is focused only while the view has the keyboard focus, and a
// screen reader is told each time that changes. The items inside the document are the engine's
// own: the page's focused element (the body being edited) gives its focus up while the view has
// none and takes it back, with the selection as it was, when the view has the keys again.
class CPageAccessible : public QAccessibleWidget
{
public:
    // Describes the view, which was just made: the engine installs its description of views with
    // its first view, and the description installed last is asked first.
    static void Describe(QWebEngineView* view);

    explicit CPageAccessible(QWebEngineView* view);
    ~CPageAccessible() override;

    QAccessibleInterface* focusChild() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    // The description of the page's document, made anew for each document the engine makes; none
    // before the engine has one.
    QAccessibleInterface* Document() const;

    mutable QAccessible::Id m_document{0};
};
