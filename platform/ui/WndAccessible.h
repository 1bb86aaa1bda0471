#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <functional>
#include <map>

class CWnd;

// Describes the program's own windows to assistive technology through Qt's accessibility. Qt's
// standard controls (edits, buttons, check boxes, combo boxes...) keep Qt's own descriptions; a
// window the program draws itself is a plain widget, which Qt would present as a nameless filler.
// Such a window gets the role its class gives it (a top-level window or dialog, else a pane when
// the class says nothing), its window text, else its tooltip, else the tooltip its parent shows
// over it as its name, and Qt's states. A window that draws parts of its own (rows, tabs, cells)
// or acts as a button has a description of its own class.
namespace WndAccessible
{
using Description = QAccessibleInterface* (*)(QWidget* widget);

// Installs the description once, with the first window.
void Install();
// The role that the window's class gives it, kept on its widget.
void SetRole(CWnd& wnd, QAccessible::Role role);
// The description of the window's own class, kept on its widget.
void SetDescription(CWnd& wnd, Description description);
// Names a control, and the parts a person hears on their own: a combo box's list, heard when
// it opens, and its text field, heard when it takes the focus.
void SetName(QWidget* control, const QString& name);
// Names only those parts, for a control named otherwise (by the label it is the buddy of).
void NameParts(QWidget* control, const QString& name);
// The text without the "&" that marks a key ("&&" is an "&").
QString WithoutKeyMark(const QString& text);
} // namespace WndAccessible

class CWndAccessible : public QAccessibleWidget
{
public:
    explicit CWndAccessible(QWidget* widget);
    CWndAccessible(QWidget* widget, QAccessible::Role role);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    // The child windows a person can reach: a control that its window hid is left out; a hidden
    // page stays, with the controls that wait on it.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    CWnd* Wnd() const;
    // The tooltip the parent window shows over this one, as a person hovering it reads it.
    QString ParentToolTip() const;

private:
    QList<QAccessibleInterface*> ReachableChildren() const;

    // The role is the one the window's class gives, which it may set once the window exists.
    bool m_roleOfClass = false;
};

// A part that a window draws itself (a tab, a row, a cell) and that has no widget of its own: its
// window's interface says what the part is; the part gives its index there back to it.
class CWndPartAccessible : public QAccessibleInterface
{
public:
    CWndPartAccessible(QAccessibleInterface* owner, int index) : m_owner(owner), m_index(index) {}

    bool isValid() const override { return m_owner->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner->window(); }
    QAccessibleInterface* parent() const override { return m_owner; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    int Index() const { return m_index; }
    // A rectangle of a window's client area on the screen, where assistive technology wants it.
    static QRect OnScreen(const QWidget* widget, const QRect& client)
    {
        return QRect(widget->mapToGlobal(client.topLeft()), client.size());
    }

private:
    QAccessibleInterface* m_owner;
    int m_index;
};

// A part a person presses, such as a tab: its one action presses it while it is there.
class CWndPressablePartAccessible : public CWndPartAccessible, public QAccessibleActionInterface
{
public:
    using CWndPartAccessible::CWndPartAccessible;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && isValid())
            Press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual void Press() = 0;
};

// The interfaces of a window's parts by index, each made when first asked for and registered
// with Qt, which keeps one id per part for assistive technology; they go with the cache.
class CAccessibleParts
{
public:
    CAccessibleParts() = default;
    CAccessibleParts(const CAccessibleParts&) = delete;
    CAccessibleParts& operator=(const CAccessibleParts&) = delete;
    ~CAccessibleParts();

    QAccessibleInterface* Get(int index, const std::function<QAccessibleInterface*()>& make);
    // The part's index; -1 for an interface that is none of them.
    int IndexOf(const QAccessibleInterface* part) const;

private:
    std::map<int, QAccessible::Id> m_parts;
};

// A window whose children are the parts it draws, counted and made by its class. A part's
// interface is made when first asked for and registered with Qt, which keeps one id per part for
// assistive technology; the parts go with the window's interface.
class CWndPartsAccessible : public CWndAccessible
{
public:
    using CWndAccessible::CWndAccessible;

    int childCount() const override { return PartCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    virtual int PartCount() const = 0;
    virtual QAccessibleInterface* MakePart(int index) = 0;

private:
    mutable CAccessibleParts m_parts;
};
