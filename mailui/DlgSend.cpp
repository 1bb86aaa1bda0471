/*
 * Drives the send dialog. It builds an HTML summary of the current newsletter, puts it in the
 * context's web store and shows it in an embedded browser. The number of waiting recipients is
 * counted at construction, on a worker thread when a send record exists; CountTimer polls that
 * future and rebuilds the summary once it is ready. Send opens Send Status directly when the
 * sender's delivery setting is not 0. Otherwise a direct-delivery test first runs on a worker
 * thread, with CheckTimer updating its text and progress bar. OnBeforeNavigate keeps the browser
 * on about:blank and the web store.
 */
#include "mailui/DlgSend.h"

#include "controls/CommandIds.h"
#include "dialogs/ShowHelp.h"
#include "mail/RecipientMerge.h"
#include "mail/SendPlan.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendDialogContext.h"
#include "mailui/SendPage.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/Send.h"
#include "x2/X2Validator.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace
{
// Ids of the app strings the summary and the check use; LoadAppString resolves each one.
enum SendSummaryTexts
{
    SubjectTitle = 15100,
    NotEnteredText = 15101,
    FromTitle = 15102,
    OrganizationTitle = 15103,
    ReplyToTitle = 15104,
    SpamCheckTitle = 15105,
    HighRiskText = 15106,
    MediumRiskText = 15107,
    LowRiskText = 15108,
    NotEnabledText = 15109,
    NewsletterLegend = 15110,
    DeliveryLegend = 15111,
    EmailCountTitle = 15112,
    NoneText = 15113,
    AttachmentCountTitle = 15114,
    SendModeTitle = 15115,
    RelayText = 15116,
    DirectText = 15117,
    BouncesTitle = 15118,
    ServicesLegend = 15119,
    WebViewTitle = 15120,
    TrackingTitle = 15122,
    EnabledText = 15123,
    DynamicListTitle = 15124,
    PortBlockedText = 15127,
    OwnFilesTitle = 15128,
    OwnFilesDeadText = 15129,
    LookingUpText = 15130,
    WaitingText = 15131,
    ExchangerText = 15132,
    CancelText = 15133,
    MailSizeTitle = 15134,
    MailSizeText = 15135,
    CountingText = 15136,
};

// CheckTimer and CountTimer are distinct ids, because OnTimer tells the two timers apart by id.
constexpr UINT_PTR CheckTimer = 1;
constexpr UINT CheckTimerMs = 250;
constexpr UINT_PTR CountTimer = 2;
constexpr UINT CountPollMs = 50;
// The bar fills over the test's time limit in this many steps.
constexpr int CheckBarSteps = 1000;

using DirectDeliveryTest::Probe;

QString ServerName(const Probe& probe)
{
    // A probe with no domain shows its host alone; otherwise ExchangerText receives the domain and
    // the host as its two arguments.
    return probe.domain.isEmpty() ? probe.host : LoadAppString(ExchangerText).arg(probe.domain, probe.host);
}

// Posted to the main window, whose newsletter view opens the e-mail settings at "Delivery".
constexpr int RelayDelivery = 1;

// Each row pairs a selector with its declarations joined by '|'. AddHead splits them into one line
// each and ends each line with ';'.
const char* const StyleRules[][2] = {
    {".container", "margin-bottom:15px"},
    {"td", "border-bottom:solid 1px #dfdbdf|vertical-align:bottom|font-family:arial,sans-serif|font-size:8pt|"
           "color:#000000|padding:5px 0px 2px 5px"},
    {"a", "color:#101080"},
    {"a:hover", "text-decoration:underline"},
    {"legend", "font-family:arial,sans-serif|font-size:8pt|color:#0046d5|font-weight:bold|padding-bottom:5px|"
               "margin-bottom:10px|margin-left:-15px"},
    {"fieldset", "padding:10px 15px 3px 15px|margin-bottom:0px"},
    {".title", "white-space:nowrap|vertical-align:top|font-weight:bold|padding-left:2px"},
    {".text", "text-align:right|padding-left:5px|padding-right:2px"},
    {".textenabled", "text-align:right|padding-left:5px|padding-right:2px|color:#108010"},
    {".textmedium", "text-align:right|padding-left:5px|padding-right:2px|color:#baab04"},
    {".textdisabled", "text-align:right|padding-left:5px|padding-right:2px|color:#e80000"},
};

// The class of a value cell: plain, green, amber or red.
enum class Tone
{
    Text,
    Enabled,
    Medium,
    Disabled,
};

// The class names match the ".text" rules in StyleRules.
QString ClassOf(Tone tone)
{
    switch (tone)
    {
    case Tone::Enabled:
        return QStringLiteral("textenabled");
    case Tone::Medium:
        return QStringLiteral("textmedium");
    case Tone::Disabled:
        return QStringLiteral("textdisabled");
    case Tone::Text:
        break;
    }
    return QStringLiteral("text");
}

// Whether an anchor of the layout names one of its files by a relative address.
bool LinksOwnFiles(const ndb::CNdbLayout& layout)
{
    // A layout with no resources, or whose HTML fails to parse, links none of its files.
    CX2Validator document;
    if (layout.Resources().empty() || !document.ParseHtml(layout.GetString(ndb::LayoutHtml)))
        return false;
    QList<CX2Element*> anchors;
    document.FindElementsByName(anchors, QStringLiteral("a"));
    for (const CX2Element* anchor : anchors)
    {
        // Percent-decoded first, so "my%20file.png" matches a resource path "my file.png".
        const QString href =
            QUrl::fromPercentEncoding(anchor->GetAttributeValue(QStringLiteral("href")).toUtf8());
        // Skips empty links, links with a scheme such as "mailto:" or "http:", and in-page
        // anchors.
        if (href.isEmpty() || href.contains(u':') || href.startsWith(u'#'))
            continue;
        for (const auto& resource : layout.Resources())
        {
            const QString path = resource->GetString(ndb::ResourcePath);
            // A match is the whole path, or the path as the final segments after a '/', ignoring
            // case; for example "img/logo.png" matches "logo.png".
            if (!path.isEmpty() && (href.compare(path, Qt::CaseInsensitive) == 0 ||
                                    href.endsWith(u'/' + path, Qt::CaseInsensitive)))
                return true;
        }
    }
    return false;
}

QString Escaped(const QString& text)
{
    // All text from the newsletter or sender passes through this before being placed in markup.
    return text.toHtmlEscaped();
}

// Lines of the page, each ended with CR LF when joined.
class SummaryLines
{
public:
    void Add(const QString& line) { m_lines << line; }
    // One row: its own table of a title and a value cell. The value is markup already.
    void AddRow(quint32 title, const QString& valueMarkup, Tone tone)
    {
        Add(QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:100%\">"));
        Add(QStringLiteral("\t<tr>"));
        // The title is escaped here, but the value is inserted as given, so callers must pass
        // markup.
        Add(QStringLiteral("\t\t<td class=\"title\">%1</td>").arg(Escaped(LoadAppString(title))));
        Add(QStringLiteral("\t\t<td class=\"%1\">").arg(ClassOf(tone)) + valueMarkup +
            QStringLiteral("</td>"));
        Add(QStringLiteral("\t</tr>"));
        Add(QStringLiteral("</table>"));
    }
    void AddTextRow(quint32 title, const QString& text, Tone tone) { AddRow(title, Escaped(text), tone); }
    void AddStringRow(quint32 title, quint32 text, Tone tone)
    {
        AddTextRow(title, LoadAppString(text), tone);
    }
    void AddSwitchRow(quint32 title, bool on)
    {
        // On shows EnabledText in green; off shows NotEnabledText in red.
        AddStringRow(title, on ? EnabledText : NotEnabledText, on ? Tone::Enabled : Tone::Disabled);
    }
    void BeginFieldset(quint32 legend)
    {
        Add(QStringLiteral("<fieldset>"));
        Add(QStringLiteral("<legend>%1</legend>").arg(Escaped(LoadAppString(legend))));
        Add(QStringLiteral("<div class=\"container\">"));
    }
    void EndFieldset()
    {
        Add(QStringLiteral("</div>"));
        Add(QStringLiteral("</fieldset>"));
    }
    // The join puts CR LF between lines, and the final CR LF ends the last line too.
    QString Text() const { return m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

private:
    QStringList m_lines;
};

void AddHead(SummaryLines& page)
{
    page.Add(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"));
    page.Add(QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">"));
    page.Add(QStringLiteral("<head>"));
    page.Add(QStringLiteral("<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\" />"));
    page.Add(QStringLiteral("<title></title>"));
    page.Add(QStringLiteral("<style type=\"text/css\">"));
    // For example, the ".title" row becomes ".title {", then "\twhite-space:nowrap;" and one line
    // per other declaration, then "}".
    for (const auto& [selector, declarations] : StyleRules)
    {
        page.Add(QLatin1String(selector) + QStringLiteral(" {"));
        for (const QString& declaration : QString::fromLatin1(declarations).split(u'|'))
            page.Add(u'\t' + declaration + u';');
        page.Add(QStringLiteral("}"));
    }
    page.Add(QStringLiteral("</style>"));
    page.Add(QStringLiteral("</head>"));
    page.Add(QStringLiteral("<body style=\"margin:0px;padding:0px;background-color:#FFFFFF;height:100%;\">"));
    page.Add(QStringLiteral("<div style=\"margin:0px 10px 10px 10px;padding:0px 5px 5px 5px;\">"));
}

QString Kilobytes(const QString& html)
{
    // Rounds the UTF-8 size up to whole kilobytes: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and
    // an empty page gives 0.
    return QString::number((html.toUtf8().size() + 1023) / 1024);
}

// A mail that a webmail would cut where the page would have been shown whole: said before
// anything is mailed, while the person can still shorten the page.
void AddMailSizeRow(SummaryLines& page, const ISendContext& context, const ndb::CNdbNewsletter& newsletter)
{
    QString preview;
    QString mail;
    // The mail is compared in the form it will actually be sent: images linked to the site, or
    // embedded.
    const NewsletterPageKind mailKind = LinksImagesToSite(newsletter.Sender()) ? MailLinked : MailEmbedded;
    // The row appears only when both pages are generated and the mail outgrows the preview; if
    // either generation fails, nothing is shown.
    if (GenerateSendPage(context, newsletter, Preview, preview, nullptr, nullptr) &&
        GenerateSendPage(context, newsletter, mailKind, mail, nullptr, nullptr) &&
        MailOutgrowsItsPage(preview, mail))
        page.AddTextRow(MailSizeTitle, LoadAppString(MailSizeText).arg(Kilobytes(mail), Kilobytes(preview)),
                        Tone::Medium);
}

void AddFromRow(SummaryLines& page, const ndb::CNdbSender& sender)
{
    const QString address = sender.GetString(ndb::SenderFromAddress);
    const QString name = sender.GetString(ndb::SenderFromName);
    // Without an address the row shows "not entered" in red, and any name is ignored.
    if (address.isEmpty())
        page.AddStringRow(FromTitle, NotEnteredText, Tone::Disabled);
    else if (!name.isEmpty())
        page.AddRow(FromTitle,
                    Escaped(name) + QStringLiteral(" &lt;") + Escaped(address) + QStringLiteral("&gt;"),
                    Tone::Text);
    else
        page.AddRow(FromTitle, QStringLiteral("&lt;") + Escaped(address) + QStringLiteral("&gt;"),
                    Tone::Text);
}
} // namespace

