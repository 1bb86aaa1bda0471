// What assistive technology is told about the program's windows, read through Qt's accessibility
// interfaces in the program's own process: every control that takes the focus has a role and a
// name. The trees are kept as artefacts.
#include "AccessibleWindows.h"
#include "app/ViewNav.h"
#include "editor/WndLayout.h"
#include "res/dialogs/MailGroupCreate.h"
#include "res/dialogs/PageSenderAttachments.h"
#include "res/dialogs/PageSenderPlainText.h"
#include "res/dialogs/UserAdd.h"

#include "support/CaseWait.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"
#include "support/WindowManager.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QProcess>
#include <QWebEngineView>

#include <algorithm>
#include <vector>

using namespace ShellTest;

namespace
{
QString RoleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

struct Tree
{
    QString text;
    QStringList problems;
};

// Writes the item and its children, one a line; an item that takes the focus and has no name,
// shown or not, is a problem, and so is every filler but a named web view. The pages inside the
// browsers are the documents' own and are left out.
void WalkTree(QAccessibleInterface* item, int depth, Tree& tree)
{
    if (!item || !item->isValid() || depth > 40)
        return;
    const QAccessible::State state = item->state();
    const QString name = item->text(QAccessible::Name).trimmed();
    const QAccessible::Role role = item->role();
    QString line = QString(depth * 2, u' ') + RoleName(role) + QStringLiteral(" \"") + name + u'"';
    if (state.focusable)
        line += QStringLiteral(" focusable");
    if (state.focused)
        line += QStringLiteral(" focused");
    if (state.disabled)
        line += QStringLiteral(" disabled");
    if (state.invisible)
        line += QStringLiteral(" invisible");
    if (QObject* object = item->object())
        line += QStringLiteral(" [") + object->metaObject()->className() + u']';
    tree.text += line + u'\n';
    const bool webView = qobject_cast<QWebEngineView*>(item->object()) != nullptr;
    const bool filler = role == QAccessible::Client || role == QAccessible::NoRole;
    if ((state.focusable && name.isEmpty()) || (filler && (!webView || name.isEmpty())))
        tree.problems << line.trimmed();
    if (webView)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        WalkTree(item->child(i), depth + 1, tree);
}

// The items from the window down to one of its items.
using Line = QList<QAccessibleInterface*>;

QString Spoken(const Line& line)
{
    QStringList items;
    for (QAccessibleInterface* item : line)
        items << RoleName(item->role()) + QStringLiteral(" \"") + item->text(QAccessible::Name) + u'"';
    return items.join(QStringLiteral(" > "));
}

// Every item of the tree that says it has the focus, the pages' items among them.
void CollectFocused(QAccessibleInterface* item, Line line, std::vector<Line>& focused)
{
    if (!item || !item->isValid() || line.size() > 60)
        return;
    line << item;
    if (item->state().focused)
        focused.push_back(line);
    for (int i = 0; i < item->childCount(); ++i)
        CollectFocused(item->child(i), line, focused);
}

// The items of the window that say they have the focus, each with the items above it.
std::vector<Line> FocusedLines(QWidget* window)
{
    std::vector<Line> focused;
    CollectFocused(QAccessible::queryAccessibleInterface(window), {}, focused);
    return focused;
}

// The one place a screen reader finds focused: the items that say they have the focus lie on one
// line, as a toolbar that hands its focus to its button does, or the page's view to its document;
// the line down to the deepest of them. Empty when they do not.
Line OnePlace(const std::vector<Line>& focused)
{
    const auto shorter = [](const Line& a, const Line& b) { return a.size() < b.size(); };
    const auto deepest = std::max_element(focused.begin(), focused.end(), shorter);
    const bool oneLine = std::all_of(focused.begin(), focused.end(),
                                     [&](const Line& line) { return deepest->mid(0, line.size()) == line; });
    return !focused.empty() && oneLine ? *deepest : Line();
}

std::string Spoken(const std::vector<Line>& focused)
{
    QStringList lines;
    for (const Line& line : focused)
        lines << Spoken(line);
    return lines.join(u'\n').toStdString();
}

// Walks the window's tree, keeps it as an artefact and fails on every problem in it.
void CheckWindow(QWidget* window, const QString& artefact)
{
    Tree tree;
    WalkTree(QAccessible::queryAccessibleInterface(window), 0, tree);
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    QFile file(QStringLiteral(KV_ARTIFACT_DIR "/") + artefact);
    if (file.open(QIODevice::WriteOnly))
        file.write(tree.text.toUtf8());
    EXPECT_TRUE(tree.problems.isEmpty())
        << artefact.toStdString() << ": a focusable item without a name or a filler:\n"
        << tree.problems.join(u'\n').toStdString();
}
} // namespace

