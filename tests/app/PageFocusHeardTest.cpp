// The page being edited as a screen reader hears it over the desktop's accessibility bus while
// the X keyboard takes the focus from the page to the navigation pane's list, the page tabs and the
// edit toolbar and back: the page's body is heard focused only while the page has the keyboard
// focus, and the caret is where it was when the focus comes back.
#include "EditorSession.h"
#include "ScreenPicture.h"
#include "ScreenReading.h"
#include "editor/EditedBody.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/WindowManager.h"

#include <QAccessible>

namespace
{
// One reading of the window: the lines of the items that say they have the focus, and where the
// page's view and its edited body are among them.
class HeardFocus
{
public:
    HeardFocus(const QStringList& lines, const QString& viewName) : m_lines(lines)
    {
        for (int i = 0; i < lines.size(); ++i)
        {
            if (ScreenReading::HeardFocused(lines[i]))
                m_focused << i;
            if (m_view < 0 && lines[i].trimmed().startsWith(QStringLiteral("filler \"%1\"").arg(viewName)))
                m_view = i;
        }
        const int bodyDepth = m_view < 0 ? 0 : ScreenReading::Depth(lines[m_view]) + 2;
        for (int i = m_view + 1; m_view >= 0 && i < lines.size() && ScreenReading::Within(m_lines, i, m_view);
             ++i)
        {
            if (ScreenReading::Depth(lines[i]) == bodyDepth && NameOf(i) == viewName)
                m_body = i;
        }
    }

    bool HasPage() const { return m_view >= 0 && m_body >= 0; }

    // The one item a screen reader finds focused: the items that say they have the focus lie on
    // one line down the tree (a view that hands its focus to what it holds), the deepest of them.
    // -1 when none is, or they lie apart.
    int Place() const
    {
        const std::vector<int> chain = ScreenReading::FocusChain(m_lines);
        return chain.empty() ? -1 : chain.back();
    }

    QString NameOf(int line) const { return line < 0 ? QString() : m_lines[line].section(u'"', 1, 1); }
    bool InPage(int line) const { return line > m_view && ScreenReading::Within(m_lines, line, m_view); }
    bool IsBody(int line) const { return line >= 0 && line == m_body; }

    std::string Told() const
    {
        QStringList told;
        for (int line : m_focused)
            told << m_lines[line].trimmed();
        return told.isEmpty() ? std::string("nothing") : told.join(u'\n').toStdString();
    }

private:
    QStringList m_lines;
    QList<int> m_focused;
    int m_view = -1;
    int m_body = -1;
};

class PageFocusHeard : public EditorSession
{
protected:
    void SetUp() override
    {
        EditorSession::SetUp();
        ASSERT_TRUE(OnX()) << "reads the program over the desktop's accessibility bus: registered on X only";
        ASSERT_TRUE(m_manager.Start());
    }

    // Reads the window over the bus until the reading shows what the case needs.
    testing::AssertionResult HeardUntil(const std::function<bool(const HeardFocus&)>& shows,
                                        const std::string& what)
    {
        QWidget* window = m_window->GetSafeHwnd();
        const QString viewName =
            QAccessible::queryAccessibleInterface(Browser().GetSafeHwnd())->text(QAccessible::Name);
        const QString dump = QStringLiteral(KV_ARTIFACT_DIR "/page-focus-heard.txt");
        HeardFocus heard({}, viewName);
        const bool came = WaitInEventLoop(
            [&]
            {
                heard = HeardFocus(ScreenReading::ReadOnce(window->windowTitle(), dump).lines, viewName);
                return heard.HasPage() && shows(heard);
            });
        if (came)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << what << "; heard focused:\n" << heard.Told();
    }

    WindowManager m_manager;
};
} // namespace

