// The Delivery page of the e-mail settings and its More Settings dialog, as the user meets them.
#include "EmailSettingsSupport.h"

#include "base/AppSettings.h"
#include "mail/KVSmtpServer.h"
#include "mail/ScriptedSmtp.h"
#include "mailui/EmailSettingsSheet.h"
#include "peers/AiosmtpdServer.h"
#include "peers/DnsmasqServer.h"
#include "peers/DovecotServer.h"
#include "peers/SmtpSinkServer.h"
#include "platform/net/DnsQuery.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "res/dialogs/SendOptionsMoreSettings.h"
#include "support/FreeLoopbackPort.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"

#include <QClipboard>
#include <QComboBox>

#include <atomic>

using namespace ndb;
using namespace EmailSettingsTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;
using DialogTest::SaveArtifact;
using DialogTest::WriteTextArtifact;
using ServicesUi::Click;
using ServicesUi::ClickBox;
using ServicesUi::Item;
using ServicesUi::Type;

namespace
{
const QString DeliveryMoreSettingsTitle = QStringLiteral("Email Settings - Delivery - More Settings");
const QString RelayPassword = QStringLiteral("rel\u00e4y-Secret-7");
const QString Pop3Password = QStringLiteral("pop-Secret-9");

// Moves the combo's choice with the arrow keys, as the user does.
void PressDown(QComboBox* combo, int times)
{
    // Focus goes to the combo first so the key presses reach it. Each Down moves one item, so from
    // "1 second" (index 0) nine presses land on "45 seconds" (index 9).
    combo->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// The id must name a check box or radio button, because the control is read through
// QAbstractButton.
bool IsChecked(const CWnd& window, int id)
{
    return qobject_cast<QAbstractButton*>(Item(window, id))->isChecked();
}

// Clicks only when the state differs, so the helper sets a box instead of toggling it. Calling it
// twice with the same value clicks at most once.
void SetChecked(const CWnd& window, int id, bool checked)
{
    if (IsChecked(window, id) != checked)
        ClickBox(window, id);
}

// "1" when every control of the group is enabled, "0" when none is, "mixed" otherwise.
QString GroupState(const CWnd& page, std::initializer_list<int> ids)
{
    // Counts the enabled controls. With five ids, five enabled gives "1", none gives "0" and three
    // gives "mixed". An empty list gives "1", because the full-count test comes first and 0 equals
    // 0.
    int enabled = 0;
    for (const int id : ids)
        enabled += Item(page, id)->isEnabled() ? 1 : 0;
    return enabled == int(ids.size()) ? QStringLiteral("1") : enabled == 0 ? QStringLiteral("0") : "mixed";
}

// Packs the page's enable rules into one line for comparing whole rows. "link" reports whether
// IDC_COMMON_SERVERS is visible, not whether it is enabled. The IDC_AUTHENTICATION and
// IDC_THROTTLE boxes belong to the relay group, while the login and throttle groups hold only the
// controls those boxes govern.
QString Rules(const CWnd& page)
{
    return QStringLiteral("relay=%1 link=%2 direct=%3 login=%4 throttle=%5 pop3=%6")
        .arg(GroupState(
            page, {IDC_RELAY_LABEL, IDC_RELAY_SERVER, IDC_AUTHENTICATION, IDC_THROTTLE, IDC_CHECK_RELAY}))
        .arg(Item(page, IDC_COMMON_SERVERS)->isVisible() ? 1 : 0)
        .arg(GroupState(page, {IDC_CHECK_DIRECT}))
        .arg(GroupState(page, {IDC_USER_LABEL, IDC_RELAY_USER, IDC_PASSWORD_LABEL, IDC_RELAY_PASSWORD}))
        .arg(GroupState(page,
                        {IDC_PAUSE_AFTER_LABEL, IDC_PAUSE_AFTER, IDC_PAUSE_SECONDS_LABEL, IDC_PAUSE_SECONDS}))
        .arg(GroupState(page, {IDC_POP3_LABEL, IDC_POP3_SERVER, IDC_POP3_USER_LABEL, IDC_POP3_USER,
                               IDC_POP3_PASSWORD_LABEL, IDC_POP3_PASSWORD, IDC_CHECK_POP3}));
}

// The field must exist and carry both the given type tag and the integer value. Streaming the id
// makes each failure name its field. A failed ASSERT_TRUE returns from this helper only, so the
// calling test goes on.
void ExpectInt(const CNdbSender& sender, int id, int tag, int value)
{
    CNdbFieldValue stored;
    ASSERT_TRUE(sender.GetField(id, stored)) << id;
    EXPECT_EQ(stored.GetType(), tag) << id;
    EXPECT_EQ(stored.GetInt(), value) << id;
}

// Every field as id, tag and value, for comparing whole records.
QString Fields(const CNdbSender& sender)
{
    // Each field adds one line of id, type tag, integer and string. Two records therefore give
    // equal text only when they hold the same fields, in the same iteration order, with the same
    // values.
    QString text;
    for (const auto& [id, value] : sender.GetFields())
        text += QStringLiteral("%1:%2:%3:%4\n")
                    .arg(id)
                    .arg(value.GetType())
                    .arg(value.GetInt())
                    .arg(value.GetString());
    return text;
}

// Builds on EmailSettingsFixture, whose m_context, m_newsletter and m_dir every test here uses. It
// adds script helpers and a save-and-reload round trip.
class DeliveryPageTest : public EmailSettingsFixture
{
protected:
    // Opens More Settings from the page, lets the step fill it and confirms it.
    void AddMoreSettings(ModalScript& script, EmailSettingsSheet& sheet, std::function<void(CWnd&)> fill)
    {
        // OK is clicked in the same step as the fill, so the dialog closes holding the typed
        // values.
        script.ThenTitled(DeliveryMoreSettingsTitle,
                          [fill](QWidget* window)
                          {
                              fill(*CWnd::FromHandle(window));
                              ClickButton(window, QStringLiteral("OK"));
                          });
        // An empty step that matches the sheet once more, so the script's next step only runs once
        // the dialog has closed.
        script.ThenAgain(IsSheet(sheet), [](QWidget*) {});
    }

    // A click on a Check button, the message it must give, and back to the sheet.
    void AddCheck(ModalScript& script, EmailSettingsSheet& sheet, std::function<void()> prepare, int button,
                  const QString& expected)
    {
        // prepare runs before the click, so the page's controls hold the wanted values when the
        // check reads them. The next step then waits for a box showing exactly the expected text.
        script.ThenAgain(IsSheet(sheet),
                         [&sheet, prepare, button](QWidget*)
                         {
                             prepare();
                             Click(sheet.Delivery(), button);
                         });
        script.ThenShowing(expected, [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    }

    // Writes the newsletter to a file in m_dir and loads it into a fresh object. Assertions then
    // see only what survives the file format, not the in-memory record. A failed Load is reported
    // but does not stop the test.
    std::unique_ptr<CNdbNewsletter> SavedAndReopened()
    {
        const QString path = m_dir.filePath(QStringLiteral("letter.kvnl"));
        SaveNewsletter(m_newsletter, path);
        auto reopened = std::make_unique<CNdbNewsletter>();
        EXPECT_TRUE(reopened->Load(path));
        return reopened;
    }
};
} // namespace

TEST(DeliveryPage, PauseTextsCountSecondsBelowAMinuteAndWholeMinutesAbove)
{
    ServicesUi::ScopedSettings settings;
    // Below 60 the text counts seconds, with "second" for 1 and "seconds" otherwise. From 60 up it
    // counts whole minutes rounded down: 119 gives "1 minute", 120 gives "2 minutes". No hours are
    // used, so 3600 gives "60 minutes".
    const std::pair<int, const char*> cases[] = {
        {1, "1 second"},   {2, "2 seconds"},   {45, "45 seconds"},   {60, "1 minute"},
        {119, "1 minute"}, {120, "2 minutes"}, {1800, "30 minutes"}, {3600, "60 minutes"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CPageSenderSendOptions::PauseText(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(DeliveryPageTest, EnableRulesFollowTheMethodAndTheBoxes)
{
    // Each row sets the three boxes while relay is chosen, then picks the method. expected is the
    // Rules line after that last click.
    const struct
    {
        bool relay, login, throttle, bounces;
        const char* expected;
    } rules[] = {
        {false, false, false, false, "relay=0 link=0 direct=1 login=0 throttle=0 pop3=0"},
        {false, true, true, true, "relay=0 link=0 direct=1 login=0 throttle=0 pop3=1"},
        {true, false, false, false, "relay=1 link=1 direct=0 login=0 throttle=0 pop3=0"},
        {true, true, false, false, "relay=1 link=1 direct=0 login=1 throttle=0 pop3=0"},
        {true, false, true, true, "relay=1 link=1 direct=0 login=0 throttle=1 pop3=1"},
        {true, true, true, true, "relay=1 link=1 direct=0 login=1 throttle=1 pop3=1"},
        // Direct delivery last, with the relay's boxes ticked: they are kept, only disabled.
        {false, true, true, false, "relay=0 link=0 direct=1 login=0 throttle=0 pop3=0"},
    };
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    CPageSenderSendOptions& page = sheet.Delivery();
                    QString table = QStringLiteral("method login throttle bounces | enabled\n");
                    // Checked before the loop, so the first row's expectation also proves what a
                    // fresh record shows.
                    EXPECT_EQ(Rules(page), rules[0].expected) << "a new record: direct, nothing ticked";
                    for (const auto& rule : rules)
                    {
                        ClickBox(page, IDC_RELAY); // the relay's boxes can be ticked only while it is chosen
                        SetChecked(page, IDC_AUTHENTICATION, rule.login);
                        SetChecked(page, IDC_THROTTLE, rule.throttle);
                        SetChecked(page, IDC_BOUNCES, rule.bounces);
                        // The method is clicked last, so each expectation shows how switching the
                        // method treats boxes set under relay.
                        ClickBox(page, rule.relay ? IDC_RELAY : IDC_DIRECT);
                        EXPECT_EQ(Rules(page), rule.expected);
                        table += QStringLiteral("%1 %2 %3 %4 | %5\n")
                                     .arg(rule.relay ? "relay " : "direct")
                                     .arg(rule.login)
                                     .arg(rule.throttle)
                                     .arg(rule.bounces)
                                     .arg(Rules(page));
                    }
                    WriteTextArtifact(QStringLiteral("email-settings-delivery-rules.txt"), table);
                    // OK stores the state left by the last row: direct, with login and throttle
                    // ticked and bounces cleared. The assertions after Run check exactly that.
                    Click(sheet.Sheet(), IDOK);
                });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    const CNdbSender& sender = m_newsletter.Sender();
    ExpectInt(sender, SenderDelivery, NdbValueSenderKind, 0);
    // SenderRelayAuth stays true here even though its box was disabled under direct delivery.
    EXPECT_TRUE(sender.GetBool(SenderRelayAuth, false)) << "a disabled box keeps its tick";
    // Pause stays enabled for the same reason, ticked in the last row and only disabled.
    EXPECT_TRUE(sender.GetBool(SenderPauseEnabled, false));
    EXPECT_FALSE(sender.GetBool(SenderBounceEnabled, true));
}

// The two ways of delivery are one stop of Tab, from either side, and the stop is the way
// chosen: Space there keeps the delivery as it is. Choosing the other way moves the stop with it.
// The page is reached as a person reaches it, from the sheet's first page by Ctrl+Tab: a page
// that opens first puts its first focus on the chosen way whatever Tab does.
TEST_F(DeliveryPageTest, TabIntoTheWaysOfDeliveryLandsOnTheChosenOne)
{
    const struct
    {
        // The stored delivery value: 1 loads relay and 0 loads direct, as the paired ids show.
        int stored;
        int chosen;
        int other;
    } cases[] = {{1, IDC_RELAY, IDC_DIRECT}, {0, IDC_DIRECT, IDC_RELAY}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Set before the sheet is built, so the page loads this delivery.
        m_newsletter.Sender().SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, c.stored));
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget* window)
                    {
                        // Key presses go to QApplication::focusWidget, which is only meaningful
                        // once the sheet window is active.
                        ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
                        // Ctrl+Tab from the General page must land on the Delivery page. The sheet
                        // runs from GeneralPage (below), so Delivery is never the page that opens
                        // first.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                        ASSERT_TRUE(WaitFor(
                            [&]
                            { return sheet.Sheet().GetActiveIndex() == EmailSettingsSheet::DeliveryPage; }))
                            << "Ctrl+Tab from the first page";
                        CPageSenderSendOptions& page = sheet.Delivery();
                        QWidget* ways[] = {Item(page, IDC_DIRECT), Item(page, IDC_RELAY)};
                        // Tab, then Shift+Tab, from wherever the keys are until they reach a way.
                        const auto tabToAWay = [&](Qt::KeyboardModifiers modifiers)
                        {
                            // Capped at 60 presses. If no way is reached, the lambda returns null,
                            // so the EXPECT_EQ fails instead of the loop running forever.
                            for (int press = 0; press < 60; ++press)
                            {
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                                QWidget* focus = QApplication::focusWidget();
                                if (focus == ways[0] || focus == ways[1])
                                    return focus;
                            }
                            return static_cast<QWidget*>(nullptr);
                        };
                        EXPECT_EQ(tabToAWay({}), Item(page, c.chosen)) << "Tab into the ways after Ctrl+Tab";
                        // One plain Tab leaves the ways, so the Shift+Tab walk must re-enter them
                        // from the far side.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        EXPECT_EQ(tabToAWay(Qt::ShiftModifier), Item(page, c.chosen))
                            << "Shift+Tab back into the ways";
                        // Space on the chosen way must leave that same way checked.
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                        EXPECT_TRUE(IsChecked(page, c.chosen));
                        // Choosing the other way must move the single Tab stop to it, which the
                        // next Shift+Tab walk proves.
                        ClickBox(page, c.other);
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        EXPECT_EQ(tabToAWay(Qt::ShiftModifier), Item(page, c.other))
                            << "Shift+Tab back into the ways after the other was chosen";
                        Click(sheet.Sheet(), IDCANCEL);
                    });
        script.Start();
        // Cancel makes Run return false. Starting from GeneralPage is what makes the focus test
        // meaningful.
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::GeneralPage));
        EXPECT_TRUE(script.Finished());
    }
}

