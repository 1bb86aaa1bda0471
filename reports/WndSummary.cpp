/*
 * Shows a newsletter's statistics page in an embedded browser under a toolbar. RenderReport builds
 * the page with CReportPage from the settings, the service address and a StatisticsCache, stores
 * it in the web store and navigates to it. Statistics the page lacked are then fetched on a worker
 * by FetchMissingStatistics, and the service address by LookUpStatisticsService; each completion
 * renders again. The page's pseudo-addresses arrive in OnBeforeNavigate, and OnPageCommand decodes
 * them into sort keys, chart periods, tracking views or a copy of the shown recipients.
 */
#include "reports/WndSummary.h"

#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/BrowserContextMenu.h"
#include "platform/ui/PaintDC.h"
#include "recipients/UserClipboard.h"
#include "reports/ReportContext.h"
#include "reports/ReportPage.h"
#include "reports/ReportText.h"
#include "services/QorxInstaller.h"
#include "x2/X2TextHelpers.h"

#include <QApplication>

#include <utility>

namespace
{
constexpr UINT ContextMenuId = 326;
constexpr UINT StatisticsPageText = 14802;
constexpr COLORREF Background = RGB(225, 227, 230);
const QString PageName = QStringLiteral("wndsummary.htm");

// The number right after the keyword in the decoded text, as C's atoi reads it; -1 when the
// keyword is not there.
int NumberAfter(const QString& decoded, const QString& lower, const QString& keyword, int skip = 0)
{
    // The keyword is found in the lowercase copy and the number read from the decoded text at the
    // same position: "__sort__.htm?sortHotList=3" gives 3. skip counts characters between keyword
    // and number.
    const qsizetype at = lower.indexOf(keyword);
    if (at < 0)
        return -1;
    return ParseIntText(decoded.mid(at + keyword.size() + skip));
}
} // namespace

const MessageMap* CWndSummary::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(UM_BROWSER_BEFORE_NAVIGATE, &CWndSummary::OnBeforeNavigate),
        OnMessage(UM_BROWSER_CONTEXT_MENU, &CWndSummary::OnContextMenu),
        OnMessage(WM_PAINT, &CWndSummary::OnPaint),
        OnMessage(WM_SIZE, &CWndSummary::OnSize),
        OnMessage(WM_SHOWWINDOW, &CWndSummary::OnShowWindow),
        OnCommand(ID_LAYOUT_HELP, &CWndSummary::OnHelp),
        OnCommand(ID_VIEW_REPORT_OVERVIEW, &CWndSummary::OnViewOverview),
        OnCommand(ID_VIEW_REPORT_TRACKING, &CWndSummary::OnViewTracking),
        OnCommand(ID_FILE_PRINT, &CWndSummary::OnPrint),
        OnCommand(ID_FILE_PRINT_PREVIEW, &CWndSummary::OnPrintPreview),
        OnCommand(ID_EDIT_COPY, &CWndSummary::OnCopy),
        OnCommand(ID_REFRESH, &CWndSummary::OnRefresh),
        OnUpdateCommand(ID_VIEW_REPORT_OVERVIEW, &CWndSummary::OnUpdateViewOverview),
        OnUpdateCommand(ID_VIEW_REPORT_TRACKING, &CWndSummary::OnUpdateViewTracking),
    };
    // Messages not listed fall through to CWnd's map.
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}

CWndSummary::CWndSummary(IReportContext& context)
    : m_context(context), m_pageFontFace(QApplication::font("QMenu").family())
{
}

CWndSummary::~CWndSummary()
{
    DestroyWindow();
}

bool CWndSummary::CreateSummaryWindow(CWnd* parent)
{
    // Both windows start at 1 by 1 pixel, and LayOut sizes them.
    if (!Create(QString(), QString(), WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 1, 1), parent, 0))
        return false;
    m_toolbar.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 1, 1), this,
                     ToolbarId);
    return true;
}

void CWndSummary::CreateBrowser()
{
    // A browser costs a renderer process: it is made when the window first shows a report.
    if (m_browser.IsWindow() ||
        !m_browser.Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, BrowserId))
        return;
    // The report has no title of its own; assistive technology hears the name of the page's tab.
    m_browser.GetSafeHwnd()->setAccessibleName(LoadAppString(StatisticsPageText));
    // The report page switches its graph by a script of its own.
    m_browser.SetPageScripts(true);
    CRect client;
    GetClientRect(&client);
    LayOut(client.Width(), client.Height());
}

