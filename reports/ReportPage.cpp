/*
 * Builds the HTML report page for one newsletter. Render first fills the state every other method
 * reads: the delivery counts, the recipients that have a log entry, and the link click counts,
 * which come from the statistics service or else from the layout's own links. It then writes the
 * head and either the tracking body or the overview. Every chart is an image whose address carries
 * its rows to the chart server, so a long bar chart is split over several images. A script in the
 * head swaps the read chart in once the page loads.
 */
#include "reports/ReportPage.h"

#include "base/HtmlEntities.h"
#include "base/ProgramName.h"
#include "base/TextHelpers.h"
#include "controls/ReasonText.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"
#include "reports/ReportText.h"
#include "reports/TrackingBody.h"
#include "x2/CssWriter.h"
#include "x2/LinkScheme.h"
#include "x2/X2Element.h"
#include "x2/X2TextHelpers.h"
#include "x2/X2Validator.h"

#include <QDateTime>

namespace
{
// Each value is written as the type parameter of a chart address, so the numbers matter as well as
// the names.
enum ChartType
{
    BarChart = 0,
    LineChart = 1,
    PieChart = 2,
};

// The recipients list's words for a failed delivery and for one that may have arrived.
constexpr quint32 FailedText = 15327;
constexpr quint32 UnknownText = 15346;
// The report's own word for the recipients that may or may not have the message.
constexpr quint32 UnknownLabel = 15263;
// What the delivery chart says while it has nothing to show.
constexpr quint32 NothingSentText = 15298;

// Row colors as plain integers; each goes unchanged into its row's y_ parameter of a chart
// address.
constexpr int DeliveredColor = 1093244;
constexpr int PendingColor = 57567;
constexpr int FailedColor = 3952078;
constexpr int UnknownColor = 10918030;
constexpr int OpenedColor = 12949068;
constexpr int UniqueClicksColor = 9013641;
constexpr int ClicksColor = 10315316;
constexpr int ForwardsColor = 10437063;

// Spacer keeps a fixed gap between boxes. TitleBar and MessageBox open a div and leave it open, so
// each use appends its text and then the closing tag.
const QString Spacer = QStringLiteral("<div style=\"height:14px;margin:0px;padding:0px;\"></div>\r\n");
const QString TitleBar = QStringLiteral(
    "<div style=\"width:100%;font-size:12px;color:#ffffff;background-color:#445472;padding:7px 12px "
    "7px 12px;font-weight:bold;margin:0px;\">");
const QString MessageBox =
    QStringLiteral("<div style=\"margin:12px;padding:7px 12px 7px 12px;border:solid 2px "
                   "#902626;background-color:#ffffff;color:#902626;\">");

// Formats seconds since the epoch as local time, using the format string held in the app's string
// table.
QString DateText(qint64 time)
{
    return FormatLocalTime(time, LoadAppString(9960));
}

// A link report's label is never longer than this: one row always fits in a chart's address.
constexpr int MaxLinkLabel = 300;

// The layout's own link addresses in its order, each once: plain web links that the layout does
// not mark as another kind of action.
QStringList LayoutLinks(const QString& html)
{
    QStringList links;
    CX2Validator document;
    document.ParseHtml(html);
    QList<CX2Element*> anchors;
    document.FindElementsByName(anchors, QStringLiteral("a"));
    for (const CX2Element* anchor : std::as_const(anchors))
    {
        const QString address = anchor->GetAttributeValue(QStringLiteral("href"));
        if (address.isEmpty() || anchor->GetChildCount() == 0 || !IsTrackableLink(address))
            continue;
        QString action;
        // A src_action_type declared in the anchor's name keeps the link out unless it is empty or
        // "ext"; when no declaration is found, the link stays.
        if (FindDeclarationInText(QStringLiteral("src_action_type"),
                                  anchor->GetAttributeValue(QStringLiteral("name")), action) &&
            !action.isEmpty() && action != QLatin1String("ext"))
            continue;
        // As the statistics service keeps it: where the reader's browser goes.
        const QString target = DecodeCharacterReferences(address);
        // Duplicates are judged after decoding, so hrefs that differ only in character references,
        // such as "&amp;" against "&", give one row, placed where the first one appears.
        if (!links.contains(target))
            links.append(target);
    }
    return links;
}

// The words for why the framework could not name its statistics service.
QString ServiceFailureText(QorxResultCode code)
{
    // Codes this switch does not list, RequestFailed among them, all get the general text.
    switch (code)
    {
    case QorxResult::ReplyNotUsable:
        return LoadAppString(15266);
    case QorxResult::NoDatabaseConnection:
        return LoadAppString(15267);
    case QorxResult::TablesMissing:
        return LoadAppString(15268);
    case QorxResult::ServiceNotInstalled:
        return LoadAppString(15269);
    case QorxResult::Refused:
        return LoadAppString(15270);
    default:
        return LoadAppString(15265);
    }
}

// Even rows are grey and odd rows white, and every row but the first has a top rule: rows 0, 1 and
// 2 come out grey without a rule, white with one, grey with one. Label and value go in as HTML, so
// callers must escape them. The two-argument arg fills both places in one pass, so a % inside them
// is not read as a placeholder.
QString SummaryRow(int index, const QString& label, const QString& value)
{
    const QString border = index > 0 ? QStringLiteral("border-top:solid 1px #d6d7da;") : QString();
    return QStringLiteral("\t<tr style=\"background-color:%1;\">\r\n")
               .arg(index % 2 ? "#ffffff" : "#f6f7f7") +
           QStringLiteral("\t\t<td style=\"vertical-align:middle;padding:7px 12px 7px 12px;font-weight:bold;"
                          "white-space:nowrap;%1\">%2</td>\r\n")
               .arg(border, label) +
           QStringLiteral(
               "\t\t<td style=\"vertical-align:middle;padding:7px 12px 7px 0px;width:100%;%1\">%2</td>\r\n")
               .arg(border, value) +
           QStringLiteral("\t</tr>\r\n");
}

// The escaped text, shortened with its full text as a tooltip when longer than the limit.
QString ShortText(const QString& text, int limit, const QString& before = {}, const QString& after = {})
{
    QString shortText = text;
    // When ShortenWithEllipsis returns false, the text is written whole with no span.
    if (!ShortenWithEllipsis(shortText, limit))
        return before + EncodeHtmlEntities(text) + after;
    // before and after go in unescaped and must already be HTML, as the &lt; and &gt; around the
    // sender address are; they wrap both the tooltip and the shown text.
    return QStringLiteral("<span title=\"") + before + EncodeHtmlEntities(text) + after +
           QStringLiteral("\">") + before + EncodeHtmlEntities(shortText) + after + QStringLiteral("</span>");
}
} // namespace