TEST_F(DeliveryPageTest, AnEmptyRecordShowsItsDefaultsAndStoresThemOnOk)
{
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    CPageSenderSendOptions& page = sheet.Delivery();
                    // A record with no delivery field shows direct delivery.
                    EXPECT_TRUE(IsChecked(page, IDC_DIRECT));
                    QComboBox* after = Combo(page, IDC_PAUSE_AFTER);
                    QComboBox* seconds = Combo(page, IDC_PAUSE_SECONDS);
                    // Fourteen items. The default "5" sits at index 4.
                    EXPECT_EQ(ComboTexts(after), (QStringList{"1", "2", "3", "4", "5", "10", "15", "20", "25",
                                                              "50", "100", "250", "500", "1000"}));
                    EXPECT_EQ(ComboTexts(seconds),
                              (QStringList{"1 second", "2 seconds", "3 seconds", "4 seconds", "5 seconds",
                                           "10 seconds", "15 seconds", "20 seconds", "30 seconds",
                                           "45 seconds", "1 minute", "2 minutes", "3 minutes", "4 minutes",
                                           "5 minutes", "10 minutes", "30 minutes", "60 minutes"}));
                    EXPECT_EQ(after->currentText(), "5");
                    // The seconds list starts at "1 second", which is also the default.
                    EXPECT_EQ(seconds->currentText(), "1 second");
                    Click(sheet.Sheet(), IDOK);
                });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    const auto reopened = SavedAndReopened();
    const CNdbSender& sender = reopened->Sender();
    // The defaults shown are also stored on OK, and they survive the file round trip with their
    // type tags.
    ExpectInt(sender, SenderDelivery, NdbValueSenderKind, 0);
    ExpectInt(sender, SenderPauseAfter, NdbValueInt, 5);
    ExpectInt(sender, SenderPauseSeconds, NdbValueInt, 1);
    // The authentication flag is written as a Bool false even though its box was never touched.
    ExpectInt(sender, SenderRelayAuth, NdbValueBool, 0);
    CNdbFieldValue absent;
    EXPECT_FALSE(sender.GetField(SenderHeloDomain, absent)) << "only More Settings' OK writes the domain";
}

