// Real e-mails imported from a web server, shown by the program and sent: in a window 800 pixels
// wide the browser engine draws every picture of the program's page and of the received mail
// where it draws it in the original page.
#include "CreateDialogSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "gre/FolderHttpServer.h"
#include "mail/SendTestSupport.h"
#include "peers/AiosmtpdServer.h"
#include "peers/ParsedMail.h"
#include "res/dialogs/NewsletterCreate.h"
#include "support/ButtonCaption.h"
#include "support/LocalServerKey.h"
#include "support/RenderedPictures.h"
#include "support/WindowManager.h"

#include "app/DlgNewsletterCreate.h"
#include "app/TestRecipient.h"
#include "mailui/DlgSend.h"
#include "mailui/DlgSendStatus.h"
#include "ndb/NdbResource.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>

#include <iostream>
#include <span>

using namespace ShellTest;
using DialogTest::ModalScript;

namespace
{
constexpr int PageWidth = 800;
// A phone's window, where a letter's phone rules hold.
constexpr int PhoneWidth = 375;
// A picture stands in place when each edge of its box is off by this many pixels at the most.
constexpr double Tolerance = 3;

struct PictureFile
{
    const char* name; // UTF-8, as the folder of the site holds it
    int width;
    int height;
};

// A letter as its sender's site serves it, with its pictures in "img/". A fragment is a body's
// content, put into a page of its own.
struct SiteLetter
{
    const char* name;
    const char* source;
    bool fragment;
    std::vector<PictureFile> pictures;
};

const std::vector<PictureFile> HybridPictures = {
    {"logo.png", 200, 50}, {"hero.png", 600, 300}, {"photo.png", 280, 180}};

// The hybrid templates of the editing cases, and three e-mails as MJML writes them: desktop widths
// only in media queries, columns side by side, a button, picture names with blanks, escapes and
// letters beyond ASCII. The third draws most of its pictures behind its content: a hero cell's and a
// section's background, each as an attribute and in CSS, a cell's attribute alone and a class's
// picture in the style sheet.
const SiteLetter Letters[] = {
    {"Bakery", "hybrid/bakery.html", true, HybridPictures},
    {"Concert", "hybrid/concert.html", true, HybridPictures},
    {"Cycling", "hybrid/cycling.html", true, HybridPictures},
    {"Garden", "hybrid/garden.html", true, HybridPictures},
    {"Library", "hybrid/library.html", true, HybridPictures},
    {"Market",
     "mjml/market.html",
     false,
     {{"logo.png", 160, 40},
      {"summer hero.png", 600, 240},
      {"crème fraîche.jpg", 250, 170},
      {"apple crates.png", 250, 180}}},
    {"Walkers",
     "mjml/trail.html",
     false,
     {{"Gipfelblick über Tal.jpg", 600, 260},
      {"trail map.png", 150, 150},
      {"boots.png", 250, 160},
      {"tent.jpg", 250, 170}}},
    {"Harbour",
     "mjml/harbour.html",
     false,
     {{"harbour logo.png", 180, 45},
      {"harbour at dusk.jpg", 600, 260},
      {"sail pattern.png", 48, 48},
      {"rope knot.png", 250, 120},
      {"möwe stamp.png", 96, 96}}},
};
const SiteLetter& Market = Letters[5];

// A responsive e-mail whose phone rule swaps its hero picture for one of a phone's size, in a sheet
// wrapped in "<!--" and "-->" as many templates still wrap theirs.
const SiteLetter HeroSwap{
    "Seeds", "responsive/hero-swap.html", false, {{"hero-wide.png", 600, 240}, {"hero-phone.png", 375, 200}}};

// Each picture of a letter in a colour of its own.
QColor ColourOf(std::size_t index)
{
    return QColor::fromHsv(int(index * 97 % 360), 160, 200);
}

// The letters' sites, each in a folder named after its letter, served on 127.0.0.1 by one server:
// a server takes seconds to start on a busy machine.
class LetterSites
{
public:
    explicit LetterSites(std::span<const SiteLetter> letters)
    {
        for (const SiteLetter& letter : letters)
            Write(letter);
        m_server = std::make_unique<FolderHttpServer>(m_folder.path());
    }

