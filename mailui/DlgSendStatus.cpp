#include "mailui/DlgSendStatus.h"

#include "base/AppSettings.h"
#include "base/FileHelpers.h"
#include "base/INetFile.h"
#include "base/TextHelpers.h"
#include "controls/ReasonText.h"
#include "mail/FailureReason.h"
#include "mail/MailDomains.h"
#include "mail/MailError.h"
#include "mail/SendPlan.h"
#include "mailui/SendContext.h"
#include "mailui/SendCounterRow.h"
#include "mailui/SendPage.h"
#include "mailui/SendRecordText.h"
#include "mailui/SendStatusAccessible.h"
#include "ndb/NdbBase.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "ndb/OutsidePictureFetcher.h"
#include "platform/core/AppStrings.h"
#include "platform/net/FtpFailure.h"
#include "platform/net/LocalServer.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WndAccessible.h"
#include "res/dialogs/SendStatus.h"
#include "services/FileSync.h"
#include "services/QorxInstaller.h"
#include "webserver/MailBody.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/PageSources.h"
#include "x2/LinkScheme.h"
#include "x2/PageAddresses.h"
#include "x2/ServerCodeGate.h"
#include "x2/SharedPicturePaths.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <thread>

namespace
{
enum SendStatusTexts
{
    FinishedText = 12100,
    CloseText = 12101,
    PausedText = 12102,
    AbortedText = 12103,
    NoRecipientsText = 12104,
    UploadFailedText = 12105,
    SendFailedText = 12106,
    StatusText = 12107,
    ProcessedLabel = 12108,
    SentLabel = 12109,
    FailedLabel = 12110,
    UploadingText = 12111,
    DeferredLabel = 12112,
    StoppingText = 12113,
    LoginRefusedText = 12114,
    UploadStepText = 12115,
    TrackerStep = 12116,
    PageStep = 12117,
    NameStep = 12118,
    FtpStep = 12119,
    RenderedImageStep = 12120,
    UploadReasonText = 12121,
    ImageNotFetchedText = 12130,
    RelayFailedText = 12131,
    ConfirmStopText = 12132,
    CloseOfferedText = 12133,
    RetryUnknownText = 12134,
    ReasonLineText = 12135,
    PictureNoAnswerText = 12160,
    PictureStatusText = 12161,
    NotAPictureText = 12162,
    PictureOtherSchemeText = 12163,
    PictureOwnServerText = 12164,
    PictureUntrustedText = 12165,
    FetchingPicturesText = 12166,
    PictureCountText = 12167,
    FileLeftOutText = 12168,
    FileNotPublishedText = 12196,
    ServerWithReasonText = 12434,
    LayoutUnreadableText = 12435,
    UnknownLeftText = 12140,
    ConnectingLine = 12141,
    GreetingWaitLine = 12142,
    AnswerWaitLine = 12143,
    MinutesText = 12144,
    SecondsText = 12145,
    JournalRefusedText = 12146,
    ForeignJournalText = 12147,
    JournalFailedText = 12148,
    FileNotMarkedText = 12149,
    SpokenProgressText = 12122,
    SpokenFinishedText = 12123,
    SpokenUploadText = 12124,
    UnknownLabel = 12150,
    UnansweredEndsText = 12151,
    OneUnansweredEndText = 12194,
    UnansweredInDoubtText = 12152,
    RetryQuestionText = 12153,
    SetAsideText = 12175,
    OneSetAsideText = 12195,
    InARowText = 12176,
    UnansweredShareText = 12177,
    OnTrialText = 12178,
    MailedFromCopyText = 12180,
    MailedBeforeText = 12181,
    OneMailedFromCopyText = 12192,
    OneMailedBeforeText = 12193,
    ReadingRecordText = 12125,
    WritingLogText = 12126,
    // The Send command's words when its list was sent to already.
    SentToAllText = 14805,
    SentToRecipientText = 14806,
    RegisteringText = 40304,
    FailedStepText = 40305,
};

enum SenderFields
{
    FtpServer = 420,
    FtpUser = 421,
    FtpPassword = 422,
    FtpRoot = 423,
    FtpPort = 424,
    UnsubscribeAddress = 820,
};

// Why the mail keeps a picture's web address, in the person's words.
QString PictureNote(const QString& address, const ndb::OutsideAnswer& picture)
{
    using Refusal = ndb::OutsideAnswer::Refusal;
    switch (picture.refusal)
    {
    case Refusal::ErrorStatus:
        return LoadAppString(PictureStatusText).arg(address).arg(picture.status);
    case Refusal::NotAPicture:
        return LoadAppString(NotAPictureText).arg(address);
    case Refusal::OtherScheme:
        return LoadAppString(PictureOtherSchemeText).arg(address, picture.target);
    case Refusal::OwnServer:
        return LoadAppString(PictureOwnServerText).arg(address);
    case Refusal::Untrusted:
        return LoadAppString(PictureUntrustedText).arg(address);
    default:
        return LoadAppString(PictureNoAnswerText).arg(address);
    }
}

const QString ChannelGroupId = QStringLiteral("{59D59837-C877-4968-A6AB-83ADB4D5A1E5}");
const QString ChannelGroupName = QStringLiteral("Kelvora");
constexpr int AbortButtonId = IDCANCEL;
// The engine reports twice per recipient; the panel reads its progress at most ten times a
// second, which a person cannot tell from every report and which keeps a large fast job from
// spending the UI thread on counting and painting.
constexpr UINT_PTR ProgressTimerId = 1;
constexpr UINT ProgressIntervalMs = 100;
// After Abort the window waits this long for the deliveries under way to end before it offers
// Close: a server may keep a message for minutes before it answers.
constexpr UINT_PTR CloseOfferTimerId = 2;
constexpr UINT CloseOfferDelayMs = 3000;
constexpr UINT_PTR UploadTimerId = 3;
constexpr UINT_PTR PictureTimerId = 5;
// While the record of the issue is read, the window looks this often whether the reading is done:
// Abort during the reading closes the window within a tenth of a second.
constexpr UINT_PTR PlanTimerId = 6;
constexpr UINT PlanPollMs = 10;
// While the job runs the panel looks every second for a server that keeps a delivery waiting,
// which sends no report while it does.
constexpr UINT_PTR WaitTimerId = 4;
constexpr UINT WaitIntervalMs = 1000;
// A delivery waiting this long at one step is what the panel shows instead of the last address.
constexpr auto ShownWait = std::chrono::seconds(3);
// When the window goes without its Close, the messages that went over in full have this long in
// all for their answers before the log is written.
constexpr auto HandOverAnswerWait = std::chrono::seconds(4);

// "2 min 10 s", "40 s".
QString WaitedText(std::chrono::steady_clock::duration waited)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
    if (seconds < 60)
        return LoadAppString(SecondsText).arg(seconds);
    return LoadAppString(MinutesText).arg(seconds / 60).arg(seconds % 60);
}

// The web-view directory below the FTP root; with a subfolder, it is made with its levels.
QString WebViewDirectory(const ndb::CNdbSender& sender, QStringList& folders)
{
    QString directory = sender.GetString(FtpRoot);
    const QString subfolder = sender.GetString(ndb::SenderWebViewFolder).trimmed();
    if (subfolder.isEmpty())
        return directory;
    if (!directory.isEmpty() && !directory.endsWith(u'/'))
        directory += u'/';
    directory += subfolder.startsWith(u'/') ? subfolder.mid(1) : subfolder;
    if (directory.endsWith(u'/'))
        directory.chop(1);
    if (!directory.isEmpty())
        folders << directory;
    return directory;
}

// A path below the web-view directory; below the login folder when the directory is empty.
QString JoinRemote(const QString& directory, const QString& path)
{
    return directory.isEmpty() ? path : directory + u'/' + path;
}