TEST_F(DeliveryPageTest, EveryFieldTypedReachesTheSavedNewsletterAndPasswordsStayMasked)
{
    // A known clipboard text, so the Ctrl+A, Ctrl+C pressed in the password edits can be shown to
    // copy nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    CPageSenderSendOptions& page = sheet.Delivery();
                    // Relay is chosen first, because the relay's edits and boxes are enabled only
                    // under relay.
                    ClickBox(page, IDC_RELAY);
                    Type(page, IDC_RELAY_SERVER, QStringLiteral("relay.example.com"));
                    // The user and password edits take typing only while authentication is ticked.
                    ClickBox(page, IDC_AUTHENTICATION);
                    Type(page, IDC_RELAY_USER, QStringLiteral("sender"));
                    Type(page, IDC_RELAY_PASSWORD, RelayPassword);
                    ClickBox(page, IDC_THROTTLE);
                    // The "after" combo starts at "5" (index 4), so one Down gives "10". This is
                    // stored as 10 below.
                    PressDown(Combo(page, IDC_PAUSE_AFTER), 1);
                    // From "1 second", nine Downs give "45 seconds". This is stored as 45 below.
                    PressDown(Combo(page, IDC_PAUSE_SECONDS), 9);
                    EXPECT_EQ(Combo(page, IDC_PAUSE_AFTER)->currentText(), "10");
                    EXPECT_EQ(Combo(page, IDC_PAUSE_SECONDS)->currentText(), "45 seconds");
                    ClickBox(page, IDC_BOUNCES);
                    Type(page, IDC_POP3_SERVER, QStringLiteral("pop.example.com"));
                    Type(page, IDC_POP3_USER, QStringLiteral("bounces"));
                    Type(page, IDC_POP3_PASSWORD, Pop3Password);
                    // Both password edits must echo as Password, and select-all plus copy in each
                    // must leave the clipboard untouched.
                    for (const int id : {IDC_RELAY_PASSWORD, IDC_POP3_PASSWORD})
                    {
                        auto* edit = qobject_cast<QLineEdit*>(Item(page, id));
                        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
                        edit->setFocus();
                        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
                    }
                    EXPECT_EQ(QGuiApplication::clipboard()->text(), "clipboard before");
                    // The screenshot is taken with the passwords typed. ExpectNoArtifactHolds at
                    // the end checks that no artifact contains either password.
                    SaveArtifact(sheet.Sheet(), QStringLiteral("email-settings-delivery.png"));
                    Click(page, IDC_MORE_SETTINGS);
                });
    script.ThenTitled(DeliveryMoreSettingsTitle,
                      [&](QWidget* window)
                      {
                          CWnd& dialog = *CWnd::FromHandle(window);
                          // The domain edit stays disabled until the custom-domain box is ticked.
                          EXPECT_FALSE(Item(dialog, IDC_DOMAIN)->isEnabled());
                          EXPECT_EQ(ComboTexts(Combo(dialog, IDC_SEND_OPTIONS_MORE_SETTINGS_CONNECTIONS)),
                                    (QStringList{"1", "5", "10", "25", "50", "100"}));
                          // A record with no connections field shows "1", the first of six items.
                          EXPECT_EQ(Combo(dialog, IDC_SEND_OPTIONS_MORE_SETTINGS_CONNECTIONS)->currentText(),
                                    "1");
                          // Ports shown for a record without port fields: 25 for SMTP and 110 for
                          // POP3.
                          EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dialog, IDC_SMTP_PORT))->text(), "25");
                          EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dialog, IDC_POP3_PORT))->text(), "110");
                          ClickBox(dialog, IDC_CUSTOM_DOMAIN);
                          EXPECT_TRUE(Item(dialog, IDC_DOMAIN)->isEnabled());
                          Type(dialog, IDC_DOMAIN, QStringLiteral("news.example.com"));
                          Type(dialog, IDC_SMTP_PORT, QStringLiteral("2525"));
                          Type(dialog, IDC_POP3_PORT, QStringLiteral("1995"));
                          // From "1" at index 0, three Downs reach "25" at index 3. This is stored
                          // as SenderThreads 25.
                          PressDown(Combo(dialog, IDC_SEND_OPTIONS_MORE_SETTINGS_CONNECTIONS), 3);
                          SaveArtifact(dialog, QStringLiteral("dialog_306.png"));
                          ClickButton(window, QStringLiteral("OK"));
                      });
    // Back on the sheet after the dialog's OK, the sheet's own OK stores everything.
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDOK); });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());

    const auto reopened = SavedAndReopened();
    const CNdbSender& sender = reopened->Sender();
    // Delivery is stored as 1 for relay, the value the enable-rule test reads as relay.
    ExpectInt(sender, SenderDelivery, NdbValueSenderKind, 1);
    EXPECT_EQ(sender.GetString(SenderRelayServer), "relay.example.com");
    ExpectInt(sender, SenderRelayAuth, NdbValueBool, 1);
    EXPECT_EQ(sender.GetString(SenderRelayUser), "sender");
    EXPECT_EQ(sender.GetString(SenderRelayPassword), RelayPassword);
    ExpectInt(sender, SenderPauseEnabled, NdbValueBool, 1);
    ExpectInt(sender, SenderPauseAfter, NdbValueInt, 10);
    ExpectInt(sender, SenderPauseSeconds, NdbValueInt, 45);
    ExpectInt(sender, SenderBounceEnabled, NdbValueBool, 1);
    EXPECT_EQ(sender.GetString(SenderPop3Server), "pop.example.com");
    EXPECT_EQ(sender.GetString(SenderPop3User), "bounces");
    EXPECT_EQ(sender.GetString(SenderPop3Password), Pop3Password);
    EXPECT_EQ(sender.GetString(SenderHeloDomain), "news.example.com");
    ExpectInt(sender, SenderRelayPort, NdbValueInt, 2525);
    ExpectInt(sender, SenderPop3Port, NdbValueInt, 1995);
    ExpectInt(sender, SenderThreads, NdbValueInt, 25);
    // The password edits were masked and copied nothing, and neither password appears in any
    // screenshot or text artifact.
    ExpectNoArtifactHolds({RelayPassword, Pop3Password});
}

