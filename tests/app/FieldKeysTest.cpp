// Where the editing keys go, typed on the X display's keyboard under a window manager: a text field
// keeps the keys it uses, wherever it is (the main window's pages and toolbars, the help window,
// dialogs), and the program's own commands act on those keys only where the focus is in the page
// or the list.
#include "ShellTestSupport.h"
#include "controls/NumberEditCtrl.h"
#include "dialogs/DialogTestSupport.h"
#include "editor/WndLayout.h"
#include "recipients/WndUsers.h"
#include "support/CaseWait.h"
#include "support/PageMouse.h"
#include "support/PageScript.h"
#include "support/ParagraphClick.h"
#include "support/WindowManager.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QValidator>

#include <iostream>

using namespace ShellTest;

namespace
{
// Raises the widget's window through the window manager and puts the focus into the widget.
bool FocusOnX(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!WindowManager::Activate(QString::number(window->winId())))
        return false;
    if (!WaitFor([&] { return window->isActiveWindow(); }))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    // The edit field of a combo box gives its focus to the box.
    return WaitFor([&] { return widget->hasFocus(); });
}

// The text fields a person can type into, in the window.
std::vector<QWidget*> TextFields(QWidget* window)
{
    std::vector<QWidget*> fields;
    for (QWidget* widget : window->findChildren<QWidget*>())
    {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != window)
            continue;
        auto* line = qobject_cast<QLineEdit*>(widget);
        auto* lines = qobject_cast<QPlainTextEdit*>(widget);
        if ((line && !line->isReadOnly() && line->inputMask().isEmpty()) || (lines && !lines->isReadOnly()))
            fields.push_back(widget);
    }
    return fields;
}

QString DescribeField(QWidget* field)
{
    QString name = field->metaObject()->className();
    for (QWidget* w = field; w && !w->isWindow(); w = w->parentWidget())
    {
        if (CWnd* wnd = CWnd::FromHandle(w))
        {
            name += QStringLiteral(" id %1 in %2").arg(wnd->GetDlgCtrlID()).arg(typeid(*wnd).name());
            break;
        }
    }
    return name + QStringLiteral(" of ") + field->window()->windowTitle();
}

// The text, caret and selection of a single- or multi-line field.
struct FieldState
{
    QString text;
    int cursor = 0;
    QString selected;
    bool operator==(const FieldState&) const = default;
};

FieldState StateOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return {line->text(), line->cursorPosition(), line->selectedText()};
    auto* lines = qobject_cast<QPlainTextEdit*>(field);
    const QTextCursor cursor = lines->textCursor();
    return {lines->toPlainText(), cursor.position(), cursor.selectedText()};
}

void SetText(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
    {
        line->setText(text);
        line->end(false);
        return;
    }
    auto* lines = qobject_cast<QPlainTextEdit*>(field);
    lines->setPlainText(text);
    lines->moveCursor(QTextCursor::End);
}

bool IsNumberField(QWidget* field)
{
    auto* line = qobject_cast<QLineEdit*>(field);
    return (line && line->validator()) || dynamic_cast<CNumberEditCtrl*>(CWnd::FromHandle(field));
}

// A text the field accepts: a small number where it takes only numbers.
QString SampleText(QWidget* field)
{
    auto* line = qobject_cast<QLineEdit*>(field);
    QString text = IsNumberField(field) ? QStringLiteral("12") : QStringLiteral("alpha beta");
    if (line && line->maxLength() < text.size())
        text.truncate(line->maxLength());
    return text;
}

// The keys of the table, in order, each with what the field shows afterwards. The field starts
// with the sample text and the caret at its end; the clipboard holds another text.
void TypeTheTableInto(QWidget* field, const std::function<QString()>& outside)
{
    const std::string name = DescribeField(field).toStdString();
    SCOPED_TRACE(name);
    const QString sample = SampleText(field);
    const QString rest = sample.mid(1);
    SetText(field, sample);
    QApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    ASSERT_TRUE(FocusOnX(field));
    const QString before = outside();
    struct Step
    {
        const char* key;
        FieldState after;
    };
    const std::vector<Step> text = {
        {"Home", {sample, 0, {}}},
        {"Delete", {rest, 0, {}}},
        {"End", {rest, int(rest.size()), {}}},
        {"ctrl+a", {rest, int(rest.size()), rest}},
        {"ctrl+c", {rest, int(rest.size()), rest}},
        {"ctrl+x", {{}, 0, {}}},
        {"ctrl+v", {rest, int(rest.size()), {}}},
        {"ctrl+z", {{}, 0, {}}},
    };
    // A number field is never empty: Cut is left out, and the paste goes behind the number.
    const std::vector<Step> number = {
        {"Home", {sample, 0, {}}},
        {"Delete", {rest, 0, {}}},
        {"End", {rest, int(rest.size()), {}}},
        {"ctrl+a", {rest, int(rest.size()), rest}},
        {"ctrl+c", {rest, int(rest.size()), rest}},
        {"End", {rest, int(rest.size()), {}}},
        {"ctrl+v", {rest + rest, int(2 * rest.size()), {}}},
        {"ctrl+z", {rest, int(rest.size()), {}}},
    };
    for (const Step& step : IsNumberField(field) ? number : text)
    {
        ASSERT_TRUE(WindowManager::Key(QString::fromLatin1(step.key)));
        const bool reached = WaitFor([&] { return StateOf(field) == step.after; });
        const FieldState now = StateOf(field);
        ASSERT_TRUE(reached) << step.key << ": \"" << now.text.toStdString() << "\" caret " << now.cursor
                             << " selected \"" << now.selected.toStdString() << "\"";
        if (std::string(step.key) == "ctrl+c")
        {
            EXPECT_TRUE(WaitFor([&] { return QApplication::clipboard()->text() == rest; }))
                << "copied from the field: " << QApplication::clipboard()->text().toStdString();
        }
    }
    EXPECT_EQ(outside(), before) << "nothing outside the field changed";
    // Back as it was, before the focus leaves and the field would apply its text.
    SetText(field, QString());
}