void CWndSummary::ResetReportSettings()
{
    const ndb::CNdbNewsletter* newsletter = m_context.GetCurrentNewsletter();
    // Only a different newsletter resets anything; showing the same one again keeps its view, sort
    // keys and cached statistics.
    if (!newsletter || newsletter->GetString(ndb::NewsletterId) == m_shownNewsletterId)
        return;
    m_settings = ReportSettings();
    m_serviceUrl.clear();
    m_serviceFailure = QorxResult::Success;
    m_bounceCheckFailure = {};
    // Work started for the previous newsletter is abandoned and the cache emptied, so the next
    // render asks about the new one.
    m_serviceLookup.Abandon();
    m_serviceAskedFor.clear();
    m_statisticsFetch.Abandon();
    m_statistics = StatisticsCache();
    // Recording the id last makes the next call for this newsletter return early.
    m_shownNewsletterId = newsletter->GetString(ndb::NewsletterId);
}

void CWndSummary::RenderReport()
{
    const WaitCursor wait;
    CreateBrowser();
    const ndb::CNdbNewsletter* newsletter = m_context.GetCurrentNewsletter();
    if (!newsletter)
    {
        // With no newsletter an empty page is shown and nothing is asked.
        m_browser.Navigate(QStringLiteral("about:blank"));
        return;
    }
    m_shownAddresses.clear();
    // Only an empty service address starts a lookup, and LookUpStatisticsService asks once per
    // newsletter, so a failed lookup is not repeated on every render.
    if (m_serviceUrl.isEmpty())
        LookUpStatisticsService(*newsletter);
    // The page reads statistics from m_statistics and notes there each address it lacks.
    CReportPage page(
        *newsletter, m_settings, m_serviceUrl, m_pageFontFace,
        [this](const QString& path) { return m_context.MakeServerUrl(path); }, &m_statistics);
    page.SetServiceFailure(m_serviceFailure);
    page.SetBounceCheckFailure(m_bounceCheckFailure);
    const QString text = page.Render();
    m_shownAddresses = page.GetShownAddresses();
    // The link list is taken only from a Tracking page, whose chooser fills it. SetTrackingMode
    // turns an option index back into a link through it.
    if (m_settings.view == ReportSettings::Tracking)
        m_linkAddresses = page.GetLinkAddresses();
    m_context.PutPageInWebStore(PageName, text);
    m_browser.Navigate(m_context.MakeServerUrl(QStringLiteral("webstore/") + PageName));
    // This follows Render because rendering is what fills the missing set.
    FetchMissingStatistics();
}

void CWndSummary::FetchMissingStatistics()
{
    // The service may be slow or silent: the report shows what is known at once, and again once
    // the statistics it lacked have come.
    if (m_serviceUrl.isEmpty())
        m_statistics.missing.clear();
    // While a fetch runs, newly missing addresses wait. Its completion renders again, and that
    // render's call starts the next fetch.
    if (m_statistics.missing.empty() || m_statisticsFetch.IsRunning())
        return;
    // Taking the set leaves missing empty, so addresses being fetched are not noted twice.
    const std::set<QString> addresses = std::exchange(m_statistics.missing, {});
    using Answers = std::map<QString, std::pair<QString, QorxResultCode>>;
    m_statisticsFetch.Start<Answers>(
        [addresses]
        {
            Answers answers;
            for (const QString& address : addresses)
            {
                QString text;
                const QorxResultCode fetched = CQorxInstaller().FetchText(text, address);
                // A failed question is stored as a null reply with its result code; the reader
                // takes a null reply as failed and does not ask again.
                answers[address] = {fetched == QorxResult::Success ? text : QString(), fetched};
            }
            return answers;
        },
        [this](const Answers& answers)
        {
            // A failure keeps its kind, so the page can tell a site that is down from one that
            // refused.
            for (const auto& [address, answer] : answers)
            {
                m_statistics.replies[address] = answer.first;
                m_statistics.failures[address] = answer.second;
            }
            RenderReport();
        });
}

