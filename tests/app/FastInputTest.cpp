#include "ShellTestSupport.h"
#include "editor/WndLayout.h"
#include "platform/ui/IdleLoop.h"
#include "platform/ui/NestedWait.h"
#include "support/EventLoopWait.h"
#include "support/PageAnswer.h"
#include "support/PageMouse.h"
#include "support/PageScript.h"
#include "support/ParagraphClick.h"
#include "support/SystemProgram.h"
#include "support/WindowManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTemporaryFile>

#include <iostream>

using namespace ShellTest;

namespace
{
class FastInput : public ShellProgram
{
protected:
    // The program in edit mode on a one-paragraph newsletter, the caret at the end of its text.
    CWndLayout& EditLetter()
    {
        EXPECT_TRUE(WriteNewsletter(Document("Fast.kvnl"), "Fast"));
        CMainWnd& window = StartProgram();
        m_window = &window;
        window.MoveWindow(0, 0, 1024, 700);
        EXPECT_TRUE(window.OpenNewsletter(Document("Fast.kvnl")));
        EXPECT_FALSE(ShownPageText(window).isEmpty());
        CWndLayout& layout = window.GetNewsletterView().GetLayout();
        PressKey(window, Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(layout.IsEditing());
        EXPECT_TRUE(ClickAtStartOfFirstParagraph(layout.GetBrowser()));
        QTest::keyClick(PageMouse::InputWidget(View(layout)), Qt::Key_End);
        EXPECT_TRUE(WaitInEventLoop([&] { return Undo(layout).isEmpty() && !Body(layout).isEmpty(); }));
        return layout;
    }

    static QWebEngineView* View(CWndLayout& layout)
    {
        return qobject_cast<QWebEngineView*>(layout.GetBrowser().GetSafeHwnd());
    }

    static QString Body(CWndLayout& layout) { return PageText(layout, "document.body.innerHTML"); }

    // Read in a blocking loop: after a burst of keys the engine is still handing them back to the
    // window, which goes one key per turn of the loop. A page slow under load is waited for as long
    // as the case may run.
    static QString PageText(CWndLayout& layout, const QString& script)
    {
        const std::optional<QVariant> answer = PageAnswer(View(layout)->page(), script);
        ExpectPageAnswered(answer);
        return answer.value_or(QVariant()).toString();
    }

    // Whether the page's body markup passes the test (JavaScript of body and text): asked of the
    // page itself, since a megabyte of markup handed over each time it is asked takes long on a
    // busy machine.
    static bool BodyPasses(CWndLayout& layout, const char* test, const QString& text)
    {
        const QString literal =
            QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        return PageText(layout, QStringLiteral("((body, text) => String(%1))(document.body.innerHTML, %2[0])")
                                    .arg(QLatin1String(test), literal)) == QLatin1String("true");
    }

    static QStringList Undo(CWndLayout& layout) { return PageUndoTitles(layout.GetBrowser()); }

    CMainWnd* m_window = nullptr;
};
} // namespace

// 5,000 characters typed on the X display's keyboard with no pause between keys, while the
// program runs its idle passes and toolbar updates between them: the program lives, every
// character is in the page in order, the typing is on the Undo list and one Undo takes typing
// away. The idle pass never starts inside another. The test waits in a blocking loop, as the
// program's own loop runs.
TEST_F(FastInput, FiveThousandKeysWithoutPauseAllReachThePage)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "types on the keyboard of an X display with a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    CWndLayout& layout = EditLetter();
    const QString before = Body(layout);
    QString typed;
    // Numbered words, so that the end of the text is found nowhere else in it.
    for (int i = 0; typed.size() < 5000; ++i)
        typed += QStringLiteral("word%1 ").arg(i);
    typed.truncate(5000);
    QTemporaryFile text;
    ASSERT_TRUE(text.open());
    text.write(typed.toUtf8());
    text.flush();

    const auto windows = WindowManager::WindowsOf(QCoreApplication::applicationPid());
    const auto main = std::find_if(windows.begin(), windows.end(),
                                   [&](const WindowManager::Window& window)
                                   { return window.title == m_window->GetSafeHwnd()->windowTitle(); });
    ASSERT_NE(main, windows.end());
    ASSERT_TRUE(WindowManager::Activate(main->id));
    CIdleLoop::ResetDeepestNesting();
    CNestedWait::ResetDeepestNesting();
    QProcess keyboard;
    keyboard.start(SystemProgram(QStringLiteral("xdotool")),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"),
                    QStringLiteral("--file"), text.fileName()});
    ASSERT_TRUE(WaitInEventLoop([&] { return keyboard.state() == QProcess::NotRunning; }));
    const QString last = typed.right(40).trimmed();
    const auto shown = [&] { return PageText(layout, "document.body.textContent"); };
    // While the engine still works through the keys a read may find no time to answer: that is
    // "not there yet", not a failure.
    const auto lastKeyShown = [&]
    {
        return PageAnswer(View(layout)->page(), "document.body.textContent", 10000,
                          QWebEngineScript::ApplicationWorld)
            .value_or(QVariant())
            .toString()
            .contains(last);
    };
    ASSERT_TRUE(WaitInEventLoop(lastKeyShown)) << Body(layout).toStdString();
    EXPECT_TRUE(shown().contains(typed.trimmed())) << "every key, in order";
    EXPECT_LE(CIdleLoop::DeepestNesting(), 1);
    EXPECT_LE(CNestedWait::DeepestNesting(), 1) << "no wait inside a wait";
    std::cout << "deepest idle pass nesting " << CIdleLoop::DeepestNesting() << ", deepest wait nesting "
              << CNestedWait::DeepestNesting() << std::endl;

    const QStringList undo = Undo(layout);
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_FALSE(undo.contains(QString())) << undo.join('|').toStdString();
    EXPECT_EQ(undo.value(0), "Typing");
    PressKey(*m_window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(WaitInEventLoop([&] { return !Body(layout).contains(last); })) << "Undo takes typing away";
    EXPECT_TRUE(Body(layout).startsWith(before.left(before.indexOf(LetterText))));
}

// A paste of 1 MB of HTML with the key, in the middle of edit mode: the program lives, the pasted
// text is in the page and one Undo takes all of it away again.
TEST_F(FastInput, OneMegabytePasteIsOneUndoStep)
{
    CWndLayout& layout = EditLetter();
    const QString before = Body(layout);
    QString html;
    for (int i = 0; html.size() < 1024 * 1024; ++i)
        html += QStringLiteral("<p>Paragraph %1 of the long paste, <b>bold</b> and plain.</p>").arg(i);
    html += QStringLiteral("<p>End of the paste</p>");
    auto* data = new QMimeData;
    data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);

    CIdleLoop::ResetDeepestNesting();
    PressKey(*m_window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(Eventually(
        [&] { return BodyPasses(layout, "body.includes(text)", QStringLiteral("End of the paste")); },
        "the end of the paste in the page"));
    EXPECT_TRUE(
        BodyPasses(layout, "body.includes(text)", QStringLiteral("Paragraph 1000 of the long paste")));
    EXPECT_EQ(Undo(layout).value(0), "Edit Paste");
    EXPECT_LE(CIdleLoop::DeepestNesting(), 1);

    PressKey(*m_window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Eventually([&] { return BodyPasses(layout, "body === text", before); },
                           "the page as before the paste"));
}