class FieldKeys : public ShellProgramOnX
{
protected:
    // The program with a two-recipient newsletter open.
    CMainWnd& OpenLetter()
    {
        ndb::CNdbNewsletter newsletter(QStringLiteral("Keys"));
        newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        newsletter.Layout().SetField(
            ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<h1>Keys</h1><p>%1</p>").arg(LetterText)));
        for (const char* address : {"ann@example.org", "bob@example.org"})
        {
            auto user = std::make_unique<ndb::CNdbUser>();
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString::fromLatin1(address)));
            newsletter.Users().AddUser(std::move(user));
        }
        EXPECT_TRUE(newsletter.Save(Document("Keys.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        CMainWnd& window = StartProgram();
        window.MoveWindow(0, 0, 1100, 800);
        EXPECT_TRUE(window.OpenNewsletter(Document("Keys.kvnl")));
        EXPECT_FALSE(ShownPageText(window).isEmpty());
        m_window = &window;
        return window;
    }

    CWndLayout& Layout() { return m_window->GetNewsletterView().GetLayout(); }
    CWndUsers& Users() { return m_window->GetNewsletterView().GetUsersWindow(); }

    // What the keys must leave alone: the page and its Undo list, the recipients and their
    // selection, the document and its file.
    QString Outside()
    {
        QFile file(Document("Keys.kvnl"));
        file.open(QIODevice::ReadOnly);
        const ndb::CNdbNewsletter* newsletter = m_app->GetContext()->GetCurrentNewsletter();
        return QStringList{PageBody(Layout().GetBrowser()),
                           PageUndoTitles(Layout().GetBrowser()).join(u','),
                           QString::number(newsletter ? newsletter->Users().GetCount() : -1),
                           QString::number(Users().GetList().GetCheckedCount()),
                           newsletter && newsletter->IsModified() ? QStringLiteral("modified") : QString(),
                           QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()}
            .join(u'|');
    }

    // Every text field of the window goes through the table.
    int TypeIntoEveryField(QWidget* window)
    {
        const std::vector<QWidget*> fields = TextFields(window);
        for (QWidget* field : fields)
        {
            std::cout << "field: " << DescribeField(field).toStdString() << std::endl;
            TypeTheTableInto(field, [this] { return Outside(); });
            if (testing::Test::HasFatalFailure())
                break;
        }
        return int(fields.size());
    }

    CMainWnd* m_window = nullptr;
};
} // namespace

// The main window on each of its pages, with the page shown and being edited, and the help
// window: every field keeps its keys, and the page, the list and the file are as they were.
TEST_F(FieldKeys, EveryFieldOfTheMainAndHelpWindowsKeepsItsKeys)
{
    CMainWnd& window = OpenLetter();
    QWidget* main = window.GetSafeHwnd();
    int fields = 0;
    for (Qt::Key page : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
    {
        PressKey(window, page, Qt::ControlModifier);
        fields += TypeIntoEveryField(main);
        ASSERT_FALSE(HasFatalFailure());
    }
    // Out of the fields (where Ctrl+E goes to the end of the line), into the page.
    PressKey(window, Qt::Key_1, Qt::ControlModifier);
    Layout().GetBrowser().SetFocus();
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(Layout().IsEditing());
    fields += TypeIntoEveryField(main);
    ASSERT_FALSE(HasFatalFailure());

    PressKey(window, Qt::Key_F1);
    ASSERT_TRUE(WaitFor([&] { return window.GetHelpWindow() && window.GetHelpWindow()->IsWindowVisible(); }));
    const int helpFields = TypeIntoEveryField(window.GetHelpWindow()->GetSafeHwnd());
    EXPECT_GE(helpFields, 1) << "the help window's search";
    fields += helpFields;
    // The recipients' Filter, the edit toolbar's size box and the help search at least.
    EXPECT_GE(fields, 3);
}

// Delete in the recipients' Filter field deletes a letter of the filter, asks nothing and
// deletes no recipient; in the list it asks to delete the selected recipients.
TEST_F(FieldKeys, DeleteInTheRecipientFilterIsTheFieldsOwn)
{
    CMainWnd& window = OpenLetter();
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    CKVList& list = Users().GetList();
    ASSERT_EQ(list.GetRowCount(), 2);
    // Both recipients selected, as before the mistaken Delete that the field must keep.
    ASSERT_TRUE(FocusOnX(list.GetSafeHwnd()));
    ASSERT_TRUE(WindowManager::Key("ctrl+a"));
    ASSERT_TRUE(WaitFor([&] { return list.GetCheckedCount() == 2; })) << "Ctrl+A in the list";

    auto* filter = qobject_cast<QLineEdit*>(Users().GetToolbar().GetFilterField()->GetSafeHwnd());
    {
        ASSERT_TRUE(FocusOnX(filter));
        ASSERT_TRUE(WindowManager::Key("e"));
        ASSERT_TRUE(WaitFor([&] { return filter->text() == "e"; }));
        ASSERT_TRUE(WindowManager::Key("Home"));
        ASSERT_TRUE(WindowManager::Key("Delete"));
        ASSERT_TRUE(WaitFor([&] { return filter->text().isEmpty(); }));
        // Keys arrive in order: once a later key has reached the field, a question the Delete
        // had raised would be up already.
        ASSERT_TRUE(WindowManager::Key("x"));
        ASSERT_TRUE(WaitFor([&] { return filter->text() == "x"; }));
        ASSERT_TRUE(WindowManager::Key("BackSpace"));
        ASSERT_TRUE(WaitFor([&] { return filter->text().isEmpty(); }));
    }
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->Users().GetCount(), 2);

    // In the list the key still deletes, after its question (answered No here).
    ModalScript answers;
    answers.Box(QStringLiteral("No")).Start();
    ASSERT_TRUE(FocusOnX(list.GetSafeHwnd()));
    ASSERT_TRUE(WindowManager::Key("Delete"));
    ASSERT_TRUE(WaitFor([&] { return answers.Finished(); })) << "the question to delete";
    EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->Users().GetCount(), 2);
}

