// What assistive technology is told about the program's windows, read through Qt's accessibility
// interfaces in the program's own process: every control that takes the focus has a role and a
// name. The trees are kept as artefacts.
#include "AccessibleWindows.h"
#include "editor/WndLayout.h"
#include "res/dialogs/MailGroupCreate.h"
#include "res/dialogs/PageSenderAttachments.h"
#include "res/dialogs/PageSenderPlainText.h"
#include "res/dialogs/UserAdd.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QWebEngineView>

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
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }, 30000));
        EXPECT_EQ(name, field.name) << field.menu.last().toStdString();
    }
}