// The folders an upload makes, each once: a folder already made, or lying above one made,
// needs nothing more.
class CFolderList
{
public:
    explicit CFolderList(QStringList& folders) : m_folders(folders) {}
    void Add(const QString& folder)
    {
        if (folder.isEmpty())
            return;
        for (const QString& made : std::as_const(m_folders))
            if (made == folder || made.startsWith(folder + u'/'))
                return;
        m_folders << folder;
    }

private:
    QStringList& m_folders;
};

// Whether a published file's own name is one the site serves as it is: a name a server runs, or
// reads as its settings, or a page's code could sit in, stays behind.
bool IsPublishableName(const QString& name)
{
    return CDlgSendStatus::IsSafeRemoteName(name) && !ndb::IsServerFileName(name) &&
           CServerCodeGate::FindServerCode(name) < 0;
}

QString LeftOutNote(const QString& path)
{
    return LoadAppString(FileLeftOutText).arg(path);
}

// Only an exchanger on trial is set aside at its first end left unanswered.
bool IsOnTrial(const CKVSmtpServer::UnansweredServer& server)
{
    return server.InARow() && server.unanswered == 1;
}

// How a server left the ends of messages unanswered: so many times in a row, or so many of its last.
QString UnansweredBoundText(const CKVSmtpServer::UnansweredServer& server)
{
    if (IsOnTrial(server))
        return LoadAppString(OnTrialText);
    if (server.InARow())
        return LoadAppString(InARowText).arg(server.unanswered);
    return LoadAppString(UnansweredShareText).arg(server.unanswered).arg(server.ends);
}

// What the server that left the ends of messages unanswered did, in the words for the recipients
// of those messages, or for the one recipient of the one message given on trial.
QString UnansweredServerText(UINT many, UINT one, const CKVSmtpServer::UnansweredServer& server)
{
    return LoadAppString(IsOnTrial(server) ? one : many).arg(server.server, UnansweredBoundText(server));
}

// Whether one of the page's addresses names the file by its path or its name.
bool NamesResource(const QStringList& addresses, const QString& path, const QString& name)
{
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const QString& address)
                       { return AddressNamesFile(address, path) || AddressNamesFile(address, name); });
}

void ReplaceRenderedImages(QString& page, const CDlgSendStatus::RenderedImageMap& images)
{
    for (const auto& [reference, fileName] : images)
        page.replace(reference, QStringLiteral("img/") + fileName);
}

// The one match of an address: the last "img/" after which a name, ".", an extension,
// "?pid=" and a pipeline id follow, the name reaching to the last possible "." and the extension
// to the last "?pid=".
bool MatchRenderedImage(const QString& value, QString& name, QString& extension, QString& pipeline)
{
    static const QString Pid = QStringLiteral("?pid=");
    const qsizetype pid = value.lastIndexOf(Pid);
    if (pid < 0 || pid + Pid.size() >= value.size())
        return false;
    const qsizetype dot = pid >= 2 ? value.lastIndexOf(u'.', pid - 2) : -1;
    if (dot < 0)
        return false;
    // The name needs at least one character between "img/" and the dot.
    const qsizetype img = dot >= 5 ? value.lastIndexOf(QLatin1String("img/"), dot - 5) : -1;
    if (img < 0)
        return false;
    name = value.mid(img + 4, dot - img - 4);
    extension = value.mid(dot + 1, pid - dot - 1);
    pipeline = value.mid(pid + Pid.size());
    return true;
}
} // namespace

const MessageMap* CDlgSendStatus::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_SENDPROGRESS, &CDlgSendStatus::OnSendProgress),
        OnMessage(WM_SENDPAUSE, &CDlgSendStatus::OnSendPause),
        OnCommand(IDC_SEND_NOW, &CDlgSendStatus::OnSendNow),
        OnMessage(WM_PAINT, &CDlgSendStatus::OnPaint),
        OnMessage(WM_TIMER, &CDlgSendStatus::OnTimer),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgSendStatus::CDlgSendStatus(ISendContext* context, const std::vector<ndb::CNdbUser*>* list, bool testSend,
                               CWnd* parent)
    : CDialog(IDD_SEND_STATUS, parent), m_context(context), m_testSend(testSend)
{
    if (ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter())
    {
        // A million recipients take a while to gather: without a list they are gathered beside
        // the window, as the record is read.
        m_listHandedOver = list != nullptr;
        if (list)
            m_list = *list;
        m_run =
            std::make_unique<CSendRun>(*newsletter, testSend, [context] { return context->WriteDocument(); });
        m_run->LockIssue();
    }
    m_background.LoadFromResource(BackgroundImageId);
    m_bar.LoadFromResource(BarImageId);
}

CDlgSendStatus::~CDlgSendStatus()
{
    // The workers keep the engine alive and end on their own; an upload stops before its next
    // file.
    if (m_uploadAbort)
        *m_uploadAbort = true;
    if (m_pictureAbort)
        *m_pictureAbort = true;
    *m_planStop = true;
    if (m_beside.valid())
        m_beside.wait();
    m_engine->DetachObserver();
    StopAndWriteLog();
    m_engine->Stop(0);
    CSendRun::EndBeside(std::move(m_run));
}