    QString PageAddress(const SiteLetter& letter) const
    {
        return m_server->Url(QLatin1String(letter.name) + QStringLiteral("/letter.html"));
    }

    // The bytes of the file that the address on the site names.
    QByteArray FileOf(const QString& address) const
    {
        return ReadFile(m_folder.path() + QUrl(address).path(QUrl::FullyDecoded));
    }

private:
    void Write(const SiteLetter& letter)
    {
        const QByteArray source =
            ReadFile(QStringLiteral(KV_TEST_DATA_DIR "/") + QLatin1String(letter.source));
        EXPECT_FALSE(source.isEmpty()) << letter.source;
        const QByteArray page = letter.fragment
                                    ? "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                                          QByteArray(letter.name) +
                                          "</title></head>"
                                          "<body style=\"margin:0; padding:0;\">\n" +
                                          source + "</body></html>\n"
                                    : source;
        const QDir folder(m_folder.filePath(QLatin1String(letter.name)));
        QDir().mkpath(folder.filePath(QStringLiteral("img")));
        EXPECT_TRUE(WriteFile(folder.filePath(QStringLiteral("letter.html")), page));
        for (std::size_t i = 0; i < letter.pictures.size(); ++i)
        {
            const PictureFile& file = letter.pictures[i];
            QImage picture(file.width, file.height, QImage::Format_RGB32);
            picture.fill(ColourOf(i));
            EXPECT_TRUE(picture.save(folder.filePath(QStringLiteral("img/") + QString::fromUtf8(file.name))))
                << file.name;
        }
    }

    QTemporaryDir m_folder;
    std::unique_ptr<FolderHttpServer> m_server;
};

QString BoxText(const QRectF& box)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(qRound(box.x()))
        .arg(qRound(box.y()))
        .arg(qRound(box.width()))
        .arg(qRound(box.height()));
}

bool Near(const QRectF& a, const QRectF& b)
{
    return std::abs(a.left() - b.left()) <= Tolerance && std::abs(a.top() - b.top()) <= Tolerance &&
           std::abs(a.right() - b.right()) <= Tolerance && std::abs(a.bottom() - b.bottom()) <= Tolerance;
}

// Every picture the page draws: its img elements, then the pictures behind its elements, from a
// "background" attribute or from CSS.
std::vector<DrawnPicture> Drawn(RenderedPage& page)
{
    std::vector<DrawnPicture> pictures = page.Pictures();
    const std::vector<DrawnPicture> behind = page.BackgroundPictures();
    pictures.insert(pictures.end(), behind.begin(), behind.end());
    return pictures;
}

// The pictures of a page that came, as the original page shows them.
std::vector<DrawnPicture> Shown(const std::vector<DrawnPicture>& pictures)
{
    std::vector<DrawnPicture> shown;
    std::copy_if(pictures.begin(), pictures.end(), std::back_inserter(shown),
                 [](const DrawnPicture& picture) { return !picture.natural.isEmpty(); });
    return shown;
}

// How many pictures of the original a rendering draws in their place: each is the drawn picture of
// the same size in pixels, as every picture of a letter has a size of its own. What stands elsewhere
// is told in the faults.
int InPlace(const std::vector<DrawnPicture>& original, const std::vector<DrawnPicture>& drawn,
            QStringList& faults)
{
    int count = 0;
    for (const DrawnPicture& picture : original)
    {
        const QString name = QUrl(picture.address).fileName(QUrl::FullyDecoded);
        const auto same =
            std::find_if(drawn.begin(), drawn.end(),
                         [&](const DrawnPicture& candidate) { return candidate.natural == picture.natural; });
        if (same == drawn.end())
            faults << name + QStringLiteral(" not drawn");
        else if (!Near(same->box, picture.box))
            faults << QStringLiteral("%1 at %2, in the original at %3")
                          .arg(name, BoxText(same->box), BoxText(picture.box));
        else
            ++count;
    }
    return count;
}