// m_statisticsOn needs both the tracking and the dynamic services setting of the sender, while
// m_trackingOn needs tracking alone. RenderOverview picks its chart message by the second and
// fetches statistics only by the first.
CReportPage::CReportPage(const ndb::CNdbNewsletter& newsletter, const ReportSettings& settings,
                         const QString& serviceUrl, const QString& fontFace, ServerUrlMaker makeServerUrl,
                         StatisticsCache* cache)
    : m_newsletter(newsletter), m_settings(settings), m_fontFace(fontFace),
      m_makeServerUrl(std::move(makeServerUrl)),
      m_reader({serviceUrl, newsletter.Sender().GetString(ndb::SenderSiteAccess630),
                newsletter.Sender().GetString(ndb::SenderSiteAccess631),
                newsletter.GetString(ndb::NewsletterId)},
               cache),
      m_statisticsOn(newsletter.Sender().GetBool(ndb::SenderTracking, false) &&
                     newsletter.Sender().GetBool(ndb::SenderDynamicServices, false)),
      m_trackingOn(newsletter.Sender().GetBool(ndb::SenderTracking, false))
{
}

QString CReportPage::Render()
{
    // Each member Render fills is reset first, so a second call rebuilds the page from the
    // newsletter as it is now.
    m_shownAddresses.clear();
    CountDeliveryStatus(m_newsletter, m_counts);
    // Only recipients with a log entry count as sent, and CountRecipientsOnly matches statistics
    // addresses against this map. The map holds pointers into the newsletter's user list, and a
    // repeated address keeps the last user.
    m_sentRecipients.clear();
    for (const auto& user : m_newsletter.Users().GetUsers())
    {
        const QString address = user->GetString(ndb::UserEmail);
        if (m_newsletter.Log().FindEntry(address))
            m_sentRecipients[address] = user.get();
    }
    m_links.clear();
    if (m_statisticsOn)
        m_reader.FetchAllTrackers(m_links);
    m_layoutLinks = LayoutLinks(m_newsletter.Layout().GetString(ndb::LayoutHtml));
    // When there are no tracker counts (statistics off, nothing fetched or nothing tracked), the
    // layout's links are listed with 0 so the link report still names them.
    if (m_links.empty())
    {
        for (const QString& link : std::as_const(m_layoutLinks))
            m_links.try_emplace(link, 0);
    }

    bool withScript = false;
    QString page = RenderHead(withScript);
    page += QStringLiteral("<body");
    // RenderHead sets withScript only when it wrote the read script, so the onload call never
    // names a missing function; any error inside the call is swallowed.
    if (withScript)
        page +=
            QStringLiteral(" onload=\"try { RenderGraph(%1); } catch(e) {}\"").arg(m_settings.displayDays);
    page += QStringLiteral(">\r\n");
    // The tracking body is handed the page itself only after the counts, recipients and links
    // above are in place.
    if (m_settings.view == ReportSettings::Tracking)
        page += CTrackingBody(*this).Render();
    else
        page += RenderOverview();
    page += QStringLiteral("</body></html>");
    return page;
}