bool CDlgSendStatus::TellIssueLocked()
{
    if (!m_run)
        return true;
    // A send that holds the issue may end while the person reads; one that hangs leaves them a
    // way on: its window closed or its program ended, the next look finds the lock free.
    for (;;)
    {
        const ndb::CNdbIssueLock& issueLock = m_run->IssueLock();
        switch (m_run->IssueLockOutcome())
        {
        case ndb::CNdbIssueLock::Outcome::Taken:
            return true;
        case ndb::CNdbIssueLock::Outcome::Busy:
            if (AfxMessageBox(
                    SendRecordText::Busy(issueLock.Holder(), issueLock.Path(), issueLock.HolderLastSeen()),
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return false;
            m_run->LockIssue();
            continue;
        case ndb::CNdbIssueLock::Outcome::Failed:
        {
            // The lock lies beside the record: whatever stands at the lock's own place is named as
            // what it is; a folder that refused is the record's.
            const QString lock = issueLock.Path();
            AfxMessageBox(
                OwnFileKindAt(lock) != FileKind::Missing
                    ? SendRecordText::LockRefused(lock, issueLock.Error())
                    : SendRecordText::Refused(
                          ndb::CNdbSendRecord::PathFor(GetCurrentNewsletter()->GetString(ndb::NewsletterId)),
                          issueLock.Error()),
                MB_ICONERROR);
            return false;
        }
        }
        return false;
    }
}

void CDlgSendStatus::StopAndWriteLog()
{
    // Gone without its Close (the program was told to end, or its owner went): the job stops as
    // Abort stops it, and the log is written for the save that follows.
    if (m_beside.valid())
        m_beside.wait();
    WaitForMark();
    if (!m_jobStarted || !m_run || m_run->IsLogWritten())
        return;
    m_engine->Stop(0);
    const auto deadline = std::chrono::steady_clock::now() + HandOverAnswerWait;
    while (!m_engine->GetAddressesHandedOver().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteSendLog();
}

ndb::CNdbNewsletter* CDlgSendStatus::GetCurrentNewsletter() const
{
    return m_context ? m_context->GetCurrentNewsletter() : nullptr;
}

bool CDlgSendStatus::AskAboutThoseMailedElsewhere()
{
    const CSendPlan::MailedElsewhere& elsewhere = m_plan.Elsewhere();
    if (elsewhere.count == 0)
        return false;
    const QString when = QLocale().toString(elsewhere.mailing.When(), QLocale::ShortFormat);
    const bool one = elsewhere.count == 1;
    if (elsewhere.fromThisFile)
        AfxMessageBox(one ? LoadAppString(OneMailedBeforeText).arg(when)
                          : LoadAppString(MailedBeforeText).arg(elsewhere.count).arg(when),
                      MB_ICONINFORMATION);
    else if (AfxMessageBox(one ? LoadAppString(OneMailedFromCopyText).arg(elsewhere.mailing.file, when)
                               : LoadAppString(MailedFromCopyText)
                                     .arg(elsewhere.count)
                                     .arg(elsewhere.mailing.file, when),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
    {
        // A new issue: everyone is mailed again, those included, under the new issue's lock.
        m_run->StartNewIssue(m_plan);
        return false;
    }
    return true;
}

bool CDlgSendStatus::OnInitDialog()
{
    CDialog::OnInitDialog();
    WndAccessible::SetDescription(*this, &CSendStatusAccessible::Create);
    m_speaker = std::make_unique<CPartsSpeaker>(GetSafeHwnd());
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    MoveWindow(window.left, window.top, m_background.GetWidth() + window.Width() - client.Width(),
               m_background.GetHeight() + window.Height() - client.Height());
    CenterWindow();
    if (CWnd* abort = GetDlgItem(AbortButtonId))
    {
        CRect button;
        abort->GetWindowRect(&button);
        abort->MoveWindow(m_background.GetWidth() - 12 - button.Width(),
                          m_background.GetHeight() - 13 - button.Height(), button.Width(), button.Height());
        abort->ShowWindow(SW_HIDE);
    }
    PostMessage(WM_COMMAND, IDC_SEND_NOW, 0);
    return true;
}

void CDlgSendStatus::ComposeUnsubscribeAddress()
{
    const ndb::CNdbSender& sender = GetCurrentNewsletter()->Sender();
    QString site = sender.GetString(ndb::SenderSiteAddress).replace(u'\\', u'/');
    if (!site.endsWith(u'/'))
        site += u'/';
    m_unsubscribeAddress = sender.GetString(UnsubscribeAddress);
    if (m_unsubscribeAddress.isEmpty())
        m_unsubscribeAddress = site + (sender.GetString(ndb::SenderSiteType) == QLatin1String("asp")
                                           ? QStringLiteral("admin/u.asp")
                                           : QStringLiteral("admin/u.php"));
}

LRESULT CDlgSendStatus::OnSendNow(WPARAM, LPARAM)
{
    ShowWindow(SW_SHOW);
    RepaintPanel();
    if (!TellIssueLocked())
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (!newsletter)
    {
        AfxMessageBox(LoadAppString(NoRecipientsText), MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return 0;
    }
    // The record of a large issue takes a while to read: the window shows that it reads, and
    // Abort stays at hand. The reading holds the document's lock while it reads the newsletter;
    // the window waits for it before it goes. A test send reads no record.
    if (!m_testSend)
    {
        m_panelTitle = LoadAppString(ReadingRecordText);
        if (CWnd* abort = GetDlgItem(AbortButtonId))
            abort->ShowWindow(SW_SHOW);
        RepaintPanel();
    }
    m_planning = std::async(std::launch::async,
                            [context = m_context, newsletter, &list = m_list, own = !m_listHandedOver,
                             testSend = m_testSend, stop = m_planStop]
                            {
                                std::vector<ndb::CNdbUser*> users;
                                if (own)
                                {
                                    const auto lock = context->ReadDocument();
                                    users = newsletter->Users().GetUserPointers();
                                }
                                return CSendPlan::Prepare(
                                    *newsletter, own ? users : list, testSend,
                                    [context] { return context->ReadDocument(); }, stop.get());
                            });
    SetTimer(PlanTimerId, PlanPollMs);
    return 0;
}

void CDlgSendStatus::OnPlanRead()
{
    KillTimer(PlanTimerId);
    m_plan = m_planning.get();
    if (m_planAbandoned)
    {
        EndDialog(IDCANCEL);
        return;
    }
    m_panelTitle.clear();
    RepaintPanel();
    if (m_plan.IsSentToAll())
    {
        AfxMessageBox(LoadAppString(m_plan.Listed() >= 2 ? SentToAllText : SentToRecipientText),
                      MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return;
    }
    if (m_plan.IsEmpty())
    {
        AfxMessageBox(LoadAppString(NoRecipientsText), MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return;
    }
    const bool leaveOut = AskAboutThoseMailedElsewhere();
    // Those who may have the message already are mailed again only when the person says so.
    if (m_plan.InDoubt() > 0)
    {
        if (AskAboutUnknown())
            m_plan.MailInDoubt();
        else
        {
            AfxMessageBox(LoadAppString(UnknownLeftText).arg(m_plan.InDoubt()), MB_ICONINFORMATION);
            m_plan.LeaveOutInDoubt();
        }
    }
    BeginRun(leaveOut);
}

void CDlgSendStatus::BeginRun(bool leaveOut)
{
    const bool mails = !m_plan.ToMail().empty();
    // Every message is journalled as it goes, beside the file and in the record of the issue, and
    // the file tells that a send began, so that a lost journal is noticed: without them nothing is
    // sent. The file is marked on a thread of its own: it is rewritten whole.
    const bool begins = mails && !m_testSend;
    if (begins && !TellIssueLocked())
    {
        EndDialog(IDCANCEL);
        return;
    }
    if (!mails && !leaveOut)
    {
        EndDialog(IDCANCEL);
        return;
    }
    // Half a million recipients left out are as many lines of the log: the window keeps
    // answering while they are written.
    if (leaveOut)
    {
        m_panelTitle = LoadAppString(ReadingRecordText);
        RepaintPanel();
    }
    RunBeside(
        [this, leaveOut, begins]
        {
            if (leaveOut)
                m_run->LeaveOutMailedElsewhere(m_plan);
            m_runBegun = !begins || m_run->Begin(*m_engine, m_plan);
        },
        [this, mails]
        {
            m_panelTitle.clear();
            RepaintPanel();
            if (!mails || m_abortAfterBeside)
                EndDialog(IDCANCEL);
            else if (!m_runBegun)
            {
                TellRunNotBegun();
                EndDialog(IDCANCEL);
            }
            else
                PrepareAndSend();
        });
}

void CDlgSendStatus::RunBeside(std::function<void()> work, std::function<void()> then)
{
    // The window waits for the work itself before it goes; only the call that follows is dropped.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    m_beside = task->get_future();
    m_besideCall.Start<bool>(
        [task]
        {
            (*task)();
            return true;
        },
        [this, then = std::move(then)](bool)
        {
            m_beside.get();
            then();
        });
}

void CDlgSendStatus::PrepareAndSend()
{
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    ComposeUnsubscribeAddress();
    if (!CRecipientMerge::TracksLinks(newsletter->Sender()))
    {
        PublishAndSend();
        return;
    }
    // The site's statistics service may be slow or silent: the links are registered on a thread,
    // and Abort leaves it behind.
    TrackerRequest request;
    if (!PrepareTrackerRequest(request))
    {
        FailBeforeSending(QString());
        return;
    }
    m_panelTitle = LoadAppString(RegisteringText);
    if (CWnd* abort = GetDlgItem(AbortButtonId))
        abort->ShowWindow(SW_SHOW);
    RepaintPanel();
    m_registration.Start<std::optional<LinkTrackerMap>>([request] { return RegisterLinkTrackers(request); },
                                                        [this](std::optional<LinkTrackerMap> trackers)
                                                        {
                                                            if (!trackers)
                                                            {
                                                                FailBeforeSending(LoadAppString(TrackerStep));
                                                                return;
                                                            }
                                                            m_trackers = std::move(*trackers);
                                                            PublishAndSend();
                                                        });
}

bool CDlgSendStatus::AskAboutUnknown() const
{
    QStringList question;
    if (m_plan.UnansweredInDoubt() > 0)
        question << LoadAppString(UnansweredInDoubtText).arg(m_plan.UnansweredInDoubt());
    const int stopped = m_plan.InDoubt() - m_plan.UnansweredInDoubt();
    if (stopped > 0)
        question << LoadAppString(RetryUnknownText).arg(stopped);
    question << LoadAppString(RetryQuestionText);
    return AfxMessageBox(question.join(u' '), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CDlgSendStatus::FailBeforeSending(const QString& step)
{
    QString text = SendFailureText();
    if (!step.isEmpty())
        text += QStringLiteral("\n\n") + LoadAppString(FailedStepText).arg(step);
    AfxMessageBox(text, MB_ICONERROR);
    EndDialog(IDCANCEL);
}

QString CDlgSendStatus::SendFailureText() const
{
    QString text = LoadAppString(SendFailedText);
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (newsletter && !CX2Validator().ParseHtml(newsletter->Layout().GetString(ndb::LayoutHtml)))
        text += QStringLiteral("\n\n") + LoadAppString(LayoutUnreadableText);
    else if (!m_unfetchedImage.isEmpty())
        text += QStringLiteral("\n\n") + LoadAppString(ImageNotFetchedText).arg(m_unfetchedImage);
    return text;
}

void CDlgSendStatus::PublishAndSend()
{
    const ndb::CNdbSender& sender = GetCurrentNewsletter()->Sender();
    const bool webView = CRecipientMerge::PublishesWebView(sender);
    const bool linkImages = LinksImagesToSite(sender);
    if (webView)
    {
        auto upload = std::make_shared<WebViewUpload>();
        if (!PrepareWebViewUpload(*upload))
        {
            AfxMessageBox(m_uploadFailure, MB_ICONERROR);
            EndDialog(IDCANCEL);
            return;
        }
        ShowUploadLayout(int(upload->files.size()));
        // A silent FTP server may hold a transfer for minutes: the upload runs on a thread, the
        // panel follows it, and Abort leaves it behind.
        m_uploadAbort = std::make_shared<std::atomic<bool>>(false);
        m_uploadDone = std::make_shared<std::atomic<int>>(0);
        SetTimer(UploadTimerId, ProgressIntervalMs);
        m_upload.Start<UploadFailure>([upload, abort = m_uploadAbort, done = m_uploadDone]
                                      { return RunWebViewUpload(*upload, *abort, *done); },
                                      [this, linkImages](UploadFailure failure)
                                      { OnUploaded(failure, linkImages); });
        return;
    }
    StartSending(linkImages);
}

void CDlgSendStatus::ShowUploadLayout(int files)
{
    m_panelTitle = LoadAppString(UploadingText);
    m_currentLine.clear();
    m_barDone = 0;
    m_barTotal = files;
    m_sendingLayout = false;
    if (CWnd* abort = GetDlgItem(AbortButtonId))
        abort->ShowWindow(SW_SHOW);
    RepaintPanel();
}

void CDlgSendStatus::OnUploaded(const UploadFailure& failure, bool linkImages)
{
    KillTimer(UploadTimerId);
    NoteFilesNotSent(failure);
    if (failure.step != 0)
    {
        FailUpload(failure.step, failure.file, failure.reason);
        AfxMessageBox(m_uploadFailure, MB_ICONERROR);
        EndDialog(IDCANCEL);
        return;
    }
    StartSending(linkImages);
}

void CDlgSendStatus::StartSending(bool linkImages)
{
    if (!PrepareMessageAndStart(linkImages))
        FailBeforeSending(QString());
}

void CDlgSendStatus::SendProgressed()
{
    // One report waits at a time: the panel reads the engine's whole progress when it takes the
    // report, so the reports made meanwhile would only wake the window for nothing, twice per
    // recipient.
    if (!m_progressPending.exchange(true) && !PostMessage(WM_SENDPROGRESS, 0, 0))
        m_progressPending = false;
}

LRESULT CDlgSendStatus::OnSendProgress(WPARAM, LPARAM)
{
    // The engine's start beside the window reports again once it is done.
    if (m_finished || m_progressScheduled || m_beside.valid())
        return 0;
    m_progressScheduled = SetTimer(ProgressTimerId, ProgressIntervalMs) != 0;
    if (!m_progressScheduled)
        ShowProgress();
    return 0;
}

LRESULT CDlgSendStatus::OnTimer(WPARAM id, LPARAM)
{
    if (id == UploadTimerId)
    {
        if (m_uploadDone && *m_uploadDone != m_barDone)
        {
            m_barDone = *m_uploadDone;
            RepaintPanel();
        }
        return 0;
    }
    if (id == PictureTimerId)
    {
        const int done = m_picturesDone ? int(*m_picturesDone) : 0;
        if (done != m_barDone)
        {
            m_barDone = done;
            m_currentLine =
                LoadAppString(PictureCountText).arg(std::min(done + 1, m_pictureCount)).arg(m_pictureCount);
            RepaintPanel();
        }
        return 0;
    }
    if (id == PlanTimerId)
    {
        if (m_planning.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            OnPlanRead();
        return 0;
    }
    if (id == WaitTimerId)
    {
        m_waitLine = WaitLine();
        ShowProgress();
        return 0;
    }
    if (id == CloseOfferTimerId)
    {
        KillTimer(CloseOfferTimerId);
        OfferClose();
        return 0;
    }
    if (id != ProgressTimerId)
        return 0;
    KillTimer(ProgressTimerId);
    m_progressScheduled = false;
    ShowProgress();
    return 0;
}

void CDlgSendStatus::ShowProgress()
{
    if (m_finished)
        return;
    // Cleared before the read, so that a report made after it posts again.
    m_progressPending = false;
    const CKVSmtpServer::Progress progress = m_engine->GetProgress();
    m_sent = progress.sent;
    m_failed = progress.failed;
    m_deferred = progress.deferred;
    m_unknown = progress.unknown;
    m_processed = m_barDone = progress.Done();
    // Those a server took, or may have taken: a recipient refused before the message went over
    // had none.
    m_emailsSent = progress.sent + progress.unknown;
    m_barTotal = progress.total;
    const bool workersEnded = m_engine->GetRunningWorkers() == 0;
    const std::vector<QString> handedOver =
        m_stopping ? m_engine->GetAddressesHandedOver() : std::vector<QString>();
    if (m_stopping)
        m_currentLine = StoppingLine(handedOver);
    // A throttle pause keeps its own line.
    else if (!m_paused)
        m_currentLine = m_waitLine.isEmpty() ? progress.address : m_waitLine;
    RepaintPanel();
    if (m_processed >= progress.total)
        ShowFinished();
    // A journal that cannot be written, or a file that cannot be marked, stops the send as Abort
    // does.
    else if (!m_stopping && (m_engine->GetJournalFailure() || MarkFailed()))
        StopSending();
    else if (workersEnded && m_engine->GetLoginRefusal())
        EndAfterLoginRefusal();
    else if (workersEnded && m_engine->GetRelayFailure())
        EndAfterRelayFailure();
    else if (workersEnded && m_engine->GetUnansweredServer())
        EndAfterUnansweredEnds();
    // A delivery that has not handed its message over gives up at its next step: only the
    // answers about messages that went over in full are worth waiting for.
    else if (m_stopping && handedOver.empty())
        EndStopped();
}

QString CDlgSendStatus::WaitLine()
{
    const std::optional<CKVSmtpServer::Wait> wait = m_engine->GetLongestWait();
    if (!wait || wait->waited < ShownWait)
        return {};
    UINT text = AnswerWaitLine;
    if (wait->stage == Reason::Stage::Connecting)
        text = ConnectingLine;
    else if (wait->stage == Reason::Stage::Greeting)
        text = GreetingWaitLine;
    return LoadAppString(text).arg(wait->host, WaitedText(wait->waited));
}

QString CDlgSendStatus::StoppingLine(const std::vector<QString>& running)
{
    if (running.empty())
        return {};
    if (m_closeOffered)
        return LoadAppString(CloseOfferedText).arg(running.front());
    return LoadAppString(StoppingText).arg(running.front()).arg(running.size());
}

void CDlgSendStatus::OfferClose()
{
    const std::vector<QString> handedOver = m_engine->GetAddressesHandedOver();
    if (m_finished || handedOver.empty())
        return;
    m_closeOffered = true;
    if (CWnd* abort = GetDlgItem(AbortButtonId))
    {
        abort->SetWindowText(LoadAppString(CloseText));
        abort->EnableWindow(true);
        abort->SetFocus();
    }
    m_currentLine = StoppingLine(handedOver);
    RepaintPanel();
}

void CDlgSendStatus::ShowFinished()
{
    // Every recipient has its final status, so nothing can arrive after the log is written.
    m_finished = true;
    KillTimer(WaitTimerId);
    // The send is over: its log is written now, and the issue is free for another send once it
    // is, not when the person closes the window. "Finished..." means that the log holds it all.
    WriteLogBeside([this] { TellFinished(); });
}

void CDlgSendStatus::TellFinished()
{
    m_currentLine = LoadAppString(FinishedText);
    // The last refusal or network error, so that a failed or deferred recipient's reason is seen
    // at once; every one of them is in the send log and the recipient list.
    const std::vector<CKVSmtpServer::Outcome> outcomes = m_engine->GetOutcomes();
    for (auto outcome = outcomes.rbegin(); outcome != outcomes.rend(); ++outcome)
        if (!outcome->reason.IsEmpty())
        {
            m_reasonLine = LoadAppString(ReasonLineText).arg(outcome->address, ReasonText(outcome->reason));
            // The panel cuts a long line; the whole of it shows where the mouse rests.
            GetSafeHwnd()->setToolTip(m_reasonLine);
            break;
        }
    // Else a picture the mail shows from the web instead of carrying it, and why; else a file the
    // web view names that was not published.
    if (m_reasonLine.isEmpty() && !m_pictureNotes.isEmpty())
        m_reasonLine = m_pictureNotes.constFirst();
    if (m_reasonLine.isEmpty() && !m_uploadNotes.isEmpty())
    {
        m_reasonLine = m_uploadNotes.constFirst();
        GetSafeHwnd()->setToolTip(m_uploadNotes.join(u'\n'));
    }
    if (CWnd* abort = GetDlgItem(AbortButtonId))
    {
        abort->SetWindowText(LoadAppString(CloseText));
        abort->EnableWindow(true);
        abort->SetFocus();
    }
    RepaintPanel();
    CSendRun::EndBeside(std::move(m_run));
    // The end is told at once, whenever the last change was told.
    m_speaker->TellNow();
    QApplication::beep();
    TellSetAsideExchangers();
    // Close pressed while the log was written.
    if (std::exchange(m_abortAfterBeside, false))
        CloseWithLog();
}

void CDlgSendStatus::WriteLogBeside(std::function<void()> then)
{
    if (!m_run || m_run->IsLogWritten() || !GetCurrentNewsletter())
    {
        then();
        return;
    }
    // A million outcomes take a second to write: the window says so and keeps answering, and
    // whatever closes it meanwhile waits for the log first.
    const QString title = std::exchange(m_panelTitle, LoadAppString(WritingLogText));
    if (CWnd* abort = GetDlgItem(AbortButtonId))
        abort->EnableWindow(false);
    RepaintPanel();
    RunBeside(
        [this]
        {
            // The file is marked before the log can be saved over it.
            m_run->WaitForMark();
            m_run->WriteLog(*m_engine);
        },
        [this, title, then = std::move(then)]
        {
            m_panelTitle = title;
            then();
        });
}

void CDlgSendStatus::TellSetAsideExchangers()
{
    QStringList told;
    for (const CKVSmtpServer::UnansweredServer& exchanger : m_engine->GetSetAsideExchangers())
        told << UnansweredServerText(SetAsideText, OneSetAsideText, exchanger);
    if (!told.isEmpty())
        AfxMessageBox(told.join(QStringLiteral("\n\n")), MB_ICONEXCLAMATION);
}

void CDlgSendStatus::TellRunNotBegun()
{
    const QString record = ndb::CNdbSendRecord::PathFor(GetCurrentNewsletter()->GetString(ndb::NewsletterId));
    if (m_run->RecordFailure() != 0)
        AfxMessageBox(SendRecordText::Refused(record, m_run->RecordFailure()), MB_ICONERROR);
    else if (m_run->Journal()->Path() == record)
        AfxMessageBox(SendRecordText::Refused(record, m_run->Journal()->Failure()), MB_ICONERROR);
    else
        AfxMessageBox(LoadAppString(JournalRefusedText).arg(JournalProblem(), GetMyDocumentsFolder()),
                      MB_ICONERROR);
}

bool CDlgSendStatus::MarkFailed()
{
    return m_run && m_run->MarkFailed();
}

void CDlgSendStatus::WaitForMark()
{
    if (m_run)
        m_run->WaitForMark();
}

void CDlgSendStatus::EndStopped()
{
    m_finished = true;
    const std::optional<Reason> failure = m_engine->GetJournalFailure();
    // The record of the issue's sends is not beside the newsletter: moving the file cannot help.
    if (failure &&
        failure->text == ndb::CNdbSendRecord::PathFor(GetCurrentNewsletter()->GetString(ndb::NewsletterId)))
        AfxMessageBox(SendRecordText::Stopped(failure->text, failure->errorNumber), MB_ICONERROR);
    else if (failure)
        AfxMessageBox(LoadAppString(JournalFailedText).arg(ReasonText(*failure), GetMyDocumentsFolder()),
                      MB_ICONERROR);
    else if (m_run && m_run->MarkFailure() != 0)
        AfxMessageBox(
            LoadAppString(JournalFailedText)
                .arg(LoadAppString(FileNotMarkedText)
                         .arg(GetCurrentNewsletter()->GetPath(), FileErrorText(m_run->MarkFailure())),
                     GetMyDocumentsFolder()),
            MB_ICONERROR);
    else
        AfxMessageBox(LoadAppString(AbortedText), MB_ICONINFORMATION);
    CloseWithLog();
}

QString CDlgSendStatus::JournalProblem() const
{
    const QString path = m_run->Journal()->Path();
    if (IsForeignFile(path))
        return LoadAppString(ForeignJournalText).arg(path, DescribeForeignFile(path));
    return ReasonText(
        {.kind = Reason::Kind::JournalNotWritten, .text = path, .errorNumber = m_run->Journal()->Failure()});
}

void CDlgSendStatus::EndAfterLoginRefusal()
{
    m_finished = true;
    AfxMessageBox(LoadAppString(LoginRefusedText).arg(*m_engine->GetLoginRefusal()), MB_ICONERROR);
    CloseWithLog();
}

void CDlgSendStatus::EndAfterRelayFailure()
{
    m_finished = true;
    const CKVSmtpServer::RelayFailure failure = *m_engine->GetRelayFailure();
    const QString server =
        LoadAppString(ServerWithReasonText).arg(failure.server, ReasonText(failure.reason));
    AfxMessageBox(LoadAppString(RelayFailedText).arg(server).arg(CKVSmtpServer::RelayFailureLimit),
                  MB_ICONERROR);
    CloseWithLog();
}

void CDlgSendStatus::EndAfterUnansweredEnds()
{
    m_finished = true;
    const CKVSmtpServer::UnansweredServer relay = *m_engine->GetUnansweredServer();
    AfxMessageBox(UnansweredServerText(UnansweredEndsText, OneUnansweredEndText, relay), MB_ICONERROR);
    CloseWithLog();
}

void CDlgSendStatus::CloseWithLog()
{
    m_engine->DetachObserver();
    KillTimer(ProgressTimerId);
    KillTimer(WaitTimerId);
    m_progressScheduled = false;
    WriteLogBeside(
        [this]
        {
            CSendRun::EndBeside(std::move(m_run));
            EndDialog(IDCANCEL);
        });
}

LRESULT CDlgSendStatus::OnSendPause(WPARAM wParam, LPARAM lParam)
{
    m_paused = wParam == 1;
    if (!m_paused)
    {
        ShowProgress();
        return 0;
    }
    m_currentLine = LoadAppString(PausedText) + QString(int(lParam % 20), u'.');
    RepaintPanel();
    return 0;
}

// Nobody has been mailed while the registration or the upload runs: once the person confirms,
// the work is left to end on its own.
bool CDlgSendStatus::AbandonPreparationWhenAsked(CBackgroundCall& work)
{
    if (AfxMessageBox(LoadAppString(ConfirmStopText), MB_YESNO | MB_ICONQUESTION) != IDYES ||
        !work.IsRunning())
        return false;
    work.Abandon();
    return true;
}

void CDlgSendStatus::OnCancel()
{
    if (m_beside.valid())
    {
        // Taken up once the work is done: nobody is mailed before.
        m_abortAfterBeside = true;
        return;
    }
    if (m_planning.valid())
    {
        // Nothing was sent: the reading stops, and the window goes once it has.
        m_planAbandoned = true;
        *m_planStop = true;
        if (CWnd* abort = GetDlgItem(AbortButtonId))
            abort->EnableWindow(false);
        return;
    }
    if (m_registration.IsRunning())
    {
        if (AbandonPreparationWhenAsked(m_registration))
            EndDialog(IDCANCEL);
        return;
    }
    if (m_pictures.IsRunning())
    {
        if (AbandonPreparationWhenAsked(m_pictures))
        {
            *m_pictureAbort = true;
            KillTimer(PictureTimerId);
            EndDialog(IDCANCEL);
        }
        return;
    }
    if (m_upload.IsRunning())
    {
        if (AbandonPreparationWhenAsked(m_upload))
        {
            *m_uploadAbort = true;
            KillTimer(UploadTimerId);
            EndDialog(IDCANCEL);
        }
        return;
    }
    if (m_finished || m_closeOffered || m_engine->GetRunningWorkers() == 0)
    {
        CloseWithLog();
        return;
    }
    if (m_stopping)
        return;
    // Escape and the close box reach here as well as Abort: a send is stopped only when asked.
    if (AfxMessageBox(LoadAppString(ConfirmStopText), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_finished || m_engine->GetRunningWorkers() == 0)
    {
        ShowProgress();
        return;
    }
    StopSending();
}

void CDlgSendStatus::StopSending()
{
    SetTimer(CloseOfferTimerId, CloseOfferDelayMs);
    // The window waits without blocking for the answers about messages that went over in full:
    // it closes, and writes the log, once none is awaited; every other delivery gives up before
    // its end of data.
    m_stopping = true;
    m_engine->Stop(0);
    if (CWnd* abort = GetDlgItem(AbortButtonId))
        abort->EnableWindow(false);
    ShowProgress();
}

void CDlgSendStatus::WriteSendLog()
{
    if (m_run && GetCurrentNewsletter())
        m_run->WriteLog(*m_engine);
}

void CDlgSendStatus::ShowSendingLayout()
{
    m_panelTitle = LoadAppString(StatusText);
    m_sendingLayout = true;
    if (CWnd* abort = GetDlgItem(AbortButtonId))
        abort->ShowWindow(SW_SHOW);
    RepaintPanel();
}

bool CDlgSendStatus::GeneratePage(NewsletterPageKind kind, QString& page, MergeFieldSet* fields,
                                  const LinkTrackerMap& trackers)
{
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (!newsletter)
        return false;
    // Nothing is published or sent under a name a web server runs: a picture of an older file
    // takes its format's name first, and the layout's addresses follow it.
    if (NamePicturesByFormat(*newsletter))
        newsletter->SetModified(true);
    return GenerateSendPage(*m_context, *newsletter, kind, page, fields, &trackers);
}

bool CDlgSendStatus::PrepareMessageAndStart(bool linkImagesToSite)
{
    CVexaMail message(QString(), QString(), 25, QString(), QString());
    ShowSendingLayout();
    QString page;
    MergeFieldSet fields;
    if (!GeneratePage(linkImagesToSite ? MailLinked : MailEmbedded, page, &fields, m_trackers))
        return false;
    if (linkImagesToSite)
    {
        RenderedImageMap images;
        if (CollectRenderedImages(page, images))
            ReplaceRenderedImages(page, images);
        StartEngine(std::move(message), page, fields);
        return true;
    }
    auto step = std::make_shared<PictureStep>();
    step->message = std::move(message);
    if (!PreparePictureStep(page, *step))
        return false;
    StartPictureStep(step, page, fields);
    return true;
}

void CDlgSendStatus::StartEngine(CVexaMail message, const QString& page, const MergeFieldSet& fields)
{
    for (const auto& attachment : GetCurrentNewsletter()->Layout().Attachments())
        message.AddAttachment(attachment->GetString(ndb::ResourceFileName), attachment->GetPayload(),
                              attachment->GetString(ndb::ResourceMimeType), QString());
    message.SetHtmlBody(page);
    // The engine queues every recipient and reads the log of each: seconds at a million. It reads
    // the newsletter under the document's lock, which the local server's threads share.
    RunBeside(
        [this, message = std::move(message), fields, newsletter = GetCurrentNewsletter(),
         unsubscribe = m_unsubscribeAddress]
        {
            const auto lock = m_context->ReadDocument();
            m_jobStarted = m_engine->Start(message, newsletter, unsubscribe, this, m_plan.ToMail(), fields);
        },
        [this]
        {
            if (!m_jobStarted)
            {
                if (m_abortAfterBeside)
                    EndDialog(IDCANCEL);
                return;
            }
            SetTimer(WaitTimerId, WaitIntervalMs);
            // The reports made meanwhile were let wait: one goes now, as the engine posts it.
            m_progressPending = false;
            SendProgressed();
            // Abort pressed meanwhile asks as it does while the job runs.
            if (std::exchange(m_abortAfterBeside, false))
                OnCancel();
        });
}

bool CDlgSendStatus::PreparePictureStep(QString& page, PictureStep& step)
{
    const ContentIdForm form{QDateTime::currentDateTime().toString(QStringLiteral("'i_'yyyyMMdd_HHmmss'_'")),
                             CVexaMail::IdDomain(SenderDomain(GetCurrentNewsletter()->Sender()))};
    CX2Validator document;
    if (!document.ParseHtml(page))
        return false;
    ContentIdPartMap parts;
    ConvertImageSourcesToCid(&document.GetRoot(), parts, form);
    QString written;
    if (!document.WriteHtml(written))
        return false;
    page = written;
    const CNewsletterPageSource source(*GetCurrentNewsletter());
    CPageContext pageContext;
    pageContext.SetCurrentNewsletter(&source);
    pageContext.SetServerPort(m_context->GetServerPort());
    ConvertResourceUrlsToCid(pageContext, page, parts, form);
    for (const auto& [contentId, address] : parts)
    {
        if (address.isEmpty())
            continue;
        // The newsletter's own files come from the program's own server, with its key; a picture
        // the newsletter keeps by its web address (one the import could not take) from the web.
        const bool own = !address.contains(QLatin1String("//"));
        step.parts.push_back({contentId, contentId.section(u'@', 0, 0), address,
                              own ? pageContext.MakeServerUrl(address) : address, own});
    }
    return true;
}

CDlgSendStatus::PictureStepResult CDlgSendStatus::RunPictureStep(const PictureStep& step,
                                                                 const std::atomic<bool>& abort,
                                                                 std::atomic<int>& done)
{
    PictureStepResult result;
    result.message = step.message;
    // One deadline and one byte budget for all pictures of the mail, however many there are and
    // however slowly their servers answer; a stop ends the picture under way.
    ndb::COutsidePictureFetcher fetcher(CVexaMail::MaxDownloadBytes, CVexaMail::DownloadTimeBudgetMs,
                                        [&abort] { return bool(abort); });
    for (const PictureStep::Part& part : step.parts)
    {
        if (abort)
            return result;
        if (part.own)
        {
            try
            {
                result.message.AddInlinePart(part.source, part.name, part.contentId, QString(), QString());
            }
            catch (const CMailError&)
            {
                // A message whose own pictures are missing is not sent at all.
                result.unfetched = part.address;
                return result;
            }
        }
        else
        {
            // A picture from the web goes inside the mail only when it is one; else the mail shows
            // it from there, and says why.
            const ndb::OutsideAnswer picture = fetcher.FetchPicture(QUrl(part.source));
            if (picture.refusal == ndb::OutsideAnswer::Refusal::None)
                result.message.AddInlinePicture(picture.bytes, picture.format, part.name, part.contentId);
            else
            {
                result.notes << PictureNote(part.address, picture);
                result.keptAddresses.push_back({part.contentId, part.address});
            }
        }
        ++done;
    }
    result.complete = true;
    return result;
}

void CDlgSendStatus::StartPictureStep(const std::shared_ptr<PictureStep>& step, const QString& page,
                                      const MergeFieldSet& fields)
{
    m_panelTitle = LoadAppString(FetchingPicturesText);
    m_barDone = 0;
    m_barTotal = std::max<int>(1, int(step->parts.size()));
    m_pictureCount = int(step->parts.size());
    m_currentLine = LoadAppString(PictureCountText).arg(std::min(1, m_pictureCount)).arg(m_pictureCount);
    RepaintPanel();
    // A slow picture server may hold its answer for minutes: the pictures are fetched on a
    // thread, the panel follows them, and Abort leaves them behind.
    m_pictureAbort = std::make_shared<std::atomic<bool>>(false);
    m_picturesDone = std::make_shared<std::atomic<int>>(0);
    SetTimer(PictureTimerId, ProgressIntervalMs);
    m_pictures.Start<PictureStepResult>([step, abort = m_pictureAbort, done = m_picturesDone]
                                        { return RunPictureStep(*step, *abort, *done); },
                                        [this, page, fields](PictureStepResult result)
                                        { OnPicturesFetched(std::move(result), page, fields); });
}

void CDlgSendStatus::OnPicturesFetched(PictureStepResult result, QString page, const MergeFieldSet& fields)
{
    KillTimer(PictureTimerId);
    m_panelTitle = LoadAppString(StatusText);
    m_currentLine.clear();
    m_barDone = 0;
    if (!result.complete)
    {
        m_unfetchedImage = result.unfetched;
        FailBeforeSending(QString());
        return;
    }
    m_pictureNotes << result.notes;
    for (const auto& [contentId, address] : result.keptAddresses)
        page.replace(QLatin1String("cid:") + contentId, address.toHtmlEscaped());
    StartEngine(std::move(result.message), page, fields);
}

bool CDlgSendStatus::PrepareTrackerRequest(TrackerRequest& request) const
{
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    if (!newsletter)
        return false;
    const ndb::CNdbSender& sender = newsletter->Sender();
    request.address = sender.GetString(ndb::SenderSiteAccess650);
    request.user = sender.GetString(ndb::SenderSiteAccess630);
    request.password = sender.GetString(ndb::SenderSiteAccess631);
    request.channel = newsletter->GetString(ndb::NewsletterId);
    request.channelName = newsletter->GetString(ndb::NewsletterName);
    CX2Validator layout;
    if (!layout.ParseHtml(newsletter->Layout().GetString(ndb::LayoutHtml)))
        return false;
    QList<CX2Element*> anchors;
    layout.FindElementsByName(anchors, QStringLiteral("a"));
    for (const CX2Element* anchor : anchors)
    {
        const QString link = anchor->GetAttributeValue(QStringLiteral("href"));
        if (link.isEmpty() || anchor->GetChildCount() == 0 || !IsTrackableLink(link))
            continue;
        QString action;
        if (FindDeclarationInText(QStringLiteral("src_action_type"),
                                  anchor->GetAttributeValue(QStringLiteral("name")), action) &&
            !action.isEmpty() && action != QLatin1String("ext"))
            continue;
        request.links.append(link);
    }
    return true;
}

std::optional<LinkTrackerMap> CDlgSendStatus::RegisterLinkTrackers(const TrackerRequest& request)
{
    CQorxInstaller::IdNameMap byLink;
    if (CQorxInstaller().RegisterLinkTrackers(
            request.address, request.user, request.password,
            {ChannelGroupId, ChannelGroupName, request.channel, request.channelName}, request.links,
            byLink) != QorxResult::Success)
        return std::nullopt;
    LinkTrackerMap trackers;
    for (const QString& link : request.links)
        trackers[link] = byLink[link];
    return trackers;
}

bool CDlgSendStatus::RegisterLinkTrackers(LinkTrackerMap& trackers)
{
    TrackerRequest request;
    if (!PrepareTrackerRequest(request))
        return false;
    std::optional<LinkTrackerMap> registered = RegisterLinkTrackers(request);
    if (registered)
        trackers = std::move(*registered);
    return registered.has_value();
}

bool CDlgSendStatus::CollectRenderedImages(const QString& page, RenderedImageMap& images)
{
    // Only what the parsers call an address counts: a src, a href, a background, a url() of a
    // style attribute or a style sheet, quoted or not.
    // The page is then rewritten by replacing each reference's text, so a reference counts only
    // where the page writes it as such (not through character references, say).
    for (const QString& address : CollectPageAddresses(page))
    {
        QString name, extension, pipeline;
        if (!MatchRenderedImage(address, name, extension, pipeline))
            continue;
        const QString reference = QStringLiteral("img/%1.%2?pid=%3").arg(name, extension, pipeline);
        if (page.contains(reference))
            images[reference] = QStringLiteral("%1_%2.%3").arg(name, pipeline, extension);
    }
    return true;
}

bool CDlgSendStatus::IsSafeRemoteName(const QString& name)
{
    // Only a folder of dots alone leads out of a folder: "logo..png" is a name like any other. Some
    // servers drop the dots and blanks that end a name, which makes ".. " or "..." a "..".
    static const QRegularExpression dotsAndBlanks(QStringLiteral("^[. ]*$"));
    const QStringList parts = name.split(u'/');
    if (std::any_of(parts.begin(), parts.end(),
                    [](const QString& part) { return dotsAndBlanks.match(part).hasMatch(); }))
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) {
                            return c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\' || c == u';' ||
                                   c == u':';
                        });
}

bool CDlgSendStatus::UploadWebView(bool trackLinks)
{
    WebViewUpload upload;
    if (trackLinks && !RegisterLinkTrackers(m_trackers))
        return FailUpload(TrackerStep, QString());
    if (!PrepareWebViewUpload(upload))
        return false;
    ShowUploadLayout(int(upload.files.size()));
    const std::atomic<bool> abort{false};
    std::atomic<int> done{0};
    const UploadFailure failure = RunWebViewUpload(upload, abort, done);
    m_barDone = done;
    NoteFilesNotSent(failure);
    return failure.step == 0 || FailUpload(failure.step, failure.file, failure.reason);
}

bool CDlgSendStatus::PrepareWebViewUpload(WebViewUpload& upload)
{
    ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    m_uploadFailure = LoadAppString(UploadFailedText);
    if (!newsletter)
        return false;
    QString page;
    RenderedImageMap images;
    const QString documentName = newsletter->GetString(ndb::NewsletterFileName);
    if (!GeneratePage(WebView, page, nullptr, m_trackers) || !CollectRenderedImages(page, images))
        return FailUpload(PageStep, documentName);
    // A file the site could not keep as it is stays behind, said in the report; the rest go.
    m_uploadNotes.clear();
    for (auto image = images.begin(); image != images.end();)
    {
        if (IsPublishableName(image->second))
            ++image;
        else
        {
            m_uploadNotes << LeftOutNote(image->second);
            image = images.erase(image);
        }
    }
    const ndb::CNdbSender& sender = newsletter->Sender();
    upload.server = sender.GetString(FtpServer);
    upload.port = sender.GetInt(FtpPort, 21);
    upload.user = sender.GetString(FtpUser);
    upload.password = sender.GetString(FtpPassword);
    upload.localPort = m_context->GetServerPort();
    const QString directory = WebViewDirectory(sender, upload.folders);
    CFolderList folders(upload.folders);
    const QString pageName = CRecipientMerge::WebViewFileName(
        documentName, newsletter->GetString(ndb::NewsletterId), sender.GetString(ndb::SenderSiteType));
    ReplaceRenderedImages(page, images);

    const QStringList addresses = CollectPageAddresses(page);
    for (const auto& resource : newsletter->Layout().Resources())
    {
        const QString name = resource->GetString(ndb::ResourceFileName);
        const QString path = resource->GetString(ndb::ResourcePath);
        if (!NamesResource(addresses, path, name))
            continue;
        // Nothing may land outside the web-view folder, whatever the document says, nor under a
        // name the site's server would run: such a file stays behind, and the rest go.
        if (!IsSafeRemoteName(path) || !IsSafeRemoteName(name) || name.contains(u'/') ||
            !IsPublishableName(path.section(u'/', -1)))
        {
            m_uploadNotes << LeftOutNote(path);
            continue;
        }
        // The page links the picture by its path, which differs from its file name when two
        // pictures of one name share the layout.
        const QString remote = JoinRemote(directory, path);
        const qsizetype slash = remote.lastIndexOf(u'/');
        const QString folder = slash < 0 ? QString() : remote.left(slash);
        folders.Add(folder);
        upload.files.push_back({folder, remote.mid(slash + 1), resource->GetPayload(), QString()});
    }
    if (!images.empty())
        folders.Add(JoinRemote(directory, QStringLiteral("img")));
    for (const auto& [reference, fileName] : images)
        upload.files.push_back(
            {JoinRemote(directory, QStringLiteral("img")), fileName, QByteArray(), reference});
    // The page goes last: until it is in place, the site shows what it showed before, and the
    // page never names a picture that has not arrived yet.
    upload.files.push_back({directory, pageName, page.toUtf8(), QString()});
    return true;
}

CDlgSendStatus::UploadFailure CDlgSendStatus::RunWebViewUpload(const WebViewUpload& upload,
                                                               const std::atomic<bool>& abort,
                                                               std::atomic<int>& done)
{
    // A folder that cannot be made shows in the upload of its first file, with the server's words.
    for (const QString& folder : upload.folders)
    {
        if (abort)
            return {FtpStep, folder};
        CFileSync::CreateRemoteFolders(upload.server, upload.port, upload.user, upload.password, folder);
    }
    UploadFailure result;
    for (const WebViewUpload::File& file : upload.files)
    {
        if (abort)
            return {FtpStep, file.folder + u'/' + file.name, {}, result.notSent};
        UploadFailure failure = UploadWebViewFile(upload, file, abort);
        if (failure.step == 0)
        {
            ++done;
            continue;
        }
        // One file the site refuses (its name, a quota, a permission) leaves out that file only;
        // without the page, which goes last, nothing is published; a picture this program could
        // not render says that something is wrong here, and stops it too.
        if (&file == &upload.files.back() || failure.step == RenderedImageStep || abort)
        {
            failure.notSent = result.notSent;
            return failure;
        }
        result.notSent.push_back({failure.file, failure.reason});
    }
    return result;
}

CDlgSendStatus::UploadFailure CDlgSendStatus::UploadWebViewFile(const WebViewUpload& upload,
                                                                const WebViewUpload::File& file,
                                                                const std::atomic<bool>& abort)
{
    const QString remote = file.folder + u'/' + file.name;
    QByteArray bytes = file.bytes;
    if (!file.renderedReference.isEmpty())
    {
        CINetFile request;
        if (!request.SendRequest(LocalServer::Address(), u'/' + file.renderedReference, QString(),
                                 upload.localPort) ||
            request.ReadResponse() < 0 || request.GetStatusCode() != 200)
            return {RenderedImageStep, file.renderedReference};
        bytes = request.GetBody();
    }
    // A connection that drops, or a server that is busy for a moment, is tried again.
    FtpFailure failure;
    for (int attempt = 0; attempt < CFileSync::UploadAttempts && !abort; ++attempt)
    {
        if (CFileSync::UploadBuffer(upload.server, upload.port, upload.user, upload.password, file.folder,
                                    file.name, bytes, &failure))
            return {};
    }
    return {FtpStep, remote, FailureReason::OfFtp(failure)};
}

void CDlgSendStatus::NoteFilesNotSent(const UploadFailure& failure)
{
    for (const UploadFailure::NotSent& file : failure.notSent)
        m_uploadNotes << LoadAppString(FileNotPublishedText).arg(file.file, ReasonText(file.reason));
}

bool CDlgSendStatus::FailUpload(int step, const QString& file, const Reason& reason)
{
    const QString failed = LoadAppString(UploadFailedText);
    const QString stepText = LoadAppString(UINT(step));
    m_uploadFailure = reason.IsEmpty()
                          ? LoadAppString(UploadStepText).arg(failed, stepText, file)
                          : LoadAppString(UploadReasonText).arg(failed, stepText, file, ReasonText(reason));
    return false;
}

void CDlgSendStatus::RepaintPanel()
{
    if (!IsWindow())
        return;
    Invalidate(false);
    UpdateWindow();
    if (m_speaker)
        m_speaker->Changed();
}

LRESULT CDlgSendStatus::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    DrawStatusPanel(*dc.Painter());
    return 0;
}

QFont CDlgSendStatus::PanelFont()
{
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    QFont font(metrics.lfMenuFont.lfFaceName);
    font.setPixelSize(11);
    return font;
}

std::vector<CSendCounterRow::Counter> CDlgSendStatus::GetCounters() const
{
    return {{LoadAppString(ProcessedLabel), m_emailsSent},
            {LoadAppString(SentLabel), m_sent},
            {LoadAppString(FailedLabel), m_failed},
            {LoadAppString(DeferredLabel), m_deferred},
            {LoadAppString(UnknownLabel), m_unknown}};
}

QRect CDlgSendStatus::GetBarRect() const
{
    return QRect(BarAt, QSize(BarWidth, m_bar.HasImage() ? m_bar.GetBitmap()->Image().height() : 0));
}

QString CDlgSendStatus::GetSpokenProgress() const
{
    if (m_finished)
        return LoadAppString(SpokenFinishedText).arg(m_sent).arg(m_failed).arg(m_deferred).arg(m_unknown);
    if (m_sendingLayout)
        return LoadAppString(SpokenProgressText)
            .arg(m_processed)
            .arg(m_plan.ToMail().size())
            .arg(m_sent)
            .arg(m_failed)
            .arg(m_deferred)
            .arg(m_unknown);
    if (m_upload.IsRunning())
        return LoadAppString(SpokenUploadText).arg(m_barDone).arg(m_barTotal);
    return {};
}

void CDlgSendStatus::DrawStatusPanel(QPainter& painter) const
{
    if (!m_background.HasImage())
        return;
    const QImage& background = m_background.GetBitmap()->Image();
    QImage panel(background.size(), QImage::Format_ARGB32);
    {
        QPainter off(&panel);
        off.drawImage(0, 0, background);
        const QFont regular = PanelFont();
        off.setFont(regular);
        off.setPen(Qt::white);
        off.drawText(TitleBox, Qt::AlignLeft | Qt::AlignTop, m_panelTitle);
        off.drawText(CurrentLineBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_currentLine);
        // Set only once the job has finished, when the current line is one line.
        off.drawText(ReasonBox, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(regular).elidedText(m_reasonLine, Qt::ElideRight, ReasonBox.width()));
        if (m_sendingLayout)
        {
            off.setPen(Qt::black);
            CSendCounterRow(regular, CounterRowAt).Draw(off, GetCounters());
        }
        if (m_barDone > 0 && m_barTotal > 0 && m_bar.HasImage())
        {
            const QImage& tile = m_bar.GetBitmap()->Image();
            const int width = std::min(BarWidth, m_barDone * BarWidth / m_barTotal);
            int x = 0;
            for (; x + tile.width() <= width; x += tile.width())
                off.drawImage(BarAt + QPoint(x, 0), tile);
            if (x < width)
                off.drawImage(BarAt + QPoint(x, 0), tile, QRect(0, 0, width - x, tile.height()));
        }
    }
    painter.drawImage(0, 0, panel);
}