// The sent message as a mail program shows it: its HTML part in a folder beside its pictures,
// each "cid:" address turned into the name of its picture's file.
QUrl MailPage(const QByteArray& message, const QString& folder)
{
    QByteArray html;
    std::vector<std::pair<QByteArray, QString>> pictures;
    for (const QJsonValue& value : ParseStoredMail(message)[QStringLiteral("parts")].toArray())
    {
        const QJsonObject part = value.toObject();
        const QByteArray bytes =
            QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1());
        const QString type = part[QStringLiteral("type")].toString();
        const QString id = part[QStringLiteral("content_id")].toString();
        if (type == QLatin1String("text/html"))
            html = bytes;
        else if (id.size() > 2)
        {
            const QString file =
                QStringLiteral("picture%1.%2").arg(pictures.size()).arg(type.section(u'/', 1));
            EXPECT_TRUE(WriteFile(folder + u'/' + file, bytes));
            pictures.emplace_back(id.mid(1, id.size() - 2).toLatin1(), file);
        }
    }
    for (const auto& [id, file] : pictures)
        html.replace("cid:" + id, file.toLatin1());
    const QString page = folder + QStringLiteral("/mail.html");
    EXPECT_TRUE(WriteFile(page, html));
    return QUrl::fromLocalFile(page);
}

bool IsSendStatus(QWidget* window)
{
    return dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(window)) != nullptr;
}

bool IsBoxSaying(QWidget* window, const QString& text)
{
    auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(window));
    return box && box->m_text.startsWith(text);
}

// The window manager raises the window, once it manages it, and gives it the focus.
bool ActivateOnX(QWidget* window)
{
    QString id;
    const bool managed = WaitInEventLoop(
        [&]
        {
            for (const WindowManager::Window& shown :
                 WindowManager::WindowsOf(QCoreApplication::applicationPid()))
            {
                if (shown.title == window->windowTitle())
                    id = shown.id;
            }
            return !id.isEmpty();
        });
    return managed && WindowManager::Activate(id) &&
           WaitInEventLoop([&] { return window->isActiveWindow(); });
}

// The X mouse clicks the middle of the widget.
bool ClickOnX(QWidget* widget)
{
    return widget && WindowManager::Click(widget, widget->rect().center());
}

// The X mouse clicks the shown button of the window with the caption.
bool ClickButtonOnX(QWidget* window, const QString& caption)
{
    return ClickOnX(ButtonCaptioned(window, caption));
}

// The X mouse clicks into the field, then the X keyboard types the text over what it held.
void TypeOverOnX(QWidget* field, const QString& text)
{
    ASSERT_TRUE(ClickOnX(field));
    ASSERT_TRUE(Eventually([&] { return field->hasFocus(); }, "the field's focus"));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(WindowManager::Type(text));
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_TRUE(Eventually([&] { return edit && edit->text() == text; }, "the typed text"));
}

// The Create dialog's Web Page tab by the X mouse, the address typed and loaded, the name typed,
// then Create.
void CreateFromThePageOnX(CDlgNewsletterCreate& dialog, const QString& address, const QString& name)
{
    ASSERT_TRUE(ActivateOnX(dialog.GetSafeHwnd()));
    const CKVTabButtonList& tabs = dialog.GetTabStrip();
    for (int i = 0; i < tabs.GetTabCount(); ++i)
    {
        if (tabs.GetTab(i)->commandId == CDlgNewsletterCreate::WebPageCommand)
            ASSERT_TRUE(WindowManager::Click(tabs.GetSafeHwnd(), tabs.GetTab(i)->rect.ToQRect().center()));
    }
    ASSERT_TRUE(Eventually([&] { return dialog.m_webPageMode; }, "the web page tab"));
    TypeOverOnX(dialog.GetDlgItem(IDC_ADDRESS)->GetSafeHwnd(), address);
    ASSERT_TRUE(ClickOnX(dialog.GetDlgItem(IDC_LOAD)->GetSafeHwnd()));
    ASSERT_TRUE(Eventually([&] { return dialog.m_webAddress == address; }, "the page loaded"));
    TypeOverOnX(dialog.GetDlgItem(IDC_NEWSLETTER_CREATE_NAME)->GetSafeHwnd(), name);
    CWnd* create = dialog.GetDlgItem(IDOK);
    ASSERT_TRUE(Eventually([&] { return create->IsWindowEnabled(); }, "Create enabled"));
    ASSERT_TRUE(ClickOnX(create->GetSafeHwnd()));
}

