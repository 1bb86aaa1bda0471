#include "EditorSession.h"

#include "support/ActiveContentOracle.h"
#include "support/CaseWait.h"
#include "support/HostileContent.h"
#include "support/ScriptedHttpServer.h"

#include <gmock/gmock.h>

using namespace ShellTest;

namespace
{
const QString Marker = QStringLiteral("Harbour lights are back");

// A newsletter file that anyone could send: the whole hostile table, reporting to a listener on
// 127.0.0.1, and last a picture the listener serves (a newsletter may name remote pictures).
class HostileNewsletter : public EditorSession
{
protected:
    void SetUp() override
    {
        EditorSession::SetUp();
        ScriptedHttpServer::Route picture;
        picture.body = QStringLiteral("GIF89a");
        picture.type = QStringLiteral("image/gif");
        m_listener.SetRoute(QStringLiteral("*"), picture);
        QString layout = QStringLiteral("<p>%1</p>").arg(Marker);
        for (const HostileCase& hostile : HostileCases)
        {
            // The style element that never ends would take the closing picture with it.
            if (std::string_view(hostile.name) != "StyleElementEndHidden")
                layout += QString::fromUtf8(hostile.html).replace("{L}", Listener());
        }
        layout += QStringLiteral("<p><img src=\"%1\" alt=\"last\" /></p>")
                      .arg(m_listener.Url("/pictures/last.gif"));
        ndb::CNdbNewsletter newsletter(QStringLiteral("Hostile"));
        newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
        ASSERT_TRUE(newsletter.Save(Document("Hostile.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    }

    QString Listener() const { return m_listener.Url("/hostile"); }
    QStringList HostileRequests() const { return m_listener.Requests().filter(QStringLiteral("/hostile")); }
    // The last picture of the page has been asked for: everything before it had its turn.
    bool LastPictureRequested() const
    {
        return m_listener.Requests().contains(QStringLiteral("/pictures/last.gif"));
    }

    ScriptedHttpServer m_listener;
};

TEST_F(HostileNewsletter, ViewAndEditRunNothingOfItAndTheSavedFileHoldsNoneOfIt)
{
    CMainWnd& window = StartProgram();
    m_window = &window;
    window.MoveWindow(0, 0, 1000, 740);
    ASSERT_TRUE(window.OpenNewsletter(Document("Hostile.kvnl")));
    m_layout = &window.GetNewsletterView().GetLayout();

    // Opening took the active content out of the document itself.
    const QString opened = m_app->GetContext()->GetCurrentNewsletter()->Layout().GetString(ndb::LayoutHtml);
    EXPECT_THAT(ActiveContentOracle::Findings(opened), testing::IsEmpty()) << opened.toStdString();
    EXPECT_FALSE(opened.contains(Listener()));

    // View mode.
    ASSERT_TRUE(WaitFor([&] { return Body().contains(Marker); }));
    ASSERT_TRUE(WaitFor([&] { return LastPictureRequested(); }))
        << m_listener.Requests().join(' ').toStdString();
    EXPECT_THAT(HostileRequests(), testing::IsEmpty());
    EXPECT_THAT(ActiveContentOracle::Findings(Body()), testing::IsEmpty());

    // Edit mode, by its key, and the page still edits: a typed word lands in it.
    m_listener.ClearRequests();
    PressKey(window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(m_layout->IsEditing());
    ASSERT_TRUE(WaitFor([&] { return Body().contains(Marker); }));
    ASSERT_TRUE(WaitFor(
        [&]
        { return Run(QStringLiteral("Array.from(document.images).every((i) => i.complete)")).toBool(); }));
    EXPECT_THAT(ActiveContentOracle::Findings(Body()), testing::IsEmpty());
    const QPoint at = SettledCentreOf(QStringLiteral("p"));
    QTest::mouseClick(Page(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::keyClick(Page(), Qt::Key_End);
    QTest::keyClicks(Page(), QStringLiteral(" typed"));
    ASSERT_TRUE(WaitFor([&] { return Body().contains(QStringLiteral(" typed")); })) << Body().toStdString();
    EXPECT_THAT(HostileRequests(), testing::IsEmpty());

    // Saved, the file holds the edit and none of the active content.
    ASSERT_TRUE(ChooseMenuItem(window, {"&Edit", "&Newsletter", "&Email", "&Save"}));
    EXPECT_FALSE(m_layout->IsEditing());
    PressKey(window, Qt::Key_S, Qt::ControlModifier);
    ndb::CNdbNewsletter reloaded;
    ASSERT_TRUE(reloaded.Load(Document("Hostile.kvnl")));
    const QString saved = reloaded.Layout().GetString(ndb::LayoutHtml);
    EXPECT_TRUE(saved.contains(QStringLiteral(" typed"))) << saved.toStdString();
    EXPECT_THAT(ActiveContentOracle::Findings(saved), testing::IsEmpty()) << saved.toStdString();
    EXPECT_FALSE(saved.contains(Listener())) << saved.toStdString();
    EXPECT_THAT(HostileRequests(), testing::IsEmpty());
}
} // namespace