LRESULT CWndSummary::OnPageCommand(const QString& address)
{
    // Answers 1 for an address handled here and 0 for one that is not a page command.
    const QString decoded = DecodeFormValue(address);
    // Letter case changes by ASCII only, so a position in one text is the same in the other.
    const QString lower = AsciiLower(decoded);
    if (lower.contains(QLatin1String("__copyusers__")))
    {
        CopyShownRecipients();
        return 1;
    }
    if (lower.contains(QLatin1String("__sort__")))
    {
        if (SetSortKey(decoded, lower))
            RenderReport();
        return 1;
    }
    if (lower.contains(QLatin1String("__formpost__")))
    {
        // days is -1 when the keyword is missing; the separate check keeps that case from
        // rendering again.
        const int days = NumberAfter(decoded, lower, QStringLiteral("displaydays="));
        if (lower.contains(QLatin1String("displaydays=")))
        {
            // Only the page's own periods; anything else leaves the chart as it was.
            if (IsDisplayDayChoice(days))
                m_settings.displayDays = days;
            RenderReport();
        }
        return 1;
    }
    if (lower.contains(QLatin1String("__trackingmode__")))
    {
        SetTrackingMode(decoded, lower);
        RenderReport();
        return 1;
    }
    if (lower.contains(QLatin1String("activate_statistics")))
    {
        // Posted, so the settings open only after this navigation handler has returned.
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, ID_EMAIL_SETTINGS_SERVICES);
        return 1;
    }
    return 0;
}

bool CWndSummary::SetSortKey(const QString& decoded, const QString& lower)
{
    struct SortList
    {
        const char* keyword;
        int* key;
        int lastKey;
    };
    // lastKey is the highest column index each list accepts; only the Hot List table has the extra
    // clicks column.
    const SortList lists[] = {
        {"sorthotlist=", &m_settings.hotListSortKey, SortByClicksMostFirst},
        {"sortreadloglist=", &m_settings.readLogSortKey, SortByTimeLatestFirst},
        {"sortlinklist=", &m_settings.linkListSortKey, SortByTimeLatestFirst},
    };
    for (const SortList& list : lists)
    {
        const int key = NumberAfter(decoded, lower, QString::fromLatin1(list.keyword));
        // A -1 with the keyword present still counts as this list's command, so the page renders
        // again with the order unchanged.
        if (key == -1 && !lower.contains(QLatin1String(list.keyword)))
            continue;
        // A key the list has no column for leaves the order as it was.
        if (key >= 0 && key <= list.lastKey)
            *list.key = key;
        // The first list whose keyword appears takes the command.
        return true;
    }
    return false;
}

void CWndSummary::LookUpStatisticsService(const ndb::CNdbNewsletter& newsletter)
{
    // The site may be slow or silent: the report shows at once, and again once the site named
    // its statistics service. It is asked once for each newsletter shown.
    const QString newsletterId = newsletter.GetString(ndb::NewsletterId);
    // ResetReportSettings clears this on a new newsletter, and OnRefresh clears it while no
    // address is known; that is what lets the site be asked again.
    if (m_serviceAskedFor == newsletterId)
        return;
    m_serviceAskedFor = newsletterId;
    const ndb::CNdbSender& sender = newsletter.Sender();
    m_serviceLookup.Start<std::pair<QString, QorxResultCode>>(
        [address = sender.GetString(ndb::SenderSiteAccess650),
         user = sender.GetString(ndb::SenderSiteAccess630),
         password = sender.GetString(ndb::SenderSiteAccess631)]
        {
            QString found;
            const QorxResultCode result = CQorxInstaller().GetServiceUrl(
                address, QStringLiteral("ws_stats_newsletter"), user, password, found);
            return std::pair(result == QorxResult::Success ? found : QString(), result);
        },
        [this, newsletterId](const std::pair<QString, QorxResultCode>& lookup)
        {
            // An answer that arrives after the newsletter changed is dropped; the new newsletter
            // has its own lookup.
            const ndb::CNdbNewsletter* shown = m_context.GetCurrentNewsletter();
            if (!shown || shown->GetString(ndb::NewsletterId) != newsletterId)
                return;
            // A failure is shown with its reason; the next newsletter shown asks again.
            m_serviceUrl = lookup.first;
            m_serviceFailure = lookup.second;
            // On success m_serviceUrl is now set, so this render does not look it up again.
            RenderReport();
        });
}

void CWndSummary::SetTrackingMode(const QString& decoded, const QString& lower)
{
    if (lower.contains(QLatin1String("trackingmodehotlist")))
    {
        m_settings.trackingView = ReportSettings::HotList;
    }
    else if (lower.contains(QLatin1String("trackingmodeopened")))
    {
        m_settings.trackingView = ReportSettings::RecentlyOpened;
    }
    else if (lower.contains(QLatin1String("trackingmodelinks")))
    {
        m_settings.trackingView = ReportSettings::OneLink;
        // The skip of 1 steps over the character between keyword and index: "trackingmodeLinks_2"
        // gives 2.
        const int index = NumberAfter(decoded, lower, QStringLiteral("trackingmodelinks"), 1);
        // An index out of range switches the view but keeps the previous chosen link.
        if (index >= 0 && index < m_linkAddresses.size())
            m_settings.chosenLink = m_linkAddresses.at(index);
    }
}