QString CReportPage::RenderHead(bool& withScript) const
{
    QString head =
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
                       "<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\" />\r\n"
                       "<meta name=\"generator\" content=\"") +
        ProgramBanner + QStringLiteral("\" />\r\n");
    head += QStringLiteral("<title>") + EncodeHtmlEntities(m_newsletter.GetString(ndb::NewsletterName)) +
            QStringLiteral("</title>\r\n");
    ReadLogMap readLog;
    // Through short-circuiting, FetchReadLog is called only for the overview with statistics on; a
    // failed fetch or an empty log leaves the page without a script.
    withScript = m_settings.view == ReportSettings::Overview && m_statisticsOn &&
                 m_reader.FetchReadLog(readLog) && !readLog.empty();
    if (withScript)
        head += RenderReadScript(readLog);
    // The face name as a CSS string: nothing in it ends the value, the rule or the style element.
    const QString face = WriteCssString(m_fontFace);
    // The boxes class is the one RenderOverview gives its side-by-side table.
    const QStringList rules{
        QStringLiteral("@media print { .printhide { display:none; } }"),
        QStringLiteral("@media screen { .printshow { display:none; } }"),
        QStringLiteral("body { font-family:%1,arial;margin:12px;}").arg(face),
        QStringLiteral("a { color:#ffffff;text-decoration:none; }"),
        QStringLiteral("a:hover { text-decoration:underline; }"),
        QStringLiteral("form, td, select, div { margin:0;padding:0;font-family:%1,arial;font-size:12px; }")
            .arg(face),
        QStringLiteral("p { margin:0;padding:0pt 0pt 2pt 0pt;font-family:%1,arial;font-size:12px; }")
            .arg(face),
        QStringLiteral(
            "#table_heading_row td { font-size:12px;color:#ffffff;background-color:#445472;padding:7px 12px "
            "7px 12px;font-weight:bold;white-space:nowrap; }"),
        QStringLiteral(
            ".td { vertical-align:top;padding:4px 2px 4px 12px;font-size:11px;white-space:nowrap; }"),
        QStringLiteral(
            ".td_border { vertical-align:top;padding:4px 2px 4px 12px;font-size:11px;white-space:nowrap;"
            "border-top:solid 1px #d6d7da; }"),
        QStringLiteral(
            ".td_last { vertical-align:top;padding:4px 12px 4px 12px;font-size:11px;white-space:nowrap; }"),
        QStringLiteral(
            ".td_last_border { vertical-align:top;padding:4px 12px 4px 12px;font-size:11px;white-space:"
            "nowrap;border-top:solid 1px #d6d7da; }"),
        QStringLiteral(".bgodd { background-color:#f6f7f7; }"),
        QStringLiteral(".bgeven { background-color:#ffffff; }"),
        QStringLiteral(".td_graph_1 { vertical-align:middle;text-align:left;width:110px; }"),
        QStringLiteral(
            ".div_graph_1 { width:100px;height:11px;margin:0px 10px 0px 0px;padding:0px;border:solid 1px "
            "#d6d7da; }"),
        QStringLiteral(
            ".div_graph_2 { width:100px;height:11px;background-color:#34669d;float:left;padding:0px;"
            "margin:0px; }"),
        QStringLiteral(
            ".td_graph_2 { vertical-align:middle;text-align:right;white-space:nowrap;font-size:11px; }"),
        // The page reflows at the window's width: boxes and charts narrow to it, and boxes that
        // stand side by side go one under the other.
        QStringLiteral("div { max-width:100%; }"),
        QStringLiteral("img { max-width:100%;height:auto; }"),
        QStringLiteral(".boxes > tbody > tr > td { display:inline-block;vertical-align:top; }"),
    };
    head += QStringLiteral("<style type=\"text/css\">\r\n") + rules.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\n</style>\r\n</head>\r\n");
    return head;
}

QString CReportPage::RenderReadScript(const ReadLogMap& readLog) const
{
    // Every choice's chart address is built here, so picking a number of days swaps the line
    // chart's image in the browser without asking the program. A value matching no choice leaves
    // the image as it is.
    QString script = QStringLiteral("<script type=\"text/javascript\">\r\n//<![CDATA[\r\n"
                                    "function RenderGraph(nDisplayDays)\r\n{\r\n\ttry {\r\n");
    for (int days : DisplayDayChoices)
    {
        // Over 28 days the chart is weekly, which MakeReadStatistics decides by the same test.
        const QString option = days > 28 ? QStringLiteral("&numbetweendivisor=4") : QString();
        script += QStringLiteral("\t\tif(nDisplayDays == %1) {\r\n").arg(days);
        script += QStringLiteral("\t\t\tdocument.all[\"linegraphimage\"].src = \"") +
                  BuildGraphUrl(LineChart, MakeReadStatistics(readLog, days), option) +
                  QStringLiteral("\";\r\n");
        script += QStringLiteral("\t\t\treturn;\r\n\t\t}\r\n");
    }
    // On any script error, the function falls back to submitting the day form that
    // RenderGraphBlock draws above the line chart.
    script +=
        QStringLiteral("\t} catch(e) {\r\n\t\ttry { document.all['linegraphform'].submit(); } catch(e) {}\r\n"
                       "\t}\r\n}\r\n//]]>\r\n</script>\r\n");
    return script;
}

