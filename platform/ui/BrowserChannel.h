#pragma once

#include <QObject>
#include <QVariantMap>

class CIEBrowser;

// What the editing library in a browser control's page tells the control. It is offered to the
// library's script world only, so the page's own scripts can neither reach it nor speak for the
// library.
class CBrowserChannel : public QObject
{
    Q_OBJECT

public:
    explicit CBrowserChannel(CIEBrowser* browser) : m_browser(browser) {}

    // One step in the page is done: whether it moved the selection, whether it changed the
    // document, and the command states after it ("serial", "states": id to bits, "text").
    Q_INVOKABLE void report(bool selectionMoved, bool contentChanged, const QVariantMap& state);
    Q_INVOKABLE void mouseDown(int x, int y, double ref);
    Q_INVOKABLE void doubleClick(int x, int y, double ref, bool ctrlKey);
    Q_INVOKABLE void snapRect(const QString& id, int positioning, int left, int top, int right, int bottom);
    Q_INVOKABLE void paste(bool plainText);

private:
    template <class Report> void Later(Report report);

    CIEBrowser* m_browser;
};