TEST_F(DeliveryPageTest, MoreSettingsRefusesPortsThatAreNoPortAndCancelChangesNothing)
{
    // A stored domain makes the dialog open with the custom-domain box ticked. The value 7 matches
    // none of the connections items.
    m_newsletter.Sender().SetField(SenderHeloDomain, CNdbFieldValue(QStringLiteral("kept.example")));
    m_newsletter.Sender().SetField(SenderThreads, CNdbFieldValue(NdbValueInt, 7));
    // A copy taken before any dialog opens, compared field by field at the end.
    const CNdbSender before = m_newsletter.Sender();
    const std::pair<const char*, const char*> refused[] = {
        {"", "Please enter an integer."},
        {"0", "Please enter an integer between 1 and 65535."},
        {"65536", "Please enter an integer between 1 and 65535."},
    };
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_MORE_SETTINGS); });
    script.ThenTitled(
        DeliveryMoreSettingsTitle,
        [&](QWidget* window)
        {
            CWnd& dialog = *CWnd::FromHandle(window);
            EXPECT_TRUE(IsChecked(dialog, IDC_CUSTOM_DOMAIN));
            EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dialog, IDC_DOMAIN))->text(), "kept.example");
            // A stored value that is not among the items leaves the combo with no current item
            // (-1).
            EXPECT_EQ(Combo(dialog, IDC_SEND_OPTIONS_MORE_SETTINGS_CONNECTIONS)->currentIndex(), -1)
                << "7 connections is no item";
            // The domain is cleared and then Cancel is clicked, so the record must still say
            // "kept.example".
            Type(dialog, IDC_DOMAIN, QString());
            ClickButton(window, QStringLiteral("Cancel"));
        });
    // Each round types a bad POP3 port and clicks OK. It expects the refusal box, and after
    // dismissing it finds the More Settings dialog still open and cancels it. Empty text fails the
    // integer test. 0 and 65536 lie just outside 1 to 65535.
    for (const auto& [text, message] : refused)
    {
        script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_MORE_SETTINGS); });
        script.ThenTitled(DeliveryMoreSettingsTitle,
                          [text = QString::fromLatin1(text)](QWidget* window)
                          {
                              Type(*CWnd::FromHandle(window), IDC_POP3_PORT, text);
                              ClickButton(window, QStringLiteral("OK"));
                          });
        script.ThenShowing(QString::fromLatin1(message),
                           [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        // Matched by title, since the window that comes back after the box is the dialog, not the
        // sheet.
        script.ThenAgain([](QWidget* w) { return w->windowTitle() == DeliveryMoreSettingsTitle; },
                         [](QWidget* window) { ClickButton(window, QStringLiteral("Cancel")); });
    }
    // The custom domain left empty is stored empty: the engine then takes the From domain.
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_MORE_SETTINGS); });
    script.ThenTitled(DeliveryMoreSettingsTitle,
                      [&](QWidget* window)
                      {
                          Type(*CWnd::FromHandle(window), IDC_DOMAIN, QString());
                          ClickButton(window, QStringLiteral("OK"));
                      });
    // The sheet is cancelled, so even the empty domain confirmed in the dialog's OK is dropped.
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
    script.Start();
    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(m_newsletter.Sender().GetString(SenderHeloDomain), "kept.example");
    EXPECT_EQ(m_newsletter.Sender().GetInt(SenderThreads, 0), 7);
    // Both kinds of Cancel together leave every field, its type and its value as before.
    EXPECT_EQ(Fields(m_newsletter.Sender()), Fields(before))
        << "Cancel of the sheet and of the dialog keeps the record";

    // The same once more, confirmed: an empty domain stays a stored field.
    EmailSettingsSheet confirmed(m_context, m_newsletter);
    // A second sheet on the same record. This time both the dialog and the sheet are confirmed.
    ModalScript again;
    again.Then(IsSheet(confirmed), [&](QWidget*) { Click(confirmed.Delivery(), IDC_MORE_SETTINGS); });
    again.ThenTitled(DeliveryMoreSettingsTitle,
                     [&](QWidget* window)
                     {
                         Type(*CWnd::FromHandle(window), IDC_DOMAIN, QString());
                         ClickButton(window, QStringLiteral("OK"));
                     });
    again.ThenAgain(IsSheet(confirmed), [&](QWidget*) { Click(confirmed.Sheet(), IDOK); });
    again.Start();
    EXPECT_TRUE(confirmed.Run(EmailSettingsSheet::DeliveryPage));
    CNdbFieldValue domain;
    // The field exists and is empty, unlike a record that never had a domain.
    ASSERT_TRUE(m_newsletter.Sender().GetField(SenderHeloDomain, domain));
    EXPECT_EQ(domain.GetString(), "");
    // With no connections item chosen, OK leaves the stored 7 in place.
    EXPECT_EQ(m_newsletter.Sender().GetInt(SenderThreads, 0), 7) << "no connections item chosen";
}