CGraphData CReportPage::MakeReadStatistics(const ReadLogMap& readLog, int days)
{
    // Over 28 days each row sums a week: 56 days give 8 rows, each labelled with the date of its
    // first day. Only whole weeks make rows, because a sum is written only on every seventh day.
    const bool weekly = days > 28;
    CGraphData data(1, weekly ? days / 7 : days);
    // An empty log still gives the full number of rows, unlabelled and zero.
    if (readLog.empty())
        return data;
    // Days step by the calendar, so a day after a clock change still finds its midnight.
    const QDate start = QDateTime::fromSecsSinceEpoch(readLog.begin()->first).date();
    QString label;
    int sum = 0;
    for (int day = 0; day < days; ++day)
    {
        // Log keys are matched exactly against local midnights, so a count is found only when its
        // key is that day's midnight in seconds.
        const qint64 time = QDateTime(start.addDays(day), QTime(0, 0)).toSecsSinceEpoch();
        const auto found = readLog.find(time);
        const int count = found == readLog.end() ? 0 : found->second;
        // The label is the date of day 0, 7, 14 and so on: daily charts show it on those rows
        // only, weekly charts on each row.
        if (day % 7 == 0)
            label = DateText(time);
        if (!weekly)
        {
            data.SetRowLabel(day, day % 7 == 0 ? label : QString(), OpenedColor);
            data.SetValue(day, 0, float(count));
            continue;
        }
        sum += count;
        if (day % 7 == 6)
        {
            data.SetRowLabel(day / 7, label, OpenedColor);
            data.SetValue(day / 7, 0, float(sum));
            sum = 0;
        }
    }
    return data;
}

QString CReportPage::BuildGraphUrl(int chartType, const CGraphData& data, const QString& option,
                                   int* kept) const
{
    // m_makeServerUrl turns the chart path into a full address; option is appended as given, so
    // callers pass it ready for a query string.
    auto head = [&](int rows)
    {
        return m_makeServerUrl(
            QStringLiteral("kvgraph?type=%1&cols=1&rows=%2%3").arg(chartType).arg(rows).arg(option));
    };
    // The row count is written as the number of rows that fit, so a cut chart shows no empty
    // bars; its text never grows by the cut.
    QString rows;
    int count = 0;
    const int headLength = int(head(data.GetRowCount()).size());
    for (; count < data.GetRowCount(); ++count)
    {
        // Built by joining: an encoded label is full of "%" that a placeholder would take.
        const QString row = QString::number(count);
        // For row 3 labelled Opened with value 12.7, the piece is
        // &i_3=Opened&y_3=<color>&d_0_3=12, since values are cut to whole numbers.
        const QString piece = QStringLiteral("&i_") + row + u'=' + UrlEncodeUtf8(data.GetRowLabel(count)) +
                              QStringLiteral("&y_") + row + u'=' + QString::number(data.GetRowColor(count)) +
                              QStringLiteral("&d_0_") + row + u'=' +
                              QString::number(int(data.GetValue(count, 0)));
        // Rows stop at the first one that does not fit, even if a later one is shorter. The rows
        // kept are therefore always the leading ones, and BuildGraphUrls can go on from the next.
        if (headLength + rows.size() + piece.size() > MaxChartAddress)
            break;
        rows += piece;
    }
    // kept tells the caller how many rows fit, which may be 0.
    if (kept)
        *kept = count;
    return head(count) + rows;
}

QStringList CReportPage::BuildGraphUrls(int chartType, const CGraphData& data, const QString& option) const
{
    int kept = 0;
    const QString whole = BuildGraphUrl(chartType, data, option, &kept);
    // Only bar charts are split; any other type keeps its one address, cut to the rows that fit.
    if (chartType != BarChart || kept == data.GetRowCount())
        return {whole};
    // The pieces share the whole chart's scale: a bar is as long in each for the same count.
    const QString pieceOption = option + QStringLiteral("&maxvalue=") + QString::number(data.GetMaxValue());
    QStringList urls;
    // Each pass copies the rows not yet shown and takes as many as fit: with 120 rows of which 45
    // fit, the next image starts at row 45. The first image is rebuilt too, so it also carries the
    // shared maximum.
    for (int first = 0; first < data.GetRowCount();)
    {
        CGraphData rest(1, data.GetRowCount() - first);
        for (int row = 0; row < rest.GetRowCount(); ++row)
        {
            rest.SetRowLabel(row, data.GetRowLabel(first + row), data.GetRowColor(first + row));
            rest.SetValue(row, 0, data.GetValue(first + row, 0));
        }
        const QString url = BuildGraphUrl(chartType, rest, pieceOption, &kept);
        if (kept == 0)
            break; // a row longer than any address: the labels are bounded so that none is
        urls.append(url);
        first += kept;
    }
    return urls;
}