// Opens the menu of the main window's bar with Alt and its letter on the X keyboard, then
// chooses the item by its letter.
void ChooseByKeys(const QString& menu, const QString& item)
{
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+") + menu));
    ASSERT_TRUE(Eventually(
        []
        {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return popup && popup->isVisible();
        },
        "the menu"));
    ASSERT_TRUE(WindowManager::Key(item));
}

void SaveLookPicture(const QImage& picture, const char* name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    picture.save(QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(name));
}

// The colour of the middle of the box in the picture.
QRgb MiddleColour(const QImage& picture, const QRectF& box)
{
    return picture.pixel(box.center().toPoint());
}

// Waits until the status dialog has finished the send. A message box that stops the send first is
// closed, and its text is the answer; empty when the send went through.
QString AwaitTheEndOfTheSend(QWidget* window)
{
    QPointer<QWidget> shown = window;
    auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(window));
    QString stopped;
    EXPECT_TRUE(Eventually(
        [&]
        {
            auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(QApplication::activeModalWidget()));
            if (box && stopped.isEmpty() && box->GetSafeHwnd()->isVisible())
            {
                stopped = box->m_text;
                box->EndDialog(IDOK);
            }
            return !stopped.isEmpty() || !shown || !shown->isVisible() ||
                   status->GetCurrentLine() == QLatin1String("Finished...");
        },
        "the end of the send"));
    return stopped;
}

const QString TestSendQuestion = QStringLiteral("Do you wish to test send the newsletter to");

