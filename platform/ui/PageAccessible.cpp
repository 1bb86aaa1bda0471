#include "platform/ui/PageAccessible.h"

#include "platform/ui/EditingLibrary.h"

#include <QApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace
{
bool IsWithin(const QWidget* widget, const QWidget* view)
{
    return widget && (widget == view || view->isAncestorOf(widget));
}

// Stands for the engine's description of a page's document while the engine keeps it. All of it
// is the engine's, the document's items and what a person can do with them, but the focus: the
// document has it only while its view has the keyboard focus.
class CPageDocumentAccessible : public QAccessibleInterface
{
public:
    CPageDocumentAccessible(QWebEngineView* view, QAccessibleInterface* engine)
        : m_view(view), m_engine(QAccessible::uniqueId(engine))
    {
    }

    // Null once the engine has let go of the document.
    QAccessibleInterface* Engine() const { return QAccessible::accessibleInterface(m_engine); }

    bool isValid() const override { return m_view && Engine() && Engine()->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    int childCount() const override { return Engine() ? Engine()->childCount() : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return Engine() ? Engine()->child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return Engine() ? Engine()->indexOfChild(child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return Engine() ? Engine()->childAt(x, y) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        return Engine() ? Engine()->text(kind) : QString();
    }
    void setText(QAccessible::Text kind, const QString& text) override
    {
        if (Engine())
            Engine()->setText(kind, text);
    }
    QRect rect() const override { return Engine() ? Engine()->rect() : QRect(); }
    QAccessible::Role role() const override { return Engine() ? Engine()->role() : QAccessible::WebDocument; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return Engine() ? Engine()->interface_cast(type) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = Engine() ? Engine()->state() : QAccessible::State();
        state.focused = state.focused && ViewHasFocus();
        return state;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (!Engine() || !ViewHasFocus())
            return nullptr;
        QAccessibleInterface* focus = Engine()->focusChild();
        return focus == Engine() ? const_cast<CPageDocumentAccessible*>(this) : focus;
    }

private:
    bool ViewHasFocus() const { return m_view && m_view->hasFocus(); }

    QPointer<QWebEngineView> m_view;
    QAccessible::Id m_engine;
};

// The engine's description of the page's document: the engine gives no way to it but through its
// own description of the view, which this one replaces. It describes the document by an object of
// its own that it makes a child of the view, and keeps these objects after their documents went.
QAccessibleInterface* EngineDocument(QWebEngineView* view, const QAccessibleInterface* viewDescription)
{
    const QObjectList children = view->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
    {
        if ((*child)->isWidgetType())
            continue;
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(*child);
        if (item && item->isValid() && item->role() == QAccessible::WebDocument &&
            item->parent() == viewDescription)
            return item;
    }
    return nullptr;
}

QAccessibleInterface* DescribeView(const QString&, QObject* object)
{
    auto* view = qobject_cast<QWebEngineView*>(object);
    return view ? new CPageAccessible(view) : nullptr;
}

// The engine keeps the focus of the page's element while another control has the keys, and
// describes the element, and every item inside it, as focused all the while: the page gives the
// element's focus up until its view has the keys again.
void LendPageFocus(QWebEngineView* view, bool viewHasFocus)
{
    view->page()->runJavaScript(EditingLibraryCall(viewHasFocus ? "regainFocus" : "leaveFocus"),
                                QWebEngineScript::ApplicationWorld);
}

// Tells assistive technology that the document's focus changed with its view's.
void ReportDocumentFocus(QWebEngineView* view)
{
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(view)->child(0);
    if (!document)
        return;
    QAccessible::State changed;
    changed.focused = true;
    QAccessibleStateChangeEvent event(document, changed);
    QAccessible::updateAccessibility(&event);
}
} // namespace

void CPageAccessible::Describe(QWebEngineView* view)
{
    QAccessible::installFactory(&DescribeView);
    QObject::connect(qApp, &QApplication::focusChanged, view,
                     [view](QWidget* before, QWidget* now)
                     {
                         const bool viewHasFocus = IsWithin(now, view);
                         // A view that is going gives its focus away as a plain widget: no page
                         // is left to tell.
                         if (viewHasFocus == IsWithin(before, view) || !qobject_cast<QWebEngineView*>(view))
                             return;
                         LendPageFocus(view, viewHasFocus);
                         ReportDocumentFocus(view);
                     });
}

CPageAccessible::CPageAccessible(QWebEngineView* view) : QAccessibleWidget(view) {}

CPageAccessible::~CPageAccessible()
{
    if (m_document)
        QAccessible::deleteAccessibleInterface(m_document);
}

QAccessibleInterface* CPageAccessible::focusChild() const
{
    if (!widget()->hasFocus())
        return nullptr;
    QAccessibleInterface* document = Document();
    QAccessibleInterface* focus = document ? document->focusChild() : nullptr;
    return focus ? focus : const_cast<CPageAccessible*>(this);
}

int CPageAccessible::childCount() const
{
    return Document() ? 1 : 0;
}

QAccessibleInterface* CPageAccessible::child(int index) const
{
    return index == 0 ? Document() : nullptr;
}

int CPageAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child == Document() ? 0 : -1;
}

QAccessibleInterface* CPageAccessible::Document() const
{
    auto* known = static_cast<CPageDocumentAccessible*>(QAccessible::accessibleInterface(m_document));
    if (known && known->Engine())
        return known;
    if (m_document)
        QAccessible::deleteAccessibleInterface(m_document);
    m_document = 0;
    auto* view = static_cast<QWebEngineView*>(widget());
    QAccessibleInterface* engine = EngineDocument(view, this);
    if (!engine)
        return nullptr;
    auto* document = new CPageDocumentAccessible(view, engine);
    m_document = QAccessible::registerAccessibleInterface(document);
    return document;
}