QString CReportPage::RenderGraphBlock(int chartType, const CGraphData& data, const QString& title,
                                      const QString& option, const QString& message, int width,
                                      int height) const
{
    QString block = QStringLiteral("<div style=\"overflow:hidden;");
    // Two pixels come off each size for the 1px border on both sides, so the box's outer size is
    // width by height; a height of 0 leaves the height to the content.
    block += height > 0 ? QStringLiteral("width:%1px;height:%2px;").arg(width - 2).arg(height - 2)
                        : QStringLiteral("width:%1px;").arg(width - 2);
    block += QStringLiteral("border:solid 1px #445472;background-color:#eaebec;\">\r\n");
    // Only a line chart with statistics on gets the day selector, whose change calls the head's
    // RenderGraph.
    if (chartType == LineChart && m_statisticsOn)
    {
        block += QStringLiteral("<div "
                                "style=\"width:100%;height:25px;font-size:12px;color:#ffffff;background-"
                                "color:#445472;padding:4px "
                                "12px 0px 12px;font-weight:bold;margin:0px;\">\r\n<form "
                                "action=\"__FORMPOST__.htm\" id=\"linegraphform\" "
                                "method=\"get\" style=\"float:right;margin:0px;padding:0px;\">\r\n<div "
                                "style=\"margin:0px;padding:0px;\">\r\n\t<select name=\"displaydays\" "
                                "id=\"displaydays\" onchange=\"try { "
                                "RenderGraph(document.all['displaydays'].options[document.all["
                                "'displaydays'].selectedIndex].value); } catch(e) {}\" "
                                "style=\"margin-right:18px;margin-bottom:0px;"
                                "padding:0px;\">\r\n");
        for (size_t i = 0; i < DisplayDayChoices.size(); ++i)
        {
            const int days = DisplayDayChoices[i];
            // Labels come from consecutive string ids starting at FirstDisplayDayLabel, so those
            // strings must follow the order of DisplayDayChoices.
            block += QStringLiteral("\t\t<option value=\"%1\"%2>%3</option>\r\n")
                         .arg(QString::number(days),
                              days == m_settings.displayDays ? QStringLiteral(" selected =\"selected\"")
                                                             : QString(),
                              LoadAppString(FirstDisplayDayLabel + quint32(i)));
        }
        block += QStringLiteral("\t</select>\r\n</div>\r\n</form>\r\n<span "
                                "style=\"float:left;margin-top:4px;margin-bottom:0px;"
                                "padding:0px;\">") +
                 title + QStringLiteral("</span>\r\n</div>\r\n");
    }
    else
    {
        block += TitleBar + title + QStringLiteral("</div>\r\n");
    }
    // message goes in as HTML, which is how ProblemText builds it, already escaped.
    if (!message.isEmpty())
        block += MessageBox + message + QStringLiteral("</div>");
    for (const QString& url : BuildGraphUrls(chartType, data, option))
    {
        block += QStringLiteral("<img src=\"") + EncodeHtmlEntities(url) +
                 QStringLiteral("\" style=\"border:none;display:block;\" alt=\"") +
                 EncodeHtmlEntities(title) + QStringLiteral("\" title=\"") + EncodeHtmlEntities(title) +
                 QStringLiteral("\"");
        // Only bar charts are ever split, so a line chart gets one image and its id stays unique
        // for the script.
        if (chartType == LineChart)
            block += QStringLiteral(" id=\"linegraphimage\"");
        block += QStringLiteral(" />");
    }
    block += QStringLiteral("</div>\r\n");
    return block;
}

QString CReportPage::SenderText() const
{
    const QString name = m_newsletter.Sender().GetString(ndb::SenderFromName);
    const QString address = m_newsletter.Sender().GetString(ndb::SenderFromAddress);
    // The name is cut at 40 characters and the address at 38 plus its angle brackets. With both
    // present they take two lines; with neither, the cell gets a non-breaking space so it is not
    // empty.
    const QString namePart = name.isEmpty() ? QString() : ShortText(name, 40);
    const QString addressPart = address.isEmpty()
                                    ? QString()
                                    : ShortText(address, 38, QStringLiteral("&lt;"), QStringLiteral("&gt;"));
    if (!namePart.isEmpty() && !addressPart.isEmpty())
        return namePart + QStringLiteral("<br />") + addressPart;
    if (namePart.isEmpty() && addressPart.isEmpty())
        return QStringLiteral("&nbsp;");
    return namePart + addressPart;
}