// The main window on each of its pages, the recipients window among them, and three dialogs.
TEST_F(ShellProgram, EveryFocusableItemHasARoleAndAName)
{
    ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard"));
    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1100, 800);
    ASSERT_TRUE(window.OpenNewsletter(Document("Heard.kvnl")));
    AccessibleWindows::ReadEach(window, [](QWidget* shown, const QString& name)
                                { CheckWindow(shown, QStringLiteral("accessible-") + name + ".txt"); });
}

// A field of a dialog is named by the static text before it; a field without one by the group
// box that frames it or by the page it opens; a check box without text, which says whether the
// field before it applies, by that field's label. Fields on pages not shown yet are named too.
TEST_F(ShellProgram, DialogFieldsAreNamedByTheirLabels)
{
    const struct
    {
        QStringList menu;
        UINT id;
        const char* name;
    } fields[] = {
        {{"&File", "Create &Mailing List..."}, IDC_NAME, "Name:"},
        {{"&Edit", "&Newsletter", "&Email", "E&mail Settings..."}, IDC_SENDER_PLAIN_TEXT_TEXT, "Plain Text"},
        {{"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
         IDC_SENDER_ATTACHMENTS_LIST,
         "Attachments"},
        {{"&Tools", "Settings &for Test Send..."}, IDC_HTML_EMAILS_CHECK, "Html Emails:"},
    };
    ASSERT_TRUE(WriteNewsletter(Document("Named.kvnl"), "Named"));
    CMainWnd& window = StartProgram();
    ASSERT_TRUE(window.OpenNewsletter(Document("Named.kvnl")));
    for (const auto& field : fields)
    {
        QString name;
        DialogTest::ModalScript script;
        script.Then([](QWidget*) { return true; },
                    [&](QWidget* dialog)
                    {
                        for (QWidget* control : dialog->findChildren<QWidget*>())
                        {
                            const CWnd* wnd = CWnd::FromHandle(control);
                            if (wnd && wnd->GetDlgCtrlID() == field.id)
                                name =
                                    QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
                        }
                        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                    });
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(window, field.menu));
        ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(name, field.name) << field.menu.last().toStdString();
    }
}

namespace
{
// What Qt tells assistive technology of the focus states changing, kept while a case listens.
struct FocusChange
{
    QAccessibleInterface* item;
    bool focused;
};
std::vector<FocusChange> HeardChanges;

void ListenForFocusChanges(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::StateChanged ||
        !static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().focused)
        return;
    if (QAccessibleInterface* item = event->accessibleInterface())
        HeardChanges.push_back({item, bool(item->state().focused)});
}