TEST_F(DeliveryPageTest, RelayAndPop3ChecksTalkToRealServersWithThePortsOfTheWorkingRecord)
{
    // DebugMode is set before the checks run, so the scan of the captured log output at the end
    // covers what they print under that setting.
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DebugMode"), 1);
    const AiosmtpdServer accepting(QStringLiteral("sender"), RelayPassword);
    // This server takes the same login but refuses recipients. The relay check tells the two
    // refusals apart by whether a login was sent.
    const AiosmtpdServer refusing(QStringLiteral("sender"), RelayPassword, {},
                                  AiosmtpdServer::Recipients::Refused);
    const DovecotServer mailbox(QStringLiteral("bounces"), Pop3Password, {});
    ASSERT_TRUE(accepting.IsRunning());
    ASSERT_TRUE(refusing.IsRunning());
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    // A loopback port with no listener, used for the "Can't connect" cases of both checks.
    const int nothing = FreeLoopbackPort();
    // Relay, bounces and POP3 are preset in the record. The ports reach the checks only through
    // the More Settings dialog, while the sheet is still open.
    m_newsletter.Sender().SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    m_newsletter.Sender().SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    m_newsletter.Sender().SetField(SenderBounceEnabled, CNdbFieldValue(NdbValueBool, true));
    m_newsletter.Sender().SetField(SenderPop3Server, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    m_newsletter.Sender().SetField(SenderPop3User, CNdbFieldValue(QStringLiteral("bounces")));

    QStringList output;
    // The handler must be a capture-less lambda to convert to QtMessageHandler, so it reaches the
    // list through this static pointer. The previous handler is restored right after Run returns.
    static QStringList* captured = nullptr;
    captured = &output;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { captured->append(message); });

    EmailSettingsSheet sheet(m_context, m_newsletter);
    // Taken before Run so the lambdas below can keep a reference to the page.
    CPageSenderSendOptions& page = sheet.Delivery();
    // Returns a function that appends two script steps: open More Settings, then type the SMTP
    // port and click OK. The port takes effect for the checks that follow.
    const auto smtpPort = [&](int port)
    {
        return [this, &sheet, port](ModalScript& script)
        {
            script.ThenAgain(IsSheet(sheet),
                             [&sheet](QWidget*) { Click(sheet.Delivery(), IDC_MORE_SETTINGS); });
            AddMoreSettings(script, sheet,
                            [port](CWnd& dialog) { Type(dialog, IDC_SMTP_PORT, QString::number(port)); });
        };
    };
    // Returns a prepare action for AddCheck. It ticks the box, types the user and password, and
    // then sets the box to the wanted state.
    const auto login = [&](bool ticked, const QString& password)
    {
        return [&page, ticked, password]
        {
            // The edits take typing only while the box is ticked; clearing it keeps their text.
            SetChecked(page, IDC_AUTHENTICATION, true);
            Type(page, IDC_RELAY_USER, QStringLiteral("sender"));
            Type(page, IDC_RELAY_PASSWORD, password);
            SetChecked(page, IDC_AUTHENTICATION, ticked);
        };
    };
    ModalScript script;
    // An empty first step that only waits for the sheet to come up.
    script.Then(IsSheet(sheet), [](QWidget*) {});
    smtpPort(accepting.Port())(script);
    // Right login against the accepting server succeeds. The next step's wrong password makes the
    // login fail.
    AddCheck(script, sheet, login(true, RelayPassword), IDC_CHECK_RELAY, "Successfully connected to server!");
    AddCheck(script, sheet, login(true, QStringLiteral("wrong")), IDC_CHECK_RELAY, "Can't login.");
    // Without the box no login is tried, so a wrong password in the edit does no harm.
    AddCheck(script, sheet, login(false, QStringLiteral("wrong")), IDC_CHECK_RELAY,
             "Successfully connected to server!");
    // Against the refusing server, no login is reported as "login might be required". A successful
    // login is reported as relaying not allowed.
    smtpPort(refusing.Port())(script);
    AddCheck(script, sheet, login(false, RelayPassword), IDC_CHECK_RELAY,
             "Can't send emails through this server. Login might be required!");
    AddCheck(script, sheet, login(true, RelayPassword), IDC_CHECK_RELAY,
             "Can't send emails through this server. Relaying is not allowed.");
    // The SMTP port now points at the port with no listener.
    smtpPort(nothing)(script);
    AddCheck(script, sheet, login(true, RelayPassword), IDC_CHECK_RELAY, "Can't connect to server.");

    // Returns a prepare action that only retypes the POP3 password. The user comes from the
    // record.
    const auto pop3Password = [&](const QString& password)
    { return [&page, password] { Type(page, IDC_POP3_PASSWORD, password); }; };
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(page, IDC_MORE_SETTINGS); });
    AddMoreSettings(script, sheet,
                    [&](CWnd& dialog) { Type(dialog, IDC_POP3_PORT, QString::number(mailbox.Port())); });
    // The mailbox server takes the right password and rejects a wrong one with the message below.
    AddCheck(script, sheet, pop3Password(Pop3Password), IDC_CHECK_POP3, "Successfully connected to server!");
    AddCheck(script, sheet, pop3Password(QStringLiteral("wrong")), IDC_CHECK_POP3,
             "Invalid Username or Password.");
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(page, IDC_MORE_SETTINGS); });
    // The POP3 port now points at the port with no listener.
    AddMoreSettings(script, sheet,
                    [&](CWnd& dialog) { Type(dialog, IDC_POP3_PORT, QString::number(nothing)); });
    AddCheck(script, sheet, pop3Password(Pop3Password), IDC_CHECK_POP3, "Can't connect to server.");
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
    script.Start();

    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    // Restored before the assertions, so nothing logged after Run is captured.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(script.Finished());
    // None of the relay checks left a message at the accepting server.
    EXPECT_TRUE(accepting.Messages().isEmpty()) << "a check sends no message";
    const QString everything = output.join(u'\n');
    // No captured log line contains either password.
    EXPECT_FALSE(everything.contains(RelayPassword));
    EXPECT_FALSE(everything.contains(Pop3Password));
}