// In the page being edited the same keys are the program's commands: select all, copy, delete
// and undo act on the page.
TEST_F(FieldKeys, TheSameKeysInThePageRunTheProgramsCommands)
{
    CMainWnd& window = OpenLetter();
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(Layout().IsEditing());
    CIEBrowser& browser = Layout().GetBrowser();
    ASSERT_TRUE(WindowManager::Activate(QString::number(window.GetSafeHwnd()->winId())));
    ASSERT_TRUE(ClickAtStartOfFirstParagraph(browser));
    const QString before = PageBody(browser);
    QApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    ASSERT_TRUE(WindowManager::Key("ctrl+a"));
    ASSERT_TRUE(WindowManager::Key("ctrl+c"));
    EXPECT_TRUE(WaitFor([&] { return QApplication::clipboard()->text().contains(LetterText); }))
        << QApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(WindowManager::Key("Delete"));
    EXPECT_TRUE(WaitFor([&] { return !PageBody(browser).contains(LetterText); }));
    ASSERT_TRUE(WindowManager::Key("ctrl+z"));
    EXPECT_TRUE(WaitFor([&] { return PageBody(browser) == before; })) << "Undo";
}

// Five dialogs opened from their menu items: every field keeps its keys while the dialog is up,
// and Escape then cancels the dialog.
TEST_F(FieldKeys, EveryFieldOfFiveDialogsKeepsItsKeys)
{
    CMainWnd& window = OpenLetter();
    struct Dialog
    {
        Qt::Key page;
        bool editing;
        QStringList menu;
    };
    const Dialog dialogs[] = {
        {Qt::Key_1, false, {"&File", "Create &Mailing List..."}},
        {Qt::Key_2, false, {"&Edit", "&Newsletter", "&Recipients", "&Add Recipient"}},
        {Qt::Key_1, false, {"&Edit", "&Newsletter", "&Email", "E&mail Settings..."}},
        {Qt::Key_1, false, {"&Tools", "Settings &for Test Send..."}},
        {Qt::Key_1, true, {"&Insert", "Table..."}},
    };
    for (const Dialog& dialog : dialogs)
    {
        SCOPED_TRACE(dialog.menu.join(u'/').toStdString());
        PressKey(window, dialog.page, Qt::ControlModifier);
        Layout().GetBrowser().SetFocus();
        if (dialog.editing != Layout().IsEditing())
            PressKey(window, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(Layout().IsEditing(), dialog.editing);
        int fields = 0;
        bool closed = false;
        DialogTest::ModalScript script;
        script.Then([](QWidget*) { return true; },
                    [&](QWidget* modal)
                    {
                        fields = TypeIntoEveryField(modal);
                        QPointer<QWidget> shown = modal;
                        EXPECT_TRUE(FocusOnX(TextFields(modal).empty() ? modal : TextFields(modal).front()));
                        EXPECT_TRUE(WindowManager::Key("Escape"));
                        closed = WaitFor([&] { return !shown || !shown->isVisible(); });
                        if (shown && shown->isVisible())
                            QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
                    });
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(window, dialog.menu));
        ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_GE(fields, 1);
        EXPECT_TRUE(closed) << "Escape cancels";
        ASSERT_FALSE(HasFatalFailure());
    }
}