// The main window in edit mode, on an X display with a window manager and the desktop's
// accessibility on, so that the engine describes the page's content as it does for a screen
// reader. The keys are typed on the X keyboard.
class PageFocus : public ShellProgramOnX
{
protected:
    void SetUp() override
    {
        ShellProgramOnX::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteNewsletter(Document("Heard.kvnl"), "Heard"));
        m_window = &StartProgram();
        m_window->MoveWindow(0, 0, 1100, 800);
        ASSERT_TRUE(WindowManager::Activate(QString::number(m_window->GetSafeHwnd()->winId())));
        ASSERT_TRUE(m_window->OpenNewsletter(Document("Heard.kvnl")));
        // A screen reader starts the desktop's accessibility bus, which the program then joins.
        QProcess reader;
        reader.start(SystemProgram(QStringLiteral("dbus-send")),
                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                      QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                      QStringLiteral("org.a11y.Bus.GetAddress")});
        ASSERT_TRUE(WaitForEnd(reader) && reader.exitCode() == 0)
            << "the accessibility bus started: " << reader.readAllStandardError().toStdString();
        ASSERT_TRUE(WaitFor([] { return QAccessible::isActive(); }))
            << "the program joined the accessibility bus";
        m_previousHandler = QAccessible::installUpdateHandler(&ListenForFocusChanges);
    }

    void TearDown() override
    {
        QAccessible::installUpdateHandler(m_previousHandler);
        HeardChanges.clear();
        ShellProgram::TearDown();
    }

    // The key on the X keyboard, then the wait until the focus has gone into the window.
    void KeyMovingFocusTo(const QString& key, const CWnd& target)
    {
        ASSERT_TRUE(WindowManager::Key(key));
        ASSERT_TRUE(WaitFor([&] { return Holds(target, QApplication::focusWidget()); }))
            << key.toStdString() << " moves the focus into "
            << target.GetSafeHwnd()->metaObject()->className();
    }

    static bool Holds(const CWnd& wnd, const QWidget* focus)
    {
        return focus && (wnd.GetSafeHwnd() == focus || wnd.GetSafeHwnd()->isAncestorOf(focus));
    }

    CMainWnd* m_window = nullptr;
    QAccessible::UpdateHandler m_previousHandler = nullptr;
};
} // namespace

// F6 and Tab take the focus from the page being edited to the navigation pane, the page tabs and
// the edit toolbar and back: a screen reader finds one place focused at each stop, the page's
// document only while the page has the keyboard focus, and is told when the document loses it.
TEST_F(PageFocus, ThePageIsHeardFocusedOnlyWhileItHasTheKeyboardFocus)
{
    CWndLayout& layout = m_window->GetNewsletterView().GetLayout();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+e")));
    ASSERT_TRUE(WaitFor([&] { return layout.IsEditing(); })) << "Ctrl+E edits the layout";
    CIEBrowser& page = layout.GetBrowser();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page.GetSafeHwnd());
    ASSERT_TRUE(WaitFor([&] { return view->childCount() == 1; }))
        << "the engine describes the page's document";
    const auto document = [&] { return view->child(0); };
    ASSERT_EQ(document()->role(), QAccessible::WebDocument);
    for (int step = 0; step < 8 && !Holds(page, QApplication::focusWidget()); ++step)
    {
        const QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("F6")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; })) << "F6 moves the focus";
    }
    ASSERT_TRUE(WaitFor([&] { return Holds(page, QApplication::focusWidget()); })) << "F6 reaches the page";

    const struct
    {
        const char* key;
        const CWnd* target;
        const char* name;
    } stops[] = {
        {"F6", &m_window->GetNavigationView(), "the navigation pane"},
        {"F6", &m_window->GetNewsletterView().GetTabStrip(), "the page tabs"},
        {"F6", &layout.GetToolbar(), "the edit toolbar"},
        {"Tab", &page, "the page"},
        {"shift+Tab", &layout.GetToolbar(), "the edit toolbar"},
        {"F6", &page, "the page"},
    };
    bool pageHadFocus = true;
    for (const auto& stop : stops)
    {
        SCOPED_TRACE(std::string(stop.key) + " to " + stop.name);
        HeardChanges.clear();
        KeyMovingFocusTo(QLatin1String(stop.key), *stop.target);
        // The engine takes its own focus from the page's items some time after the page lost the
        // keyboard focus.
        const bool toPage = stop.target == &page;
        std::vector<Line> focused;
        const auto heardInPlace = [&]
        {
            focused = FocusedLines(m_window->GetSafeHwnd());
            const Line place = OnePlace(focused);
            return toPage ? place.contains(document())
                          : !place.isEmpty() && place.last() == QAccessible::queryAccessibleInterface(
                                                                    QApplication::focusWidget());
        };
        EXPECT_TRUE(WaitFor(heardInPlace)) << "heard focused:\n" << Spoken(focused);
        if (pageHadFocus && !toPage)
        {
            const bool told = std::any_of(HeardChanges.begin(), HeardChanges.end(),
                                          [&](const FocusChange& change)
                                          { return change.item == document() && !change.focused; });
            EXPECT_TRUE(told) << "a screen reader is told that the page's document lost the focus";
        }
        pageHadFocus = toPage;
    }
}