const MessageMap* CDlgSend::GetMessageMap() const
{
    // Routes browser navigation, the settings and help commands, and both timers.
    static const MessageMapEntry entries[] = {
        OnMessage(UM_BROWSER_BEFORE_NAVIGATE, &CDlgSend::OnBeforeNavigate),
        OnCommand(IDC_EMAIL_SETTINGS, &CDlgSend::OnEmailSettings),
        OnCommand(IDC_HELP, &CDlgSend::OnHelp),
        OnMessage(WM_TIMER, &CDlgSend::OnTimer),
    };
    // Chained to CDialog's map, so every other message reaches the base dialog.
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgSend::CDlgSend(ISendDialogContext* context, const ndb::CNdbUserList& recipients, bool testSend,
                   CWnd* parent)
    : CDialog(IDD_SEND, parent), m_context(context), m_recipients(recipients), m_testSend(testSend)
{
    // Counting starts before the window exists; OnInitDialog starts polling only if an
    // asynchronous count was launched.
    CountWaiting();
}

CDlgSend::~CDlgSend()
{
    // The reading points into the newsletter: it ends before the dialog does, told to stop so
    // that closing never waits for a whole record.
    m_stopCounting = true;
    // valid() is false once OnCounted has taken the result, or when no thread was started, so
    // there is nothing to wait for then.
    if (m_counting.valid())
        m_counting.wait();
}

void CDlgSend::CountWaiting()
{
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    // With no newsletter, m_waiting stays unset.
    if (!newsletter)
        return;
    const std::vector<ndb::CNdbUser*> list = m_recipients.GetUserPointers();
    // The Send Status window's plan gives the one answer to who is waiting. Without a record of
    // the issue (and for a test send, which reads none) it is the log's, there at once; a record
    // may hold a million lines, and is read beside the window.
    if (m_testSend ||
        !QFileInfo::exists(ndb::CNdbSendRecord::PathFor(newsletter->GetString(ndb::NewsletterId))))
    {
        // Counted on the calling thread, so m_waiting is set before the first summary is built.
        m_waiting = int(CSendPlan::Prepare(*newsletter, list, m_testSend).ToMail().size());
        return;
    }
    // The worker gets copies of the context pointer, the newsletter pointer and the recipient
    // list, plus a pointer to the stop flag the destructor sets.
    m_counting = std::async(
        std::launch::async,
        [context = m_context, newsletter, list, stop = &m_stopCounting]
        {
            // false means this is not a test send. The document is read through the context on the
            // worker, and stop lets the plan end early.
            return int(CSendPlan::Prepare(
                           *newsletter, list, false, [context] { return context->ReadDocument(); }, stop)
                           .ToMail()
                           .size());
        });
}

void CDlgSend::OnCounted()
{
    // The timer is killed first. get() then leaves the future invalid, so neither OnTimer nor the
    // destructor touches it again.
    KillTimer(CountTimer);
    m_waiting = m_counting.get();
    ShowSummary();
}

void CDlgSend::ShowSummary()
{
    // The page is stored under PageName before navigating, so the server URL has content to serve;
    // IsOwnAddress accepts that URL.
    m_context->PutPageInWebStore(QLatin1String(PageName), BuildSummaryPage());
    m_browser.Navigate(m_context->MakeServerUrl(QStringLiteral("webstore/") + QLatin1String(PageName)));
}

ndb::CNdbNewsletter* CDlgSend::GetCurrentNewsletter() const
{
    return m_context ? m_context->GetCurrentNewsletter() : nullptr;
}

bool CDlgSend::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rect;
    if (CWnd* frame = GetDlgItem(IDC_FRAME))
    {
        // The browser takes the frame control's place; without the frame, its rectangle stays
        // default.
        frame->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    m_browser.Create(QString(), WS_CHILD | WS_VISIBLE, rect, this, BrowserId);
    // The browser is first sent to about:blank.
    m_browser.Navigate(QStringLiteral("about:blank"));
    if (GetCurrentNewsletter())
        ShowSummary();
    if (m_counting.valid())
        SetTimer(CountTimer, CountPollMs);
    return true;
}

QString CDlgSend::BuildSummaryPage() const
{
    // Requires a current newsletter; every caller checks for one first.
    const ndb::CNdbNewsletter& newsletter = *GetCurrentNewsletter();
    const ndb::CNdbSender& sender = newsletter.Sender();
    const ndb::CNdbLayout& layout = newsletter.Layout();
    SummaryLines page;
    AddHead(page);

    page.BeginFieldset(NewsletterLegend);
    const QString subject = newsletter.GetString(ndb::NewsletterName);
    if (subject.isEmpty())
        page.AddStringRow(SubjectTitle, NotEnteredText, Tone::Disabled);
    else
        page.AddTextRow(SubjectTitle, subject, Tone::Text);
    AddFromRow(page, sender);
    if (const QString organization = sender.GetString(ndb::SenderOrganization); !organization.isEmpty())
        page.AddTextRow(OrganizationTitle, organization, Tone::Text);
    if (const QString replyTo = sender.GetString(ndb::SenderReplyTo); !replyTo.isEmpty())
        page.AddTextRow(ReplyToTitle, replyTo, Tone::Text);
    int rating = 0;
    m_context->RateSpam(layout.GetString(ndb::LayoutHtml), rating);
    // Rating 2 shows as high risk in red and 1 as medium in amber. Any other value, including the
    // 0 left when RateSpam sets nothing, shows as low in green.
    if (rating == 2)
        page.AddStringRow(SpamCheckTitle, HighRiskText, Tone::Disabled);
    else if (rating == 1)
        page.AddStringRow(SpamCheckTitle, MediumRiskText, Tone::Medium);
    else
        page.AddStringRow(SpamCheckTitle, LowRiskText, Tone::Enabled);
    AddMailSizeRow(page, *m_context, newsletter);
    page.EndFieldset();

    page.BeginFieldset(DeliveryLegend);
    if (m_recipients.GetCount() > 0)
        page.AddTextRow(EmailCountTitle,
                        m_waiting ? QString::number(*m_waiting) : LoadAppString(CountingText), Tone::Text);
    else
        page.AddStringRow(EmailCountTitle, NoneText, Tone::Disabled);
    if (!layout.Attachments().empty())
        page.AddTextRow(AttachmentCountTitle, QString::number(layout.Attachments().size()), Tone::Text);
    page.AddStringRow(SendModeTitle,
                      sender.GetInt(ndb::SenderDelivery, 0) == RelayDelivery ? RelayText : DirectText,
                      Tone::Text);
    page.AddSwitchRow(BouncesTitle, sender.GetBool(ndb::SenderBounceEnabled, false));
    page.EndFieldset();

    page.BeginFieldset(ServicesLegend);
    const bool siteStatistics = sender.GetBool(ndb::SenderSiteStatistics, false);
    page.AddSwitchRow(WebViewTitle, CRecipientMerge::PublishesWebView(sender));
    // A link to one of the newsletter's own files leads to its published copy; without the web
    // view nothing is published, and the link would lead nowhere in a reader's mailbox.
    if (!CRecipientMerge::PublishesWebView(sender) && LinksOwnFiles(layout))
        page.AddStringRow(OwnFilesTitle, OwnFilesDeadText, Tone::Disabled);
    page.AddSwitchRow(TrackingTitle, CRecipientMerge::TracksLinks(sender));
    // Shown as enabled only when site statistics are also on.
    page.AddSwitchRow(DynamicListTitle, sender.GetBool(ndb::SenderDynamicList, false) && siteStatistics);
    page.EndFieldset();

    page.Add(QStringLiteral("</div>"));
    page.Add(QStringLiteral("</body>"));
    page.Add(QStringLiteral("</html>"));
    return page.Text();
}

bool CDlgSend::IsOwnAddress(const QString& address) const
{
    const QUrl url(address);
    // Only a plain about:blank, with no query, is allowed.
    if (url.scheme() == QLatin1String("about"))
        return url.path() == QLatin1String("blank") && !url.hasQuery();
    const QUrl store(m_context->MakeServerUrl(QStringLiteral("webstore/")));
    // The path as the server will read it: ".." segments resolved, escapes decoded.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    // Scheme, host and port must equal the store's, there must be no user info, and the path must
    // lie under the store's path.
    return url.isValid() && url.scheme() == store.scheme() && url.host() == store.host() &&
           url.port() == store.port() && url.userInfo().isEmpty() && path.startsWith(store.path()) &&
           !path.contains(QLatin1String(".."));
}

LRESULT CDlgSend::OnBeforeNavigate(WPARAM, LPARAM url)
{
    // lparam carries a pointer to the target address as a QString. The handler returns 0 for
    // addresses IsOwnAddress accepts and 1 for all others.
    return IsOwnAddress(*reinterpret_cast<const QString*>(url)) ? 0 : 1;
}

void CDlgSend::OnOK()
{
    // OK and Enter take the same path as Send.
    OnSend();
}

void CDlgSend::OnSend()
{
    const ndb::CNdbNewsletter* newsletter = GetCurrentNewsletter();
    // Ignored while a direct check is already running.
    if (!newsletter || m_directCheck.IsRunning())
        return;
    // Any delivery value other than 0 skips the direct test.
    if (newsletter->Sender().GetInt(ndb::SenderDelivery, 0) != 0)
    {
        OpenSendStatus();
        return;
    }
    // A silent exchanger may keep the test waiting for its whole limit: it runs on a thread while
    // the dialog shows how far it has got.
    const DirectDeliveryTest::Plan plan = DirectDeliveryTest::MakePlan(newsletter->Sender(), m_recipients);
    // The worker writes the progress and the dialog reads it. The dialog keeps its own reference
    // so it can still list the probes after the check ends.
    auto progress = std::make_shared<DirectDeliveryTest::Progress>();
    m_checkProgress = progress;
    m_checkStarted = std::chrono::steady_clock::now();
    // Check runs on the worker, and its verdict is handed to OnDirectChecked.
    m_directCheck.Start<DirectDeliveryTest::Verdict>(
        [plan, progress] { return DirectDeliveryTest::Check(plan, progress); },
        [this](DirectDeliveryTest::Verdict verdict) { OnDirectChecked(verdict); });
    ShowDirectCheck(true);
}

void CDlgSend::OnDirectChecked(DirectDeliveryTest::Verdict verdict)
{
    ShowDirectCheck(false);
    // A server that would not talk says nothing about this computer: the send defers what it
    // cannot deliver. Only servers that none could be connected to show a blocked port.
    if (verdict == DirectDeliveryTest::Verdict::Blocked)
    {
        QStringList servers;
        for (const Probe& probe : m_checkProgress->Probes())
            servers << ServerName(probe);
        const QString text = LoadAppString(PortBlockedText).arg(servers.join(QStringLiteral(", ")));
        if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        {
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, ID_EMAIL_SETTINGS_DELIVERY, 0);
        }
        EndDialog(IDOK);
        return;
    }
    // Every verdict other than Blocked goes on to Send Status.
    OpenSendStatus();
}

