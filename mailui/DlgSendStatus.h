#pragma once

#include "controls/KVImage.h"
#include "mail/KVSmtpServer.h"
#include "mail/SendPlan.h"
#include "mail/SendRun.h"
#include "mailui/SendCounterRow.h"
#include "ndb/NdbSendRecord.h"
#include "platform/ui/BackgroundCall.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EndDuty.h"
#include "platform/ui/PartsSpeaker.h"
#include "webserver/NewsletterPage.h"

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ISendContext;
class QPainter;
namespace ndb
{
class CNdbNewsletter;
class CNdbSendJournal;
class CNdbUser;
} // namespace ndb

// Posted to the window for the engine's progress reports (after every take of a queue entry,
// after every result and when a worker ends), one at a time: none while one waits unread.
constexpr UINT WM_SENDPROGRESS = WM_USER + 2300;
// Posted during a throttle pause: wParam 1 with lParam 0 when it begins and k / 5 every 500 ms,
// wParam 0 when it ends.
constexpr UINT WM_SENDPAUSE = WM_USER + 2301;

// "Send Status": carries out one send of the open newsletter. Has the send's plan (CSendPlan)
// read whom to mail while it shows that it reads, asks the person what the plan cannot decide,
// publishes the web view when it is on, prepares the message, runs the send engine and shows its
// progress on a drawn panel. The send's run (CSendRun) holds the issue's lock, the journal, the
// file's mark, the send log's write and the compaction: the window tells it when. Abort stops the job; the
// window stays, responsive, until the deliveries under way have ended, and only then writes the log.
class CDlgSendStatus : public CDialog, private ISendObserver
{
public:
    static constexpr UINT BackgroundImageId = 313;
    static constexpr UINT BarImageId = 314;
    static constexpr int BarWidth = 452;

    // Rendered image reference ("img/<name>.<ext>?pid=<id>") -> static file name.
    using RenderedImageMap = std::map<QString, QString>;

    // Without a list the newsletter's own recipients are taken.
    CDlgSendStatus(ISendContext* context, const std::vector<ndb::CNdbUser*>* list, bool testSend,
                   CWnd* parent = nullptr);
    ~CDlgSendStatus() override;

    ndb::CNdbNewsletter* GetCurrentNewsletter() const;
    // Those the send mails, once the record of the issue is read and the person answered.
    const std::vector<ndb::CNdbUser*>& GetRecipients() const { return m_plan.ToMail(); }
    CKVSmtpServer& GetEngine() { return *m_engine; }
    QString GetUnsubscribeAddress() const { return m_unsubscribeAddress; }

    // Builds the message from the e-mail page with the trackers registered so far and starts the
    // engine; false, nothing started, when the page cannot be made. A mail that carries its
    // pictures fetches them first on a thread of its own (IsFetchingPictures): the engine starts
    // once they are in, or the window says why nothing was sent.
    bool PrepareMessageAndStart(bool linkImagesToSite);
    // Whom the message goes to when the window did not read it itself, for a test of the steps
    // after the questions.
    void SetPlanForTesting(CSendPlan plan) { m_plan = std::move(plan); }
    bool IsFetchingPictures() const { return m_pictures.IsRunning(); }
    // Whether a step that takes long at a large list runs beside the window: the log learning of
    // those another copy mailed with the journal's opening, or the engine's start, which queues
    // every recipient.
    bool IsWorkingBeside() const { return m_beside.valid(); }

    // The pictures of a mail that carries them, to be fetched beside the window: its own files
    // from the program's own server, the others from the web.
    struct PictureStep
    {
        struct Part
        {
            QString contentId;
            QString name;
            // As the page names it, and where it is fetched from.
            QString address;
            QString source;
            bool own{false};
        };
        CVexaMail message{QString(), QString(), 25, QString(), QString()};
        std::vector<Part> parts;
    };
    struct PictureStepResult
    {
        CVexaMail message{QString(), QString(), 25, QString(), QString()};
        // Each picture the mail shows from the web instead, and why.
        QStringList notes;
        // Content id, web address.
        std::vector<std::pair<QString, QString>> keptAddresses;
        // Not complete: stopped, or one of the newsletter's own files (unfetched) could not be had.
        bool complete{false};
        QString unfetched;
    };
    // Counts the pictures done in done; stops before the next picture, and ends the one under
    // way, once abort is set.
    static PictureStepResult RunPictureStep(const PictureStep& step, const std::atomic<bool>& abort,
                                            std::atomic<int>& done);