QString CReportPage::DateSentText() const
{
    QDateTime first;
    QDateTime last;
    if (!m_newsletter.Log().GetDateRange(first, last))
        return QStringLiteral("&nbsp;");
    // Both ends become local midnights, so a send from 23:50 to 00:10 the next day shows two
    // dates, while a send within one day shows one.
    const qint64 firstDay = LocalMidnight(first.toSecsSinceEpoch());
    const qint64 lastDay = LocalMidnight(last.toSecsSinceEpoch());
    if (lastDay - firstDay >= 86400)
        return DateText(firstDay) + QStringLiteral(" - ") + DateText(lastDay);
    return DateText(firstDay);
}

QString CReportPage::RenderSummaryBox() const
{
    // One or more delivered recipients get an extra text after the number; with none, the cell
    // shows just 0.
    const QString sent =
        m_counts.delivered >= 1
            ? QStringLiteral("%1 &nbsp; (%2)").arg(m_counts.delivered).arg(LoadAppString(15235))
            : QString::number(m_counts.delivered);
    // Rows alternate colors in this order, so inserting a pair shifts the shading of every row
    // below it.
    const std::pair<QString, QString> pairs[] = {
        {LoadAppString(15229), ShortText(m_newsletter.GetString(ndb::NewsletterName), 40)},
        {LoadAppString(15230), SenderText()},
        {LoadAppString(15231), DateSentText()},
        {LoadAppString(15232), QString::number(m_counts.total)},
        {LoadAppString(15233), QString::number(m_counts.notSent)},
        {LoadAppString(15234), sent},
        {LoadAppString(UnknownLabel), QString::number(m_counts.unknown)},
    };
    QString box =
        QStringLiteral("<div style=\"overflow:hidden;width:376px;height:248px;border:solid 1px #445472;"
                       "background-color:#eaebec;\">\r\n") +
        TitleBar + LoadAppString(15210) + QStringLiteral("</div>\r\n");
    box +=
        QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:100%;\">\r\n");
    int index = 0;
    for (const auto& [label, value] : pairs)
        box += SummaryRow(index++, label, value);
    box += QStringLiteral("</table>\r\n</div>\r\n");
    return box;
}

QString CReportPage::RenderUndeliveredBox() const
{
    // Who did not get the newsletter and why, as the server, the network or the returned mail
    // said it: every failed recipient, and every other one not reached that has a reason. A long
    // list shows its first rows and how many more there are.
    constexpr int MaxRows = 50;
    QString rows;
    int count = 0;
    for (const auto& user : m_newsletter.Users().GetUsers())
    {
        const QString address = user->GetString(ndb::UserEmail);
        const ndb::CNdbLogEntry* entry = m_newsletter.Log().FindEntry(address);
        if (!entry)
            continue;
        const int status = entry->GetInt(ndb::LogEntryStatus);
        const bool failed = status == ndb::NdbSendFailed || status == ndb::NdbSendFailedPermanently;
        QString reason = StoredReasonText(entry->GetString(ndb::LogEntryReason));
        if (reason.isEmpty() && failed)
            reason = LoadAppString(FailedText);
        else if (reason.isEmpty() && status == ndb::NdbSendUnknown)
            reason = LoadAppString(UnknownText);
        // Sent and status 0 recipients never appear; failed and unknown ones always have a reason
        // through the fallback texts, and other statuses, pending among them, appear only with a
        // stored reason.
        if (reason.isEmpty() || status == ndb::NdbSendSent || status == 0)
            continue;
        // The reason wraps rather than being cut: it is what the person came to read.
        if (count < MaxRows)
            rows += SummaryRow(count, ShortText(address, 40), EncodeHtmlEntities(reason));
        // count goes on past MaxRows so the closing row can say how many were left out: 73
        // matching recipients give 50 rows and one saying 23 more.
        ++count;
    }
    // With no such recipient, the box and its spacer are left out entirely.
    if (count == 0)
        return {};
    if (count > MaxRows)
        rows += SummaryRow(MaxRows, QString(), EncodeHtmlEntities(LoadAppString(15262).arg(count - MaxRows)));
    return QStringLiteral("<div style=\"overflow:hidden;width:700px;border:solid 1px #445472;"
                          "background-color:#eaebec;\">\r\n") +
           TitleBar + LoadAppString(15261) + QStringLiteral("</div>\r\n") +
           QStringLiteral(
               "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:100%;\">\r\n") +
           rows + QStringLiteral("</table>\r\n</div>\r\n") + Spacer;
}