TEST_F(DeliveryPageTest, DirectCheckAsksTheConfiguredServerWhetherItMayTalkSmtp)
{
    const SmtpSinkServer sink;
    ASSERT_TRUE(sink.IsRunning());
    // These app settings name the server the direct check connects to. The port is set per case
    // below.
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    // The sink listens and gives "Success". A fresh free port has no listener and gives "Failed".
    const std::pair<int, const char*> cases[] = {
        {sink.Port(), "Success!\nDirect delivery of emails is allowed."},
        {FreeLoopbackPort(),
         "Failed!\nDirect delivery of emails is not allowed. Please use a Relaying Mail Server(SMTP)."},
    };
    for (const auto& [port, message] : cases)
    {
        // Written before each sheet is built.
        WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(port));
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_CHECK_DIRECT); });
        script.ThenShowing(QString::fromLatin1(message),
                           [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
        script.Start();
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
        EXPECT_TRUE(script.Finished()) << message;
    }
    // The direct check did not deliver a message to the sink.
    EXPECT_TRUE(sink.Messages().isEmpty());
}

// A server that greets slowly keeps the check waiting, not the window: it repaints and takes
// input meanwhile, with Check off until the answer.
TEST_F(DeliveryPageTest, DirectCheckWaitsForASlowServerWithoutBlockingTheWindow)
{
    using Clock = WindowThreadWatch::Clock;
    SmtpReplies replies;
    // The greeting is cleared because the handler trickles its own greeting first. SmtpScript then
    // goes on from there without greeting again.
    replies.greeting.clear();
    // The greeting alone takes over a second and a half.
    std::atomic<Clock::time_point> greetingBegan{};
    std::atomic<Clock::time_point> greeted{};
    ScriptedMailServer server(
        [&, replies](ScriptedConnection& connection)
        {
            greetingBegan = Clock::now();
            connection.Trickle("220 slow ESMTP\r\n", 100);
            greeted = Clock::now();
            SmtpScript(replies)(connection);
        });
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(server.Port()));
    EmailSettingsSheet sheet(m_context, m_newsletter);
    // The first callback reports when the server began its greeting, or nothing before that. The
    // second tells whether the server was still silent for a window reply that arrived at a given
    // time. That is so when the greeting had not finished, or finished at least Watched after the
    // reply.
    WindowThreadWatch watch({[&]() -> std::optional<Clock::time_point>
                             {
                                 if (greetingBegan.load() == Clock::time_point{})
                                     return std::nullopt;
                                 return greetingBegan.load();
                             },
                             [&](Clock::time_point arrived)
                             {
                                 const Clock::time_point at = greeted;
                                 return at == Clock::time_point{} ||
                                        at >= arrived + WindowThreadWatch::Watched;
                             }});
    bool offWhileChecking = false;
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    Click(sheet.Delivery(), IDC_CHECK_DIRECT);
                    // Read right after the click, while the check is still waiting for the
                    // greeting.
                    offWhileChecking = !Item(sheet.Delivery(), IDC_CHECK_DIRECT)->isEnabled();
                    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the settings keep answering";
                });
    script.ThenShowing(QStringLiteral("Success!\nDirect delivery of emails is allowed."),
                       [&](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    script.ThenAgain(IsSheet(sheet),
                     [&](QWidget*)
                     {
                         // Once the answer has been shown, the button is enabled again.
                         EXPECT_TRUE(Item(sheet.Delivery(), IDC_CHECK_DIRECT)->isEnabled());
                         Click(sheet.Sheet(), IDCANCEL);
                     });
    script.Start();
    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(offWhileChecking);
}

// From a fresh settings folder the direct check asks the mail exchanger of the first enabled
// recipient's domain, else the one of the sender's domain, and fails where nothing listens.
TEST_F(DeliveryPageTest, DirectCheckAsksTheMailExchangerOfTheUsersOwnMail)
{
    // One port is shared by all three sinks on different loopback addresses, because the direct
    // delivery port hook takes a single value.
    const int port = FreeLoopbackPort();
    const SmtpSinkServer readers(QStringLiteral("127.0.0.5"), port);
    const SmtpSinkServer senders(QStringLiteral("127.0.0.6"), port);
    const SmtpSinkServer closed(QStringLiteral("127.0.0.8"), port, SmtpSinkServer::Keeps::EveryMessage,
                                SmtpSinkServer::Greets::NoService);
    const DnsmasqServer dns({"local=/test/", "mx-host=reader.test,mx.reader.test,10",
                             "host-record=mx.reader.test,127.0.0.5", "mx-host=sender.test,mx.sender.test,10",
                             "host-record=mx.sender.test,127.0.0.6", "mx-host=quiet.test,mx.quiet.test,10",
                             "host-record=mx.quiet.test,127.0.0.7", "mx-host=closed.test,mx.closed.test,10",
                             "host-record=mx.closed.test,127.0.0.8"});
    ASSERT_TRUE(readers.IsRunning() && senders.IsRunning() && closed.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    // The direct check connects to exchangers on this port instead of the SMTP default.
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    const QString allowed = QStringLiteral("Success!\nDirect delivery of emails is allowed.");
    const QString refused = QStringLiteral(
        "Failed!\nDirect delivery of emails is not allowed. Please use a Relaying Mail Server(SMTP).");
    const QString unproven = QStringLiteral(
        "Not proven.\nThis computer reached mail servers, but none of them took a test message. A send "
        "delivers to each recipient whose mail server answers and keeps the others for the next send.");
    const QString nothing =
        QStringLiteral("There is nothing to check yet: enter the sender's address (From) on "
                       "the General page or add a recipient.");
    const struct
    {
        QStringList recipients; // "-" before an address: not enabled
        const char* from;
        QString message;
    } cases[] = {
        {{"-a@quiet.test", "b@reader.test"}, "news@sender.test", allowed},
        {{"a@nowhere.test"}, "news@sender.test", allowed},
        // A dead exchanger says nothing about this computer while another one answers.
        {{"a@quiet.test", "b@reader.test"}, "news@sender.test", allowed},
        {{"a@quiet.test"}, "news@quiet.test", refused},
        // A host that answers 554 for "no service here" was reached: nothing is proven against
        // this computer.
        {{"a@closed.test"}, "news@closed.test", unproven},
        {{}, "", nothing},
    };
    for (const auto& c : cases)
    {
        m_newsletter.Sender().SetField(SenderFromAddress, CNdbFieldValue(QString::fromLatin1(c.from)));
        // Recipients are cleared each round, so no case inherits users from the one before.
        m_newsletter.Users().DeleteAll();
        for (const QString& entry : c.recipients)
        {
            auto user = std::make_unique<CNdbUser>();
            // A leading "-" is stripped from the stored address and only marks the user as not
            // enabled.
            user->SetField(UserEmail, CNdbFieldValue(entry.mid(entry.startsWith(u'-') ? 1 : 0)));
            if (entry.startsWith(u'-'))
                user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, 0));
            m_newsletter.Users().AddUser(std::move(user));
        }
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_CHECK_DIRECT); });
        script.ThenShowing(c.message, [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
        script.Start();
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
        EXPECT_TRUE(script.Finished()) << c.recipients.join(u' ').toStdString();
    }
    // The test hooks are set back to an empty name server on port 53 and a delivery port of 25.
    // Later tests do not inherit this DNS server or port.
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    // A successful direct check sent no message to the reader exchanger.
    EXPECT_TRUE(readers.Messages().isEmpty());
}