    // What registering the newsletter's external links with the statistics service of the user's
    // site needs, made on the UI thread so that the registration can run on any thread.
    struct TrackerRequest
    {
        QString address;
        QString user;
        QString password;
        QString channel;
        QString channelName;
        QStringList links;
    };
    bool PrepareTrackerRequest(TrackerRequest& request) const;
    // The tracker of each link, or nothing when the service fails.
    static std::optional<LinkTrackerMap> RegisterLinkTrackers(const TrackerRequest& request);
    // Both steps on the calling thread.
    bool RegisterLinkTrackers(LinkTrackerMap& trackers);
    // Finds every effect-rendered image reference among the addresses the page names.
    static bool CollectRenderedImages(const QString& page, RenderedImageMap& images);
    // Publishes the web page, the embedded files it names and its rendered images over FTP, on
    // the calling thread; false, with the step and the file that failed in GetUploadFailure, when
    // it cannot.
    bool UploadWebView(bool trackLinks);
    QString GetUploadFailure() const { return m_uploadFailure; }

    // What publishing the web view sends, made from the newsletter on the UI thread so that the
    // transfers can run on any thread: the folders to make (each with the levels above it that are
    // missing, once each), then the page and its files.
    struct WebViewUpload
    {
        struct File
        {
            QString folder;
            QString name;
            QByteArray bytes;
            // An effect-rendered picture is fetched from the local server first.
            QString renderedReference;
        };
        QString server;
        int port{21};
        QString user;
        QString password;
        int localPort{0};
        QStringList folders;
        std::vector<File> files;
    };
    // The step that failed and its file; step 0 when the page went. Each file that did not go
    // while the upload went on past it, and why.
    struct UploadFailure
    {
        struct NotSent
        {
            QString file;
            Reason reason;
        };
        int step{0};
        QString file;
        // What the server or the network said, where the step went to a server.
        Reason reason{};
        std::vector<NotSent> notSent{};
    };
    // The files first, the page last.
    bool PrepareWebViewUpload(WebViewUpload& upload);
    // Tries each file a few times, goes on past one that does not go, and stops when the page
    // does not go, or before the next file once abort is set; counts the files sent in done.
    static UploadFailure RunWebViewUpload(const WebViewUpload& upload, const std::atomic<bool>& abort,
                                          std::atomic<int>& done);

    // The panel as it stands, for the window and its tests.
    QString GetPanelTitle() const { return m_panelTitle; }
    QString GetCurrentLine() const { return m_currentLine; }
    // The last failed or deferred recipient and its reason, once the job has finished.
    QString GetReasonLine() const { return m_reasonLine; }
    // Each picture the mail shows from its web address instead of carrying it, and why, in the
    // person's words; the panel's last line names the first when no recipient failed.
    QStringList GetPictureNotes() const { return m_pictureNotes; }
    // Each file the web view names that was left out of the publish, and why, in the person's
    // words; the panel's last line names the first when nothing else needs saying.
    QStringList GetUploadNotes() const { return m_uploadNotes; }
    // The counters the panel shows.
    int GetSentCount() const { return m_sent; }
    int GetFailedCount() const { return m_failed; }
    int GetDeferredCount() const { return m_deferred; }
    int GetUnknownCount() const { return m_unknown; }
    // The counters under the bar, each with its label; shown in the sending layout only.
    std::vector<CSendCounterRow::Counter> GetCounters() const;
    bool IsSendingLayout() const { return m_sendingLayout; }
    int GetBarDone() const { return m_barDone; }
    int GetBarTotal() const { return m_barTotal; }
    // Where the bar lies on the panel, at its full width.
    QRect GetBarRect() const;
    // The progress in one sentence, as a screen reader announces it; empty while there is none.
    QString GetSpokenProgress() const;
    void DrawStatusPanel(QPainter& painter) const;
    // The font of the panel's texts, and where its texts, bar and row of counters are.
    static QFont PanelFont();
    static constexpr QRect TitleBox{18, 19, 430, 30};
    static constexpr QRect CurrentLineBox{18, 88, 430, 28};
    static constexpr QRect ReasonBox{18, 102, 430, 16};
    static constexpr QPoint BarAt{18, 46};
    static constexpr QPoint CounterRowAt{18, 138};