CRect CDlgSend::ItemRect(int id)
{
    CRect rect;
    // A missing control gives a default rectangle.
    if (CWnd* item = GetDlgItem(id))
    {
        item->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

void CDlgSend::ShowDirectCheck(bool checking)
{
    CRect page = ItemRect(IDC_FRAME);
    if (checking)
        page.bottom = ItemRect(IDC_DIRECT_CHECK_TEXT).top;
    m_browser.MoveWindow(page);
    for (const int id : {IDC_DIRECT_CHECK_TEXT, IDC_DIRECT_CHECK_PROGRESS})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(checking ? SW_SHOW : SW_HIDE);
    if (CWnd* send = GetDlgItem(IDOK))
        send->EnableWindow(!checking);
    if (CWnd* close = GetDlgItem(IDCANCEL))
    {
        if (checking)
            m_closeText = close->GetWindowText();
        close->SetWindowText(checking ? LoadAppString(CancelText) : m_closeText);
    }
    if (checking)
    {
        if (CWnd* bar = GetDlgItem(IDC_DIRECT_CHECK_PROGRESS))
            bar->SendMessage(PBM_SETRANGE32, 0, CheckBarSteps);
        // Shows the state at once, without waiting for the first timer tick.
        ShowDirectCheckProgress();
        SetTimer(CheckTimer, CheckTimerMs);
    }
    else
        KillTimer(CheckTimer);
}

void CDlgSend::ShowDirectCheckProgress()
{
    const std::vector<Probe> probes = m_checkProgress->Probes();
    QString text = LoadAppString(LookingUpText);
    // Until any server is known, only LookingUpText is shown.
    if (!probes.empty())
    {
        const auto waiting =
            std::ranges::find_if(probes, [](const Probe& probe) { return !probe.HasAnswered(); });
        const auto answered = std::ranges::count_if(probes, &Probe::HasAnswered);
        text = LoadAppString(WaitingText)
                   .arg(ServerName(waiting == probes.end() ? probes.back() : *waiting))
                   .arg(answered)
                   .arg(probes.size());
    }
    if (CWnd* line = GetDlgItem(IDC_DIRECT_CHECK_TEXT))
        line->SetWindowText(text);
    const auto elapsed = std::chrono::steady_clock::now() - m_checkStarted;
    const auto limit = DirectDeliveryTest::GreetingLimit();
    // The fraction of the greeting limit elapsed, scaled to the bar's steps: a quarter of the
    // limit gives 250, and anything past the limit stays at 1000.
    const long long step = std::min<long long>(CheckBarSteps, elapsed * CheckBarSteps / limit);
    if (CWnd* bar = GetDlgItem(IDC_DIRECT_CHECK_PROGRESS))
        bar->SendMessage(PBM_SETPOS, WPARAM(step), 0);
}

LRESULT CDlgSend::OnTimer(WPARAM id, LPARAM)
{
    if (id == CheckTimer && m_directCheck.IsRunning())
        ShowDirectCheckProgress();
    // wait_for(0) polls the future without blocking the dialog.
    if (id == CountTimer && m_counting.valid() &&
        m_counting.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        OnCounted();
    return 0;
}

void CDlgSend::OpenSendStatus()
{
    // The vector outlives the modal Send Status window, which receives a pointer to it.
    const std::vector<ndb::CNdbUser*> recipients = m_recipients.GetUserPointers();
    CDlgSendStatus status(m_context, &recipients, m_testSend, this);
    status.DoModal();
    // The send dialog ends once Send Status closes.
    EndDialog(IDOK);
}

LRESULT CDlgSend::OnEmailSettings(WPARAM, LPARAM)
{
    // Ends with IDC_EMAIL_SETTINGS as the result, which the caller can tell apart from IDOK.
    EndDialog(IDC_EMAIL_SETTINGS);
    return 0;
}

LRESULT CDlgSend::OnHelp(WPARAM, LPARAM)
{
    // Help is requested for this dialog's own id.
    PostHelpRequest(IDD_SEND);
    return 0;
}