// The relay check introduces itself with the HELO domain of More Settings, else with the
// domain of the sender's address.
TEST_F(DeliveryPageTest, RelayCheckAnnouncesTheSendersDomain)
{
    m_newsletter.Sender().SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    m_newsletter.Sender().SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    m_newsletter.Sender().SetField(SenderFromAddress, CNdbFieldValue(QStringLiteral("news@sender.test")));
    // The empty round runs first, while the record has no HELO domain. The second round then sets
    // one.
    for (const char* helo : {"", "helo.example"})
    {
        if (*helo)
            m_newsletter.Sender().SetField(SenderHeloDomain, CNdbFieldValue(QString::fromLatin1(helo)));
        // A fresh server for each round, with its port written into the record the sheet loads.
        ScriptedMailServer relay(SmtpScript({}));
        m_newsletter.Sender().SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, relay.Port()));
        EmailSettingsSheet sheet(m_context, m_newsletter);
        ModalScript script;
        script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_CHECK_RELAY); });
        script.ThenShowing(QStringLiteral("Successfully connected to server!"),
                           [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
        script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
        script.Start();
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
        EXPECT_TRUE(script.Finished());
        // Stopped before Received is read, so every line the check sent has been taken in.
        relay.Stop();
        ASSERT_FALSE(relay.Received().isEmpty());
        EXPECT_EQ(relay.Received().first(), *helo ? QByteArray("EHLO ") + helo : "EHLO sender.test");
    }
}