void CWndSummary::CopyShownRecipients()
{
    const WaitCursor wait;
    const ndb::CNdbNewsletter* newsletter = m_context.GetCurrentNewsletter();
    if (!newsletter)
        return;
    std::map<QString, ndb::CNdbUser*> index;
    newsletter->Users().IndexByAddress(index);
    ndb::CNdbUserList copied;
    // A user reached through several shown rows is copied once.
    std::set<const ndb::CNdbUser*> taken;
    for (const QString& address : std::as_const(m_shownAddresses))
    {
        const auto found = index.find(address);
        if (found != index.end() && taken.insert(found->second).second)
            copied.AddUser(std::make_unique<ndb::CNdbUser>(*found->second));
    }
    CopyUsersToClipboard(copied);
}

LRESULT CWndSummary::OnBeforeNavigate(WPARAM, LPARAM address)
{
    // The LPARAM carries a pointer to the navigation address.
    return OnPageCommand(*reinterpret_cast<const QString*>(address));
}

LRESULT CWndSummary::OnContextMenu(WPARAM, LPARAM)
{
    return ShowBrowserContextMenu(m_browser, *this, ContextMenuId, 0);
}

LRESULT CWndSummary::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, Background);
    return 0;
}

LRESULT CWndSummary::OnSize(WPARAM, LPARAM size)
{
    // Default handling runs first, then the children are fitted to the width and height in the low
    // and high words.
    Default();
    LayOut(LOWORD(size), HIWORD(size));
    return 0;
}

void CWndSummary::LayOut(int width, int height)
{
    if (!m_toolbar.IsWindow())
        return;
    const int toolbarHeight = m_toolbar.CalcHeight();
    // The toolbar sits 3 pixels down and is 3 taller than its own height, and the browser starts 6
    // below that height. A 24-pixel toolbar in a 400-pixel window puts the browser at 30 with a
    // height of 370.
    m_toolbar.MoveWindow(0, 3, width, toolbarHeight + 3);
    if (m_browser.IsWindow())
        m_browser.MoveWindow(0, toolbarHeight + 6, width, height - toolbarHeight - 6);
}

LRESULT CWndSummary::OnShowWindow(WPARAM show, LPARAM)
{
    Default();
    // Only a show, not a hide, fetches the statistics again.
    if (show)
    {
        // Each showing asks the service afresh.
        m_statisticsFetch.Abandon();
        m_statistics = StatisticsCache();
        RenderReport();
    }
    return 0;
}

LRESULT CWndSummary::OnHelp(WPARAM, LPARAM)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(UM_SHOW_HELP, HelpTopic);
    return 0;
}

LRESULT CWndSummary::OnViewOverview(WPARAM, LPARAM)
{
    m_settings.view = ReportSettings::Overview;
    RenderReport();
    return 0;
}

LRESULT CWndSummary::OnViewTracking(WPARAM, LPARAM)
{
    m_settings.view = ReportSettings::Tracking;
    RenderReport();
    return 0;
}

void CWndSummary::OnUpdateViewOverview(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_settings.view == ReportSettings::Overview);
}

void CWndSummary::OnUpdateViewTracking(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_settings.view == ReportSettings::Tracking);
}

LRESULT CWndSummary::OnPrint(WPARAM, LPARAM)
{
    // Each of these commands reaches the browser only when it has that command enabled.
    m_browser.ExecCommandIfEnabled(IDM_PRINT);
    return 0;
}

LRESULT CWndSummary::OnPrintPreview(WPARAM, LPARAM)
{
    m_browser.ExecCommandIfEnabled(IDM_PRINTPREVIEW);
    return 0;
}

LRESULT CWndSummary::OnCopy(WPARAM, LPARAM)
{
    m_browser.ExecCommandIfEnabled(IDM_COPY);
    return 0;
}

LRESULT CWndSummary::OnRefresh(WPARAM, LPARAM)
{
    // Refresh asks the site anew: for the statistics, and for its service when it could not be
    // found (the reason stays shown until the site answers).
    m_statisticsFetch.Abandon();
    m_statistics = StatisticsCache();
    // With a known address only the statistics are fetched again; without one, the lookup may run
    // once more.
    if (m_serviceUrl.isEmpty())
        m_serviceAskedFor.clear();
    RenderReport();
    return 0;
}