QString CReportPage::RenderBounceCheckFailure() const
{
    // Drawn only when m_bounceCheckFailure holds a failure; its reason is escaped before
    // FormatResourceText puts it into the resource string.
    if (m_bounceCheckFailure.IsEmpty())
        return {};
    return QStringLiteral("<div style=\"overflow:hidden;width:700px;border:solid 1px #445472;"
                          "background-color:#eaebec;\">\r\n") +
           TitleBar + LoadAppString(15272) + QStringLiteral("</div>\r\n") + MessageBox +
           FormatResourceText(LoadAppString(15273), {EncodeHtmlEntities(ReasonText(m_bounceCheckFailure))}) +
           QStringLiteral("</div></div>\r\n") + Spacer;
}

QString CReportPage::RenderOverview() const
{
    // The pie leaves notSent out: pending recipients get their own slice, both kinds of failure
    // share one, and recipients with no entry or status 0 have none.
    CGraphData delivery(1, 4);
    delivery.SetRowLabel(0, LoadAppString(15207), DeliveredColor);
    delivery.SetValue(0, 0, float(m_counts.delivered));
    delivery.SetRowLabel(1, LoadAppString(15208), PendingColor);
    delivery.SetValue(1, 0, float(m_counts.pending));
    delivery.SetRowLabel(2, LoadAppString(15209), FailedColor);
    delivery.SetValue(2, 0, float(m_counts.failed + m_counts.failedPermanently));
    delivery.SetRowLabel(3, LoadAppString(UnknownLabel), UnknownColor);
    delivery.SetValue(3, 0, float(m_counts.unknown));

    QString body = RenderBounceCheckFailure();
    body += QStringLiteral(
        "<table class=\"boxes\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n\t<tr>\r\n\t\t<td>");
    body += RenderSummaryBox();
    body += QStringLiteral(
        "</td>\r\n\t\t<td><div style=\"width:14px;margin:0px;padding:0px;\"></div></td>\r\n\t\t<td>");
    // As high as the summary beside it, which holds a row for every figure.
    // Before the first send the pie would have no slice: its place says so in words instead.
    const int charted = m_counts.delivered + m_counts.pending + m_counts.failed + m_counts.failedPermanently +
                        m_counts.unknown;
    // The text box is 308 by 248, the size RenderGraphBlock gives the pie's 310 by 250 after
    // taking off the border, so either way the two boxes line up.
    if (charted == 0)
        body +=
            QStringLiteral("<div style=\"overflow:hidden;width:308px;height:248px;border:solid 1px #445472;"
                           "background-color:#eaebec;\">\r\n") +
            TitleBar + LoadAppString(15211) + QStringLiteral("</div>\r\n") + MessageBox +
            LoadAppString(NothingSentText) + QStringLiteral("</div></div>\r\n");
    else
        body += RenderGraphBlock(PieChart, delivery, LoadAppString(15211), {}, {}, 310, 250);
    body += QStringLiteral("</td>\r\n\t</tr>\r\n</table>\r\n") + Spacer;
    body += RenderUndeliveredBox();

    int opened = 0, uniqueClicks = 0, clicks = 0, forwards = 0;
    // Works on a copy, so CountRecipientsOnly can rewrite counts while m_links stays as Render
    // left it.
    LinkCountMap links = m_links;
    // Without statistics, or with nothing delivered, nothing is fetched and every tracked figure
    // stays 0.
    if (m_statisticsOn && m_counts.delivered > 0)
    {
        m_reader.FetchOverview(opened, uniqueClicks, clicks, forwards);
        // The service's figures are replaced by ones counting only recipients with a log entry,
        // wherever the summary can be fetched.
        CountRecipientsOnly(opened, uniqueClicks, clicks, links);
    }
    // Without tracking, the charts carry a fixed notice; with tracking, they carry ProblemText,
    // which is empty when nothing went wrong.
    const QString message = m_trackingOn ? ProblemText() : LoadAppString(15236);
    // The delivered bar is also 0 without statistics, so that chart is then all zero.
    const int values[] = {m_statisticsOn ? m_counts.delivered : 0, opened, uniqueClicks, clicks, forwards};
    const int labels[] = {15207, 15212, 15213, 15214, 15215};
    const int colors[] = {DeliveredColor, OpenedColor, UniqueClicksColor, ClicksColor, ForwardsColor};
    CGraphData overview(1, 5);
    for (int row = 0; row < 5; ++row)
    {
        overview.SetRowLabel(row, LoadAppString(quint32(labels[row])), colors[row]);
        overview.SetValue(row, 0, float(values[row]));
    }
    body += RenderGraphBlock(BarChart, overview, LoadAppString(15216), QStringLiteral("&widthbar=520"),
                             message, 702, 0) +
            Spacer;

    // Seven zero rows dated today stand as the read chart's first image; when the head's onload
    // script was written, it replaces this image with the read-log chart.
    CGraphData placeholder(1, 7);
    const QString today = DateText(QDateTime::currentSecsSinceEpoch());
    for (int row = 0; row < 7; ++row)
        placeholder.SetRowLabel(row, today, OpenedColor);
    body += RenderGraphBlock(LineChart, placeholder, LoadAppString(15217), {}, message, 702, 0) + Spacer;

    return body + RenderLinkReport(message, links);
}