TEST_F(DeliveryPageTest, CopySettingsTakesTheDeliveryOfAnotherNewsletter)
{
    CNdbNewsletter source;
    source.SetField(NewsletterName, CNdbFieldValue(QStringLiteral("Autumn issue")));
    CNdbSender& from = source.Sender();
    from.SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    from.SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("smtp.autumn.example")));
    from.SetField(SenderRelayAuth, CNdbFieldValue(NdbValueBool, true));
    from.SetField(SenderRelayUser, CNdbFieldValue(QStringLiteral("autumn")));
    from.SetField(SenderPauseEnabled, CNdbFieldValue(NdbValueBool, true));
    from.SetField(SenderPauseSeconds, CNdbFieldValue(NdbValueInt, 60));
    from.SetField(SenderPop3Server, CNdbFieldValue(QStringLiteral("pop.autumn.example")));
    from.SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, 587));
    from.SetField(SenderFromAddress, CNdbFieldValue(QStringLiteral("autumn@example.com")));
    // The source is saved to a file, because Copy Settings takes its newsletter through the file
    // dialog.
    const QString fixture = m_dir.filePath(QStringLiteral("autumn.kvnl"));
    SaveNewsletter(source, fixture);
    CNdbSender& target = m_newsletter.Sender();
    // Fields the source lacks: the domain is removed, while threads and pause-after take default
    // or zero values. The From address belongs to the General page and must survive.
    target.SetField(SenderHeloDomain, CNdbFieldValue(QStringLiteral("old.example")));
    target.SetField(SenderThreads, CNdbFieldValue(NdbValueInt, 50));
    target.SetField(SenderPauseAfter, CNdbFieldValue(NdbValueInt, 20));
    target.SetField(SenderFromAddress, CNdbFieldValue(QStringLiteral("mine@example.com")));

    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet), [&](QWidget*) { Click(sheet.Delivery(), IDC_COPY_SETTINGS); })
        .Then(IsFileDialog, [&](QWidget* w) { ChooseFiles(w, {fixture}); })
        .ThenShowing(QStringLiteral("Are you sure you wish to import the settings from Autumn issue? "
                                    "The current settings will be overwritten."),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("Yes")); })
        .ThenShowing(QStringLiteral("Settings imported successfully"),
                     [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); })
        .ThenAgain(IsSheet(sheet),
                   [&](QWidget*)
                   {
                       CPageSenderSendOptions& page = sheet.Delivery();
                       EXPECT_TRUE(IsChecked(page, IDC_RELAY));
                       // login=1 comes from the copied authentication flag and throttle=1 from the
                       // pause flag. pop3=0 because the source has no bounce flag.
                       EXPECT_EQ(Rules(page), "relay=1 link=1 direct=0 login=1 throttle=1 pop3=0");
                       EXPECT_EQ(qobject_cast<QLineEdit*>(Item(page, IDC_RELAY_SERVER))->text(),
                                 "smtp.autumn.example");
                       // The source has no pause-after field, so 0 is stored, and 0 matches no
                       // item.
                       EXPECT_EQ(Combo(page, IDC_PAUSE_AFTER)->currentIndex(), -1) << "0 e-mails is no item";
                       EXPECT_EQ(Combo(page, IDC_PAUSE_SECONDS)->currentText(), "1 minute");
                       Click(sheet.Sheet(), IDOK);
                   });
    script.Start();
    EXPECT_TRUE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    ExpectInt(target, SenderDelivery, NdbValueSenderKind, 1);
    ExpectInt(target, SenderPauseAfter, NdbValueInt, 0);
    ExpectInt(target, SenderPauseSeconds, NdbValueInt, 60);
    ExpectInt(target, SenderRelayPort, NdbValueInt, 587);
    // Ports and threads missing from the source are stored as their defaults, 110 and 1.
    ExpectInt(target, SenderPop3Port, NdbValueInt, 110);
    ExpectInt(target, SenderThreads, NdbValueInt, 1);
    // The source has no relay password, so the target's is empty.
    EXPECT_EQ(target.GetString(SenderRelayPassword), "");
    CNdbFieldValue domain;
    EXPECT_FALSE(target.GetField(SenderHeloDomain, domain)) << "absent in the source, so removed";
    EXPECT_EQ(target.GetString(SenderFromAddress), "mine@example.com") << "the General page's field";
}

// The direct check asks about the From typed on the General page before OK stores it.
TEST_F(DeliveryPageTest, DirectCheckUsesTheFromTypedButNotYetSaved)
{
    const int port = FreeLoopbackPort();
    const SmtpSinkServer senders(QStringLiteral("127.0.0.6"), port);
    const DnsmasqServer dns(
        {"local=/test/", "mx-host=sender.test,mx.sender.test,10", "host-record=mx.sender.test,127.0.0.6"});
    ASSERT_TRUE(senders.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    EmailSettingsSheet sheet(m_context, m_newsletter);
    ModalScript script;
    script.Then(IsSheet(sheet),
                [&](QWidget*)
                {
                    // Tab 0 is the General page. The From typed there is not stored until the
                    // sheet's OK.
                    ClickTab(sheet.Sheet(), 0);
                    Type(sheet.General(), IDC_FROM_ADDRESS, QStringLiteral("news@sender.test"));
                    ClickTab(sheet.Sheet(), EmailSettingsSheet::DeliveryPage);
                    Click(sheet.Delivery(), IDC_CHECK_DIRECT);
                });
    script.ThenShowing(QStringLiteral("Success!\nDirect delivery of emails is allowed."),
                       [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    script.ThenAgain(IsSheet(sheet), [&](QWidget*) { Click(sheet.Sheet(), IDCANCEL); });
    script.Start();
    EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
    EXPECT_TRUE(script.Finished());
    // The From typed during the run is dropped by Cancel, even though the check used it.
    EXPECT_TRUE(m_newsletter.Sender().GetString(SenderFromAddress).isEmpty()) << "Cancel keeps nothing";
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
}

// Each Check button against a server that takes the connection and never says a word: the
// settings keep answering, and Cancel closes them while the check still waits on the server.
TEST_F(DeliveryPageTest, EveryCheckAgainstASilentServerLeavesTheSettingsAnswering)
{
    // One silent peer serves the direct, relay and POP3 checks through the app settings and the
    // record's ports.
    const SilentPeer silent;
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(silent.Port()));
    CNdbSender& sender = m_newsletter.Sender();
    sender.SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, silent.Port()));
    sender.SetField(SenderPop3Server, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(SenderPop3Port, CNdbFieldValue(NdbValueInt, silent.Port()));
    sender.SetField(SenderBounceEnabled, CNdbFieldValue(NdbValueBool, 1));
    const struct
    {
        const char* name;
        int method;
        int button;
    } checks[] = {{"direct", IDC_DIRECT, IDC_CHECK_DIRECT},
                  {"relay", IDC_RELAY, IDC_CHECK_RELAY},
                  {"POP3", IDC_DIRECT, IDC_CHECK_POP3}};
    for (const auto& check : checks)
    {
        SCOPED_TRACE(check.name);
        EmailSettingsSheet sheet(m_context, m_newsletter);
        // A new watch for each check, so Begun marks when this round started.
        WindowThreadWatch watch(silent);
        ModalScript script;
        script.Then(IsSheet(sheet),
                    [&](QWidget*)
                    {
                        ClickBox(sheet.Delivery(), check.method);
                        Click(sheet.Delivery(), check.button);
                        // The button is disabled while the check still waits for the silent peer.
                        EXPECT_FALSE(Item(sheet.Delivery(), check.button)->isEnabled())
                            << "off until the answer";
                        EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the settings keep answering";
                        // Cancel is clicked while the check is still pending.
                        Click(sheet.Sheet(), IDCANCEL);
                    });
        script.Start();
        EXPECT_FALSE(sheet.Run(EmailSettingsSheet::DeliveryPage));
        // The peer held every connection made since the watch began, so the sheet closed while the
        // check was still waiting.
        EXPECT_TRUE(silent.HoldsEveryConnectionSince(watch.Begun()))
            << "the settings closed only once the check had given up on the server";
        EXPECT_TRUE(script.Finished());
    }
}
