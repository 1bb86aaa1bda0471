#include "ShellTestSupport.h"
#include "editor/WndLayout.h"
#include "support/EventLoopWait.h"
#include "support/PageScript.h"
#include "support/ParagraphClick.h"
#include "support/WindowManager.h"

using namespace ShellTest;

namespace
{
// The ways a person closes the newsletter. Each goes through the X display, as the typed keys do,
// so that the program reads the close after the keys in the one stream of input.
enum class Road
{
    CloseBox,
    FileClose,
    Exit,
};

const char* NameOf(Road road)
{
    switch (road)
    {
    case Road::CloseBox:
        return "close box";
    case Road::FileClose:
        return "File > Close";
    case Road::Exit:
        return "File > Exit";
    }
    return "";
}

class QuickClose : public ShellProgram
{
protected:
    // The newsletter open with its layout in edit mode and the caret at the end of its paragraph,
    // the main window holding the X keyboard. The program is started again when the last close
    // ended it.
    CMainWnd& EditAtEndOfParagraph(const QString& path)
    {
        if (m_app && !m_app->GetMainWnd()->IsWindow())
            StopProgram();
        if (!m_app)
            StartProgram().MoveWindow(0, 0, 1000, 700);
        CMainWnd& window = *m_app->GetMainWnd();
        EXPECT_TRUE(window.OpenNewsletter(path));
        EXPECT_FALSE(ShownPageText(window).isEmpty());
        PressKey(window, Qt::Key_E, Qt::ControlModifier);
        CWndLayout& layout = window.GetNewsletterView().GetLayout();
        EXPECT_TRUE(layout.IsEditing());
        EXPECT_TRUE(WindowManager::Activate(XWindowOf(window)));
        EXPECT_TRUE(ClickAtStartOfFirstParagraph(layout.GetBrowser()));
        // The typed text grows into a word longer than a line: the caret goes to the end of the
        // document, not of the line.
        EXPECT_TRUE(WindowManager::Key(QStringLiteral("ctrl+End")));
        return window;
    }

    static QString XWindowOf(CMainWnd& window) { return QString::number(window.GetSafeHwnd()->winId()); }

    // The File menu opens under the X mouse; its items are chosen by their keys: "L" is Close's.
    static bool Close(Road road, CMainWnd& window)
    {
        switch (road)
        {
        case Road::CloseBox:
            return WindowManager::Close(XWindowOf(window));
        case Road::FileClose:
            return OpenFileMenu(window) && WindowManager::Key(QStringLiteral("l"));
        case Road::Exit:
            return OpenFileMenu(window) && WindowManager::Key(QStringLiteral("e"));
        }
        return false;
    }

    static bool OpenFileMenu(CMainWnd& window)
    {
        auto* bar = window.GetSafeHwnd()->findChild<QMenuBar*>();
        for (QAction* action : bar ? bar->actions() : QList<QAction*>())
        {
            if (action->text() == QLatin1String("&File"))
                return WindowManager::Click(bar, bar->actionGeometry(action).center());
        }
        return false;
    }

    bool Ended(Road road) const
    {
        return m_app->GetContext()->GetCurrentDocument() == nullptr &&
               (road == Road::FileClose || !m_app->GetMainWnd()->IsWindow());
    }
};
} // namespace

// One, two or three keys typed on the X keyboard into the edited layout, and the newsletter closed
// by the close box, File > Close or File > Exit right after the last of them: the program asks
// whether to save every time, and Yes writes the layout with every key typed. A single key is the
// round where a close that loses the last key leaves nothing changed.
TEST_F(QuickClose, KeysTypedRightBeforeTheCloseAreAskedForAndSaved)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "types on the keyboard of an X display with a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    constexpr int Rounds = 3;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString typed;
    for (const Road road : {Road::FileClose, Road::CloseBox, Road::Exit})
    {
        // The pause after the last key is the person's, not a wait for the program.
        for (const int pauseMs : {0, 20, 100})
        {
            for (int round = 0; round < Rounds; ++round)
            {
                SCOPED_TRACE(testing::Message()
                             << NameOf(road) << " " << pauseMs << " ms after the last key, round " << round);
                CMainWnd& window = EditAtEndOfParagraph(path);
                QString keys;
                for (int i = 0; i <= round; ++i)
                    keys += letters[(typed.size() + i) % letters.size()];
                ModalScript answers;
                answers.Box(QStringLiteral("Yes")).Start();
                ASSERT_TRUE(WindowManager::Type(keys));
                if (pauseMs > 0)
                    QTest::qWait(pauseMs);
                ASSERT_TRUE(Close(road, window));
                ASSERT_TRUE(Eventually([&] { return answers.Finished() && Ended(road); },
                                       "the save question and the end of the close"))
                    << "questions: " << answers.boxTexts.join(u'|').toStdString()
                    << "; document open: " << (m_app->GetContext()->GetCurrentDocument() != nullptr)
                    << "; window: " << m_app->GetMainWnd()->IsWindow();
                EXPECT_EQ(answers.boxTexts,
                          QStringList{QStringLiteral("Do you want to save changes to newsletter \"June\"?")});
                typed += keys;
                ndb::CNdbNewsletter saved;
                ASSERT_TRUE(saved.Load(path));
                ASSERT_EQ(saved.Layout().GetString(ndb::LayoutHtml).toStdString(),
                          QStringLiteral("<h1>June</h1><p>%1%2</p>").arg(LetterText, typed).toStdString());
            }
        }
    }
}