QString CReportPage::ProblemText() const
{
    // Without statistics, nothing was fetched, so no problem is reported.
    if (!m_statisticsOn)
        return {};
    QString why;
    // A failure to find the service is reported before any failed request; an unreachable service
    // is worded as RequestFailed, which falls to the general text.
    if (m_serviceFailure != QorxResult::Success)
        why = ServiceFailureText(m_serviceFailure);
    else if (m_reader.HasFailed())
        why =
            m_reader.WasUnreachable() ? ServiceFailureText(QorxResult::RequestFailed) : LoadAppString(15271);
    return why.isEmpty() ? QString() : FormatResourceText(LoadAppString(15264), {EncodeHtmlEntities(why)});
}

void CReportPage::CountRecipientsOnly(int& opened, int& uniqueClicks, int& clicks, LinkCountMap& links) const
{
    // The service counts whatever address a tracked link or the open picture was given, a test
    // send's or a made-up one too.
    int readCount = 0;
    StatisticsRowList readers;
    LinkCountMap linkCounts;
    LinkUsersMap linkUsers;
    // If FetchSummary fails, opened and uniqueClicks keep FetchOverview's figures.
    if (m_reader.FetchSummary(readCount, readers, linkCounts, linkUsers, CStatisticsReader::AllUsers,
                              CStatisticsReader::AllUsers))
    {
        opened = CountRecipients(readers);
        uniqueClicks = 0;
        for (const auto& [link, users] : linkUsers)
        {
            // uniqueClicks adds up, link by link, the recipients who clicked it, so a recipient
            // who clicked two links counts twice.
            uniqueClicks += CountRecipients(users);
            // Every user listed for a link clicked it: a site that does not say how often keeps
            // its own count.
            if (std::any_of(users.begin(), users.end(),
                            [](const StatisticsRow& row) { return row.clicks <= 0; }))
                continue;
            int recipientClicks = 0;
            for (const StatisticsRow& row : users)
            {
                if (m_sentRecipients.contains(row.address))
                    recipientClicks += row.clicks;
            }
            // For example, a link with rows for a recipient with 3 clicks and a test address with
            // 2 gets 3. operator[] also adds a link the trackers did not list.
            links[link] = recipientClicks;
        }
    }
    StatisticsRowList clickers;
    // clicks is replaced only when FetchUserTrackers succeeds, and negative counts add nothing.
    if (m_reader.FetchUserTrackers(clickers))
    {
        clicks = 0;
        for (const StatisticsRow& row : clickers)
        {
            if (m_sentRecipients.contains(row.address))
                clicks += std::max(0, row.clicks);
        }
    }
}

int CReportPage::CountRecipients(const StatisticsRowList& rows) const
{
    // A row list naming the same recipient twice counts that recipient twice.
    return int(std::count_if(rows.begin(), rows.end(),
                             [this](const StatisticsRow& row)
                             { return m_sentRecipients.contains(row.address); }));
}

QString CReportPage::RenderLinkReport(const QString& message, const LinkCountMap& counts) const
{
    // With no link at all, the box shows the statistics message in place of a chart, or a fixed
    // text when that message is empty.
    if (counts.empty())
    {
        return QStringLiteral(
                   "<div style=\"overflow:hidden;width:700px;border:solid 1px #445472;background-color:"
                   "#eaebec;padding:0px;\">\r\n\t") +
               TitleBar + LoadAppString(15218) + QStringLiteral("</div>\r\n") + MessageBox +
               (message.isEmpty() ? LoadAppString(15237) : message) + QStringLiteral("</div></div>\r\n") +
               Spacer;
    }
    // The newsletter's links in its order, then any the service knows that the newsletter no
    // longer holds.
    QStringList order = m_layoutLinks;
    for (const auto& [address, count] : counts)
    {
        if (!order.contains(address))
            order.append(address);
    }
    CGraphData links(1, int(order.size()));
    for (int row = 0; row < order.size(); ++row)
    {
        QString label = order.at(row);
        // Labels are cut to MaxLinkLabel, but counts are looked up by the full address; a link
        // missing from the counts gets 0.
        ShortenWithEllipsis(label, MaxLinkLabel);
        const auto found = counts.find(order.at(row));
        links.SetRowLabel(row, label, ClicksColor);
        links.SetValue(row, 0, float(found == counts.end() ? 0 : found->second));
    }
    // BuildGraphUrls spreads a long list of links over several images, all drawn on one scale.
    return RenderGraphBlock(BarChart, links, LoadAppString(15218), QStringLiteral("&widthbar=350"), message,
                            702, 0) +
           Spacer;
}