class ImportedLook : public InstalledLibraryProgram
{
protected:
    void SetUp() override
    {
        InstalledLibraryProgram::SetUp();
        ASSERT_TRUE(m_relay.IsRunning());
        CKVSmtpServer::SetTakePauseForTesting(1);
        ndb::CNdbUser reader;
        reader.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("reader@look.test")));
        ASSERT_TRUE(TestRecipient::Save(reader));
    }
    void TearDown() override
    {
        InstalledLibraryProgram::TearDown();
        CKVSmtpServer::SetTakePauseForTesting(500);
    }

    ndb::CNdbNewsletter* Open() { return m_app->GetContext()->GetCurrentNewsletter(); }

    bool IsOpen(const char* name)
    {
        return Open() && Open()->GetString(ndb::NewsletterName) == QLatin1String(name);
    }

    // The page as the program's local server gives it to the program's browser.
    QUrl ViewAddress()
    {
        return QUrl(m_app->GetContext()->MakeServerUrl(Open()->GetString(ndb::NewsletterFileName)));
    }

    // The open newsletter goes through the relay, from an address of the sender's.
    void SendThroughTheRelay()
    {
        const auto lock = m_app->GetContext()->WriteDocument();
        SendTest::SetSender(*Open(), ndb::SenderFromAddress,
                            ndb::CNdbFieldValue(QStringLiteral("news@look.test")));
        SendTest::UseRelay(*Open(), m_relay.Port());
    }

    // The message the relay received after the ones it held before.
    QByteArray NewMessage(const QByteArrayList& before)
    {
        QByteArray received;
        EXPECT_TRUE(Eventually(
            [&]
            {
                for (const QByteArray& message : m_relay.Messages())
                {
                    if (!before.contains(message))
                        received = message;
                }
                return !received.isEmpty();
            },
            "the relay's message"));
        return received;
    }

    // The letter imported as File > Create Newsletter takes a web page; the letter before is
    // closed first, with the question whether to save it.
    void Import(CMainWnd& window, const LetterSites& site, const SiteLetter& letter)
    {
        ShellHooks::Get().chooseNewsletterStart =
            [&](CWnd*, CConceptTemplateFolder&, bool, NewsletterStart& start)
        {
            start.webPageMode = true;
            start.webAddress = site.PageAddress(letter);
            start.projectName = QLatin1String(letter.name);
            start.location = Path(QStringLiteral("documents/"));
            return true;
        };
        ModalScript saved;
        saved.EveryBox("No").Start();
        window.SendMessage(WM_COMMAND, ID_FILE_CREATE_NEWSLETTER);
        for (const QString& text : saved.boxTexts)
            EXPECT_TRUE(text.startsWith(QStringLiteral("Do you want to save"))) << text.toStdString();
    }

    // The open newsletter test-sent through the relay by Tools > Test Send...: the message the
    // relay received, or nothing with the text of the message box that stopped the send.
    QByteArray TestSend(CMainWnd& window, QString& stopped)
    {
        SendThroughTheRelay();
        const QByteArrayList before = m_relay.Messages();
        ModalScript script;
        script
            .Then([](QWidget* w) { return IsBoxSaying(w, TestSendQuestion); },
                  [](QWidget* w) { DialogTest::ClickButton(w, QStringLiteral("Yes")); })
            .Then(IsSendDialog, [](QWidget* w) { DialogTest::ClickButton(w, QStringLiteral("Send")); })
            .Then([](QWidget* w) { return IsSendStatus(w) || IsMessageBox(w); },
                  [&stopped](QWidget* w)
                  {
                      if (IsMessageBox(w))
                      {
                          // The send stopped before it began; the status dialog goes with the box.
                          stopped = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w))->m_text;
                          DialogTest::ClickButton(w, QStringLiteral("OK"));
                          return;
                      }
                      QPointer<QWidget> status = w;
                      stopped = AwaitTheEndOfTheSend(w);
                      if (status && status->isVisible())
                          DialogTest::ClickButton(w, QStringLiteral("Close"));
                  });
        script.Start();
        EXPECT_TRUE(ChooseMenuItem(window, {QStringLiteral("&Tools"), QStringLiteral("&Test Send...")}));
        EXPECT_TRUE(Eventually([&] { return script.Finished() && !QApplication::activeModalWidget(); },
                               "the test send's dialogs"));
        return stopped.isEmpty() ? NewMessage(before) : QByteArray();
    }

    // How many of the pictures the page named the newsletter holds, byte for byte.
    int Stored(const LetterSites& site, const std::vector<DrawnPicture>& named)
    {
        QSet<QByteArray> files;
        for (const auto& resource : Open()->Layout().Resources())
            files.insert(resource->GetPayload());
        return int(std::count_if(named.begin(), named.end(),
                                 [&](const DrawnPicture& picture)
                                 { return files.contains(site.FileOf(picture.address)); }));
    }

    AiosmtpdServer m_relay;
};

// The row of the table for a letter.
struct LookRow
{
    QString letter;
    int pictures;
    int inView;
    int inMail;
    int stored;
    int inMailOnAPhone;
};

QString Table(const std::vector<LookRow>& rows)
{
    QString table = QStringLiteral("letter | pictures in place in the program's view | in the sent mail | "
                                   "pictures stored of those the page names | in the sent mail at 375 px\n");
    for (const LookRow& row : rows)
        table += QStringLiteral("%1 | %2 of %5 | %3 of %5 | %4 of %5 | %6 of %5\n")
                     .arg(row.letter)
                     .arg(row.inView)
                     .arg(row.inMail)
                     .arg(row.stored)
                     .arg(row.pictures)
                     .arg(row.inMailOnAPhone);
    return table;
}
} // namespace