    // A name a file may be stored under below the web-view folder: no folder of dots and blanks
    // alone ("..", ".. ", which a server may read as ".."), no leading "/", no "\", ";" or ":" (a
    // server may cut the name there) and no control character.
    static bool IsSafeRemoteName(const QString& name);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

    const MessageMap* GetMessageMap() const override;
    // The engine reports from its workers; the window takes the reports on its own thread.
    void SendProgressed() override;
    void SendPaused(bool paused, int step) override { PostMessage(WM_SENDPAUSE, paused ? 1 : 0, step); }
    LRESULT OnSendProgress(WPARAM, LPARAM);
    LRESULT OnSendPause(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendNow(WPARAM, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM id, LPARAM);

private:
    // Once the record of the issue is read: the person is asked about those the plan leaves in
    // doubt or out, and the send goes on.
    void OnPlanRead();
    // Tells of those the record says were mailed, from another copy or from this file when its
    // log lost them, who are left out; for another copy the person may start a new issue instead,
    // which mails everyone. Whether they are left out.
    bool AskAboutThoseMailedElsewhere();
    // Once the person answered: the log learns of those left out, and the run opens the journal
    // and the record of the issue and starts marking the file, beside the window; then the send
    // goes on, or the window says why it cannot.
    void BeginRun(bool leaveOut);
    void TellRunNotBegun();
    // After the run began: the links are registered, the web view published and the mail sent.
    void PrepareAndSend();
    // Runs work on a thread of its own while the window answers, then, on the window's thread,
    // what follows it. The work uses the run, the plan and the engine: the window touches none of
    // them meanwhile, and waits for the work before it goes.
    void RunBeside(std::function<void()> work, std::function<void()> then);
    // Whether marking the file failed; once it has ended, the failure is kept.
    bool MarkFailed();
    void WaitForMark();
    // Reads the engine's progress into the panel and ends the job when it is over.
    void ShowProgress();
    void ComposeUnsubscribeAddress();
    bool GeneratePage(NewsletterPageKind kind, QString& page, MergeFieldSet* fields,
                      const LinkTrackerMap& trackers);
    // Points the page's pictures at content ids and lists them for the picture step.
    bool PreparePictureStep(QString& page, PictureStep& step);
    void StartPictureStep(const std::shared_ptr<PictureStep>& step, const QString& page,
                          const MergeFieldSet& fields);
    void OnPicturesFetched(PictureStepResult result, QString page, const MergeFieldSet& fields);
    void StartEngine(CVexaMail message, const QString& page, const MergeFieldSet& fields);
    void WriteSendLog();
    // Stops the job as Abort does, gives the messages that went over in full a few seconds for
    // their answers and writes the log, when a job ran and its log is not written yet.
    void StopAndWriteLog();
    QString StoppingLine(const std::vector<QString>& running);
    // What the send waits for, when a server has kept a delivery waiting a while; empty otherwise.
    QString WaitLine();
    void ShowFinished();
    // Once the log is written: the panel says the send is over, and the issue goes free.
    void TellFinished();
    // Writes the send log beside the window, unless it is written, then goes on with then on the
    // window's thread.
    void WriteLogBeside(std::function<void()> then);
    // Stops the job as Abort does: the window closes once no answer is awaited.
    void StopSending();
    // Why the journal could not be opened, in words.
    QString JournalProblem() const;
    // Says why the issue's lock was not taken, when it was not; true when it was.
    bool TellIssueLocked();
    void EndStopped();
    void EndAfterLoginRefusal();
    void EndAfterRelayFailure();
    void EndAfterUnansweredEnds();
    // Names each exchanger whose share stopped because it left the ends of messages unanswered.
    void TellSetAsideExchangers();
    // Whether to mail again those whose last delivery nobody knows the end of, saying why they
    // are in doubt.
    bool AskAboutUnknown() const;
    void ShowUploadLayout(int files);
    // Once the trackers are known: the web view, when it is on, and then the mail.
    void PublishAndSend();
    void OnUploaded(const UploadFailure& failure, bool linkImages);
    // Builds the message and starts the engine, or says why it cannot.
    void StartSending(bool linkImages);
    // Says that nothing was sent, and at which step, and closes.
    void FailBeforeSending(const QString& step);
    // "Failed to send emails" and why, where the window knows it: a layout that cannot be read to
    // its end, a picture that could not be fetched.
    QString SendFailureText() const;
    // After Abort, when deliveries are still under way: the button becomes Close.
    void OfferClose();
    void CloseWithLog();
    bool FailUpload(int step, const QString& file, const Reason& reason = {});
    // One file of the web view, tried again when the connection fails.
    static UploadFailure UploadWebViewFile(const WebViewUpload& upload, const WebViewUpload::File& file,
                                           const std::atomic<bool>& abort);
    // Names each file that the upload went on past, and why, among the upload's notes.
    void NoteFilesNotSent(const UploadFailure& failure);
    bool AbandonPreparationWhenAsked(CBackgroundCall& work);
    void RepaintPanel();
    void ShowSendingLayout();

    ISendContext* m_context;
    // The list handed over; without one, the reading of whom to mail takes the newsletter's own
    // recipients. The reading uses it in place: it ends before the list goes.
    std::vector<ndb::CNdbUser*> m_list;
    bool m_listHandedOver{false};
    // Whom the send mails: read on a thread of its own, which the window waits for before it goes.
    std::future<CSendPlan> m_planning;
    CSendPlan m_plan;
    // Abort while the record was read: the reading stops, and the window goes once it has.
    bool m_planAbandoned{false};
    std::shared_ptr<std::atomic<bool>> m_planStop{std::make_shared<std::atomic<bool>>(false)};
    // The work beside the window, the call that hands its end to the window, and Abort pressed
    // meanwhile.
    std::future<void> m_beside;
    CBackgroundCall m_besideCall;
    bool m_abortAfterBeside{false};
    // Written beside the window: read once the work is done.
    bool m_runBegun{false};
    bool m_testSend;
    QString m_unsubscribeAddress;
    QString m_panelTitle;
    QString m_currentLine;
    // What the send waits for, read every second while the job runs.
    QString m_waitLine;
    QString m_reasonLine;
    QString m_uploadFailure;
    // The picture whose download stopped the message being built, for the error box.
    QString m_unfetchedImage;
    QStringList m_pictureNotes;
    QStringList m_uploadNotes;
    bool m_sendingLayout{false};
    int m_processed{0};
    int m_emailsSent{0};
    int m_sent{0};
    int m_failed{0};
    int m_deferred{0};
    int m_unknown{0};
    int m_barDone{0};
    int m_barTotal{100};
    CKVImage m_background;
    CKVImage m_bar;
    std::shared_ptr<CKVSmtpServer> m_engine{std::make_shared<CKVSmtpServer>()};
    // Holds the issue from before the recipients are chosen until the send ends; none without a
    // newsletter.
    std::unique_ptr<CSendRun> m_run;
    bool m_jobStarted{false};
    bool m_stopping{false};
    bool m_paused{false};
    bool m_closeOffered{false};
    LinkTrackerMap m_trackers;
    CBackgroundCall m_registration;
    CBackgroundCall m_upload;
    std::shared_ptr<std::atomic<bool>> m_uploadAbort;
    std::shared_ptr<std::atomic<int>> m_uploadDone;
    CBackgroundCall m_pictures;
    std::shared_ptr<std::atomic<bool>> m_pictureAbort;
    std::shared_ptr<std::atomic<int>> m_picturesDone;
    int m_pictureCount{0};
    bool m_finished{false};
    bool m_progressScheduled{false};
    // Set by the report that posts, cleared when the panel reads the engine's progress.
    std::atomic<bool> m_progressPending{false};
    // Tells a screen reader what the panel shows; made with the window.
    std::unique_ptr<CPartsSpeaker> m_speaker;
    // When the display goes away the window can neither close nor be closed: the job stops and
    // writes its log all the same.
    CEndDuty m_endDuty{[this] { StopAndWriteLog(); }};
};