// The caret goes into the page by a click and to the end of the first paragraph; F6 takes the focus
// to the navigation pane's list, the page tabs and the edit toolbar, Tab back into the page. At each
// stop a screen reader hears one item focused, the control that has the keys, and never the body
// of the page; back in the page it hears the body, and a letter typed lands where the caret was,
// the only change to the saved newsletter.
TEST_F(PageFocusHeard, TheEditedBodyIsHeardFocusedOnlyWhileThePageHasTheKeys)
{
    const QString layout = QStringLiteral("<p class=\"first\">Harbour lights</p><p>are back this spring</p>");
    QString original;
    ASSERT_TRUE(MakeStoredLayout(layout, 0, original));
    ndb::CNdbNewsletter letter(QStringLiteral("Heard"));
    letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(original));
    ASSERT_TRUE(letter.Save(Document("Heard.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    EditNewsletter(Document("Heard.kvnl"), QStringLiteral("Harbour lights"));
    ActivateOnX();

    ASSERT_TRUE(WindowManager::Click(Page(), SettledCentreOf(QStringLiteral("p.first"))));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    const QString caretInFirst =
        QStringLiteral("(function () { const s = document.getSelection(); return s.isCollapsed &&"
                       " document.querySelector('p.first').contains(s.anchorNode) &&"
                       " s.anchorOffset === s.anchorNode.textContent.length; })()");
    ASSERT_TRUE(WaitFor([&] { return Run(caretInFirst).toBool(); })) << "the caret ends the first paragraph";
    ASSERT_TRUE(HeardUntil([](const HeardFocus& heard) { return heard.IsBody(heard.Place()); },
                           "the body is heard focused with the caret in it"));
    const QString bodyBefore = Body();
    const QStringList undoBefore = UndoTitles();

    const struct
    {
        const char* key;
        const CWnd* target;
        const char* name;
    } stops[] = {
        {"F6", &m_window->GetNavigationView(), "the navigation pane's list"},
        {"F6", &m_window->GetNewsletterView().GetTabStrip(), "the page tabs"},
        {"F6", &m_layout->GetToolbar(), "the edit toolbar"},
        {"Tab", &Browser(), "the page"},
    };
    for (const auto& stop : stops)
    {
        SCOPED_TRACE(std::string(stop.key) + " to " + stop.name);
        const auto holds = [&]
        {
            const QWidget* focus = QApplication::focusWidget();
            const QWidget* target = stop.target->GetSafeHwnd();
            return focus && (focus == target || target->isAncestorOf(focus));
        };
        ASSERT_TRUE(WindowManager::Key(QLatin1String(stop.key)));
        ASSERT_TRUE(WaitFor(holds)) << stop.key << " moves the focus to " << stop.name;
        if (stop.target == &Browser())
        {
            ASSERT_TRUE(HeardUntil([](const HeardFocus& heard) { return heard.IsBody(heard.Place()); },
                                   "back in the page, the body is heard focused"));
            continue;
        }
        const QString control =
            QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
        ASSERT_TRUE(HeardUntil(
            [&](const HeardFocus& heard)
            {
                const int place = heard.Place();
                return place >= 0 && !heard.InPage(place) && heard.NameOf(place) == control;
            },
            "only \"" + control.toStdString() + "\", which has the keys, is heard focused"));
        if (stop.target == &m_window->GetNavigationView())
        {
            QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
            GrabFromScreen(m_window->GetSafeHwnd())
                .save(QStringLiteral(KV_ARTIFACT_DIR "/page-focus-in-the-list.png"));
        }
    }
    EXPECT_EQ(Body(), bodyBefore) << "moving the focus changed the page";
    EXPECT_EQ(UndoTitles(), undoBefore) << "moving the focus went on the undo list";
    EXPECT_TRUE(Run(caretInFirst).toBool()) << "the caret is where it was";

    ASSERT_TRUE(WindowManager::Type(QStringLiteral("Z")));
    ASSERT_TRUE(WaitFor([&] { return Body().contains(QLatin1String("Harbour lightsZ")); }))
        << "the letter lands at the caret:\n"
        << Body().toStdString();
    QString stored;
    SaveOnX(Document("Heard.kvnl"), stored);
    QString expected = original;
    expected.replace(QLatin1String("Harbour lights"), QLatin1String("Harbour lightsZ"));
    EXPECT_EQ(stored.toStdString(), expected.toStdString());
}