// Each letter imported as File > Create Newsletter takes a web page, then shown by the program's
// local server and test-sent through a relay: the view page and the received mail draw every
// picture where the original draws it, and the newsletter holds every picture the page names.
// One site and each window of a width serve every letter in turn.
TEST_F(ImportedLook, EveryPictureStandsInTheViewAndTheSentMailWhereTheOriginalHasIt)
{
    CMainWnd& window = StartProgram();
    std::vector<LookRow> rows;
    CLocalServerKeyInterceptor key;
    RenderedPage desktop(PageWidth);
    RenderedPage phone(PhoneWidth);
    RenderedPage view(PageWidth, &key);
    const LetterSites site(Letters);
    for (const SiteLetter& letter : Letters)
    {
        SCOPED_TRACE(letter.name);
        ASSERT_TRUE(desktop.LoadFromSite(QUrl(site.PageAddress(letter))));
        const std::vector<DrawnPicture> named = Drawn(desktop);
        const std::vector<DrawnPicture> pictures = Shown(named);
        ASSERT_EQ(pictures.size(), named.size()) << "every picture of the site came";
        ASSERT_TRUE(phone.LoadFromSite(QUrl(site.PageAddress(letter))));
        const std::vector<DrawnPicture> picturesOnAPhone = Shown(Drawn(phone));

        Import(window, site, letter);
        ASSERT_TRUE(IsOpen(letter.name));
        LookRow row{QLatin1String(letter.name), int(pictures.size()), 0, 0, Stored(site, pictures), 0};

        QStringList viewFaults;
        EXPECT_TRUE(view.Load(ViewAddress()));
        row.inView = InPlace(pictures, Drawn(view), viewFaults);

        QString stopped;
        const QByteArray message = TestSend(window, stopped);
        QStringList mailFaults;
        if (stopped.isEmpty())
        {
            QTemporaryDir mailFolder;
            const QUrl mailPage = MailPage(message, mailFolder.path());
            EXPECT_TRUE(desktop.Load(mailPage));
            row.inMail = InPlace(pictures, Drawn(desktop), mailFaults);
            // On a phone the mail stacks its columns as the original does.
            EXPECT_TRUE(phone.Load(mailPage));
            QStringList phoneFaults;
            row.inMailOnAPhone = InPlace(picturesOnAPhone, Drawn(phone), phoneFaults);
            EXPECT_EQ(row.inMailOnAPhone, row.pictures)
                << "the sent mail at 375 px: " << phoneFaults.join(QStringLiteral("; ")).toStdString();
        }
        else
            mailFaults << QStringLiteral("the send stopped: ") + stopped;

        EXPECT_EQ(row.inView, row.pictures)
            << "the program's view: " << viewFaults.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(row.inMail, row.pictures)
            << "the sent mail: " << mailFaults.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(row.stored, row.pictures) << "pictures stored";
        rows.push_back(row);
        std::cout << Table({row}).section(u'\n', 1).toStdString();
    }
    const QString table = Table(rows);
    std::cout << table.toStdString();
    RecordProperty("look", table.toStdString());
}

// A two-column e-mail as MJML writes it, imported by the Create dialog and test-sent by the X
// mouse and keyboard: the mail as a reader's browser draws it at 800 pixels stands in two
// columns, each picture where the original has it, in its own colour.
TEST_F(ImportedLook, TwoColumnMailImportedAndTestSentOnXStandsInTwoColumns)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "uses the X mouse and keyboard under a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    const LetterSites site({&Market, 1});
    std::vector<DrawnPicture> pictures;
    {
        RenderedPage original(PageWidth);
        ASSERT_TRUE(original.LoadFromSite(QUrl(site.PageAddress(Market))));
        pictures = Drawn(original);
    }
    ASSERT_EQ(pictures.size(), Market.pictures.size());
    // The columns' pictures stand side by side in the original.
    const DrawnPicture& left = pictures[2];
    const DrawnPicture& right = pictures[3];
    ASSERT_NEAR(left.box.top(), right.box.top(), Tolerance);
    ASSERT_LT(left.box.right(), right.box.left());

    CMainWnd& window = StartProgram();
    window.MoveWindow(0, 0, 1200, 900);
    ASSERT_TRUE(ActivateOnX(window.GetSafeHwnd()));

    // The windows are answered by the X mouse and keyboard as they come.
    const auto dialog = WhenModal<CDlgNewsletterCreate>(
        [&](CDlgNewsletterCreate& shown)
        { CreateFromThePageOnX(shown, site.PageAddress(Market), QLatin1String(Market.name)); });
    QString note;
    const auto noteBox = WhenModal<CDlgMessageBox>(
        [&](CDlgMessageBox& box)
        {
            note = box.m_text;
            EXPECT_TRUE(ClickButtonOnX(box.GetSafeHwnd(), QStringLiteral("OK")));
        });
    ChooseByKeys(QStringLiteral("f"), QStringLiteral("c"));
    ASSERT_TRUE(Eventually([&] { return IsOpen(Market.name) && !QApplication::activeModalWidget(); },
                           "the newsletter"));
    EXPECT_TRUE(note.startsWith(QStringLiteral("Note!"))) << note.toStdString();
    CIEBrowser& browser = window.GetNewsletterView().GetLayout().GetBrowser();
    ASSERT_TRUE(ShownPageText(window).contains(QStringLiteral("Find the stalls")));
    QImage programView;
    const testing::AssertionResult viewPainted = GrabPainted(
        *qobject_cast<QWebEngineView*>(browser.GetSafeHwnd()), *window.GetSafeHwnd(), programView);
    SaveLookPicture(programView, "ImportedLook-program-view.png");
    ASSERT_TRUE(viewPainted);

    SendThroughTheRelay();
    const QByteArrayList before = m_relay.Messages();
    bool ended = false;
    QString stopped;
    const auto question = WhenModal<CDlgMessageBox>(
        [](CDlgMessageBox& box)
        {
            EXPECT_TRUE(box.m_text.startsWith(TestSendQuestion)) << box.m_text.toStdString();
            EXPECT_TRUE(ClickButtonOnX(box.GetSafeHwnd(), QStringLiteral("Yes")));
        });
    // Once the Send dialog shows, a message box stops the send: its text is kept and it is closed.
    bool sending = false;
    QTimer stops;
    QObject::connect(&stops, &QTimer::timeout,
                     [&]
                     {
                         auto* box = dynamic_cast<CDlgMessageBox*>(
                             CWnd::FromHandle(QApplication::activeModalWidget()));
                         if (!sending || !box || !box->GetSafeHwnd()->isVisible() || !stopped.isEmpty())
                             return;
                         stopped = box->m_text;
                         box->EndDialog(IDOK);
                         ended = true;
                     });
    stops.start(50);
    const auto sendDialog = WhenModal<CDlgSend>(
        [&](CDlgSend& shown)
        {
            sending = true;
            EXPECT_TRUE(ClickButtonOnX(shown.GetSafeHwnd(), QStringLiteral("Send")));
        });
    const auto statusDialog = WhenModal<CDlgSendStatus>(
        [&](CDlgSendStatus& shown)
        {
            if (ended)
                return; // a message box stopped the send before it began
            QPointer<QWidget> status = shown.GetSafeHwnd();
            stopped = AwaitTheEndOfTheSend(status);
            if (status && status->isVisible())
                EXPECT_TRUE(ClickButtonOnX(status, QStringLiteral("Close")));
            ended = true;
        });
    ChooseByKeys(QStringLiteral("t"), QStringLiteral("t"));
    ASSERT_TRUE(
        Eventually([&] { return ended && !QApplication::activeModalWidget(); }, "the test send's dialogs"));
    ASSERT_TRUE(stopped.isEmpty()) << "the send stopped: " << stopped.toStdString();
    const QByteArray message = NewMessage(before);

    QTemporaryDir mailFolder;
    RenderedPage mail(PageWidth);
    ASSERT_TRUE(mail.Load(MailPage(message, mailFolder.path())));
    QImage sent;
    const testing::AssertionResult mailPainted = GrabPainted(mail.View(), mail.View(), sent);
    SaveLookPicture(sent, "ImportedLook-sent-mail.png");
    ASSERT_TRUE(mailPainted);

    QStringList faults;
    EXPECT_EQ(InPlace(pictures, Drawn(mail), faults), int(pictures.size()))
        << faults.join(QStringLiteral("; ")).toStdString();
    for (const DrawnPicture* column : {&left, &right})
    {
        const QColor expected = ColourOf(std::size_t(column - pictures.data()));
        EXPECT_TRUE(ColoursNear(MiddleColour(sent, column->box), expected.rgb(), 12))
            << "the sent mail shows " << QColor(MiddleColour(sent, column->box)).name().toStdString()
            << " at " << BoxText(column->box).toStdString() << " where the original shows "
            << expected.name().toStdString();
    }
}

// The phone's hero picture of a responsive e-mail, named only in a rule of its sheet for narrow
// windows, is taken in with the page as File > Create Newsletter takes a web page. The test send
// through the relay goes through and carries it as a part that the mail's head names by its
// content id: a reader's browser draws it in the mail at 375 px where the original draws it, and
// the desktop's picture at 800 px.
TEST_F(ImportedLook, APhoneRulesHeroPictureIsStoredSentByContentIdAndShownOnAPhone)
{
    CMainWnd& window = StartProgram();
    const LetterSites site({&HeroSwap, 1});
    RenderedPage desktop(PageWidth);
    RenderedPage phone(PhoneWidth);
    ASSERT_TRUE(desktop.LoadFromSite(QUrl(site.PageAddress(HeroSwap))));
    const std::vector<DrawnPicture> onDesktop = Shown(Drawn(desktop));
    ASSERT_TRUE(phone.LoadFromSite(QUrl(site.PageAddress(HeroSwap))));
    const std::vector<DrawnPicture> onAPhone = Shown(Drawn(phone));
    // Each window draws the one hero of its size.
    ASSERT_EQ(onDesktop.size(), 1u);
    ASSERT_EQ(onDesktop[0].natural, QSize(600, 240));
    ASSERT_EQ(onAPhone.size(), 1u);
    ASSERT_EQ(onAPhone[0].natural, QSize(375, 200));
    const QByteArray phonePicture = site.FileOf(onAPhone[0].address);

    Import(window, site, HeroSwap);
    ASSERT_TRUE(IsOpen(HeroSwap.name));
    const auto& resources = Open()->Layout().Resources();
    EXPECT_TRUE(std::any_of(resources.begin(), resources.end(),
                            [&](const auto& resource) { return resource->GetPayload() == phonePicture; }))
        << "the phone's picture is one of the newsletter's";

    QString stopped;
    const QByteArray message = TestSend(window, stopped);
    ASSERT_TRUE(stopped.isEmpty()) << "the send stopped: " << stopped.toStdString();
    QString contentId;
    QString html;
    for (const QJsonValue& value : ParseStoredMail(message)[QStringLiteral("parts")].toArray())
    {
        const QJsonObject part = value.toObject();
        const QByteArray bytes =
            QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1());
        if (part[QStringLiteral("type")].toString() == QLatin1String("text/html"))
            html = QString::fromLatin1(bytes);
        else if (bytes == phonePicture)
            contentId = part[QStringLiteral("content_id")].toString().remove(u'<').remove(u'>');
    }
    ASSERT_FALSE(contentId.isEmpty()) << "the phone's picture is a part of the message";
    const QString head = html.section(QStringLiteral("</head>"), 0, 0);
    EXPECT_TRUE(head.contains(QStringLiteral("url(cid:") + contentId + u')')) << head.toStdString();

    QTemporaryDir mailFolder;
    const QUrl mailPage = MailPage(message, mailFolder.path());
    QStringList faults;
    ASSERT_TRUE(phone.Load(mailPage));
    const std::vector<DrawnPicture> mailOnAPhone = Shown(Drawn(phone));
    EXPECT_EQ(mailOnAPhone.size(), 1u);
    EXPECT_EQ(InPlace(onAPhone, mailOnAPhone, faults), 1) << faults.join(u';').toStdString();
    QImage shown;
    const testing::AssertionResult painted = GrabPainted(phone.View(), phone.View(), shown);
    SaveLookPicture(shown, "ImportedLook-phone-hero.png");
    EXPECT_TRUE(painted);
    ASSERT_TRUE(desktop.Load(mailPage));
    const std::vector<DrawnPicture> mailOnDesktop = Shown(Drawn(desktop));
    EXPECT_EQ(mailOnDesktop.size(), 1u);
    EXPECT_EQ(InPlace(onDesktop, mailOnDesktop, faults), 1) << faults.join(u';').toStdString();
}
