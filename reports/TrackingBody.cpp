/*
 * Builds the Tracking body of the report page as XHTML, reading and writing CReportPage through a
 * friend reference. Render puts the view chooser first, because RenderChooser refills the page's
 * list of link addresses and picks the printed title. The chosen view follows. Each view asks the
 * page's statistics reader for rows and joins them to the newsletter's recipients with
 * JoinRecipients. RenderTable then sorts them, prints only recipients' rows and appends their
 * addresses to the page's shown addresses. A view with no such rows shows a message box instead.
 */
#include "reports/TrackingBody.h"

#include "base/HtmlEntities.h"
#include "base/TextHelpers.h"
#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"
#include "reports/ReportPage.h"
#include "reports/ReportText.h"

#include <algorithm>

namespace
{
QString CountText(int count, quint32 one, quint32 many)
{
    // A count of exactly 1 takes the singular string as it is; any other count, 0 included, goes
    // into the plural string's placeholder.
    return count == 1 ? LoadAppString(one)
                      : FormatResourceText(LoadAppString(many), {QString::number(count)});
}

QString ContactText(const ndb::CNdbUser& user)
{
    QStringList entries;
    // Each phone field is paired with the id of the label printed after its number; empty fields
    // are left out.
    const std::pair<int, quint32> phones[] = {
        {ndb::UserBusinessPhone, 15243}, {ndb::UserHomePhone, 15244}, {ndb::UserMobilePhone, 15245}};
    for (const auto& [field, label] : phones)
    {
        const QString number = user.GetString(field);
        if (!number.isEmpty())
            entries << number + QStringLiteral(" (") + LoadAppString(label) + QStringLiteral(")");
    }
    // Entries are joined by CRLF. RenderTable escapes the text first and only then turns these
    // breaks into HTML, so the breaks survive the escaping.
    return entries.join(QStringLiteral("\r\n"));
}

QString CellText(const QString& text)
{
    // An empty value becomes a non-breaking space rather than an empty cell; anything else is
    // entity-escaped.
    return text.isEmpty() ? QStringLiteral("&nbsp;") : EncodeHtmlEntities(text);
}

QString Cell(const QString& kind, int row, const QString& content)
{
    // Every row after the first gets the "_border" class variant: kind "td" gives class "td" for
    // row 0 and "td_border" for row 2.
    return QStringLiteral("\t\t\t<td class=\"%1%2\">%3</td>\r\n")
        .arg(kind, row > 0 ? QStringLiteral("_border") : QString(), content);
}
} // namespace

QString CTrackingBody::Render()
{
    // Cleared here and refilled by RenderChooser, so option indexes match this list.
    m_page.m_linkAddresses.clear();
    QString title;
    QString body =
        QStringLiteral("<table cellpadding=\"0\" cellspacing=\"0\" style=\"width:100%;border:solid 1px "
                       "#445472;padding:0px;margin:0px;\">\r\n\t<tr>\r\n\t\t<td>\r\n");
    body += RenderChooser(title);
    // The title paragraph is printed, while the chooser above it is hidden in print.
    body +=
        QStringLiteral("\t<p class=\"printshow\" style=\"padding:7px 12px 0px 12px;margin:0px;font-size:13px;"
                       "color:#445472;font-weight:bold;\">") +
        EncodeHtmlEntities(title) + QStringLiteral("</p>\r\n");
    // The script caps the drop-down at 650 pixels wide and does nothing where document.all is
    // missing.
    body +=
        QStringLiteral("<script type=\"text/javascript\">\r\n//<![CDATA[\r\n\ttry { "
                       "if(document.all.trackingmode_sel.clientWidth > 650) { "
                       "document.all.trackingmode_sel.style.width = \"650px\"; } } catch(e) {}\r\n//]]>\r\n"
                       "</script>\r\n");
    body += RenderView();
    body +=
        QStringLiteral("</td>\r\n\t</tr>\r\n</table>\r\n<div style=\"height:14px;margin:0px;padding:0px;\">"
                       "</div>\r\n");
    return body;
}

QString CTrackingBody::RenderChooser(QString& title)
{
    const ReportSettings& settings = m_page.m_settings;
    const QString selected = QStringLiteral(" selected=\"selected\"");
    QString options = QStringLiteral("\t\t\t\t\t<option value=\"trackingmodeHotList\"%1>%2</option>\r\n")
                          .arg(settings.trackingView == ReportSettings::HotList ? selected : QString(),
                               LoadAppString(15240)) +
                      QStringLiteral("\t\t\t\t\t<option value=\"trackingmodeOpened\"%1>%2</option>\r\n")
                          .arg(settings.trackingView == ReportSettings::RecentlyOpened ? selected : QString(),
                               LoadAppString(15241));
    // Other views leave the title empty unless a chosen link sets it below.
    if (settings.trackingView == ReportSettings::HotList)
        title = LoadAppString(15240);
    else if (settings.trackingView == ReportSettings::RecentlyOpened)
        title = LoadAppString(15241);
    for (const auto& [address, clicks] : m_page.m_links)
    {
        // The link's index in m_linkAddresses becomes its option value, so the third link gives
        // "trackingmodeLinks_2". The window maps that index back through its copy of this list.
        m_page.m_linkAddresses << address;
        // Only the chosen link itself is marked, not every link its address begins with.
        const bool chosen =
            settings.trackingView == ReportSettings::OneLink && settings.chosenLink == address;
        // If the chosen link is not among the page's links, no link option is selected and the
        // title stays as set above.
        if (chosen)
            title = address;
        options += QStringLiteral("\t\t\t\t\t<option value=\"trackingmodeLinks_%1\"%2>%3 %4</option>\r\n")
                       .arg(m_page.m_linkAddresses.size() - 1)
                       .arg(chosen ? selected : QString(), LoadAppString(15242), EncodeHtmlEntities(address));
    }
    return QStringLiteral("\t<div class=\"printhide\" style=\"padding:7px 12px 12px 12px;margin:0px;"
                          "background-color:#445472;\">\r\n\t\t<p style=\"font-size:12px;font-weight:bold;"
                          "color:#ffffff;\">") +
           LoadAppString(15239) +
           QStringLiteral(
               "</p>\r\n\t\t<form action=\"__TRACKINGMODE__.htm\" id=\"trackingmodeform\" method=\"get\" "
               "style=\"margin:0px;padding:0px;\">\r\n\t\t\t<div style=\"margin:0px;padding:0px;\">\r\n"
               "\t\t\t\t<select name=\"trackingmode_sel\" id=\"trackingmode_sel\" onchange=\"try { "
               "document.all['trackingmodeform'].submit(); } catch(e) {}\" style=\"margin:0px;"
               "padding:0px;\">\r\n") +
           options + QStringLiteral("\t\t\t\t</select>\r\n\t\t\t</div>\r\n\t\t</form>\r\n\t</div>\r\n");
}

QString CTrackingBody::RenderView()
{
    // Any other view value falls back to the Hot List.
    switch (m_page.m_settings.trackingView)
    {
    case ReportSettings::RecentlyOpened:
        return RenderRecentlyOpened();
    case ReportSettings::OneLink:
        return RenderOneLink();
    default:
        return RenderHotList();
    }
}

QString CTrackingBody::MessageBox(const QString& message)
{
    // The message is inserted as markup, without escaping.
    return QStringLiteral(
               "\t<div style=\"padding:12px;\"><p style=\"margin:0px;padding:7px 12px 7px 12px;border:"
               "solid 2px #902626;background-color:#ffffff;color:#902626;\">") +
           message + QStringLiteral("</p></div>");
}

QString CTrackingBody::EmptyViewText(quint32 nothingYet) const
{
    if (!m_page.m_statisticsOn)
        return LoadAppString(15236);
    // A service that cannot answer is named as such, never taken for one with nothing to tell.
    const QString problem = m_page.ProblemText();
    // With no problem text, the view's own nothing-yet string is shown.
    return problem.isEmpty() ? LoadAppString(nothingYet) : problem;
}

int CTrackingBody::JoinRecipients(StatisticsRowList& rows) const
{
    int joined = 0;
    for (StatisticsRow& row : rows)
    {
        // Rows whose address is not a recipient of the newsletter stay without names, and
        // RenderTable skips them.
        const auto found = m_page.m_sentRecipients.find(row.address);
        if (found == m_page.m_sentRecipients.end())
            continue;
        const ndb::CNdbUser& user = *found->second;
        row.phones = ContactText(user);
        row.company = user.GetString(ndb::UserCompany);
        row.firstName = user.GetString(ndb::UserFirstName);
        row.lastName = user.GetString(ndb::UserLastName);
        // Each joined row counts, so an address the service lists twice counts twice.
        ++joined;
    }
    return joined;
}

QString CTrackingBody::RenderHotList()
{
    StatisticsRowList rows;
    // When statistics are off or the fetch fails, rows stay empty and the view shows its empty
    // message.
    if (m_page.m_statisticsOn)
        m_page.m_reader.FetchUserTrackers(rows);
    // Only the newsletter's recipients are counted, as only they are listed: an address made up by
    // someone else in a tracked link is neither.
    const int recipients = JoinRecipients(rows);
    if (recipients == 0)
        return MessageBox(EmptyViewText(15225));
    const QString count = CountText(recipients, 15246, 15247);
    return RenderTable(count, rows, m_page.m_settings.hotListSortKey,
                       QStringLiteral("__SORT__.htm?sorthotlist="), 15223, true,
                       QStringLiteral("\t</table>\r\n"));
}

QString CTrackingBody::RenderRecentlyOpened()
{
    StatisticsRowList rows;
    int readCount = 0;
    if (m_page.m_statisticsOn)
    {
        LinkCountMap counts;
        LinkUsersMap users;
        // All readers are asked for and no users per link, since this view lists only who opened.
        m_page.m_reader.FetchSummary(readCount, rows, counts, users, CStatisticsReader::AllUsers, 0);
    }
    const int recipients = JoinRecipients(rows);
    if (recipients == 0)
        return MessageBox(EmptyViewText(15222));
    return RenderTable(CountText(recipients, 15248, 15249), rows, m_page.m_settings.readLogSortKey,
                       QStringLiteral("__SORT__.htm?sortreadloglist="), 15258, false,
                       QStringLiteral("\t</table>\r\n"));
}

QString CTrackingBody::RenderOneLink()
{
    const QString& chosen = m_page.m_settings.chosenLink;
    LinkUsersMap users;
    if (m_page.m_statisticsOn)
    {
        int readCount = 0;
        StatisticsRowList readers;
        LinkCountMap counts;
        // Ten readers and every user of each link are asked for; only the link users are used.
        m_page.m_reader.FetchSummary(readCount, readers, counts, users, 10, CStatisticsReader::AllUsers);
    }
    // A link the page does not track gets one message, and a tracked link the summary did not list
    // gets another.
    if (!m_page.m_links.contains(chosen))
        return MessageBox(LoadAppString(15260));
    const auto found = users.find(chosen);
    if (found == users.end())
        return MessageBox(LoadAppString(15259));
    StatisticsRowList& rows = found->second;
    const int recipients = JoinRecipients(rows);
    // Unlike the other views, a table is drawn even when no listed user is a recipient, with a
    // count of 0.
    return RenderTable(CountText(recipients, 15250, 15251), rows, m_page.m_settings.linkListSortKey,
                       QStringLiteral("__SORT__.htm?sortlinklist="), 15223, false,
                       QStringLiteral("\t\t</table>\r\n"));
}

QString CTrackingBody::RenderTable(const QString& countText, StatisticsRowList& rows, int sortKey,
                                   const QString& sortLink, int timeHeading, bool withClicks,
                                   const QString& tableEnd)
{
    // Sorting comes before printing, so the order of shown addresses, and of the recipients copied
    // from them, follows the chosen column.
    SortStatisticsRows(rows, sortKey);
    QString table =
        QStringLiteral("\t<div style=\"padding:12px;margin:0px;background-color:#ffffff;\">\r\n\t\t<p>") +
        countText +
        QStringLiteral("</p>\r\n\t\t<p class=\"printhide\" style=\"margin-top:4px;\"><a style=\"color:"
                       "#619200;font-weight:bold;\" href=\"__COPYUSERS__.htm\">") +
        LoadAppString(15252) +
        QStringLiteral("</a></p>\r\n\t\t<p class=\"printhide\" style=\"margin-top:4px;font-size:10px;\">") +
        LoadAppString(15253) + QStringLiteral("</p>\r\n\t</div>\r\n");
    table +=
        QStringLiteral("\t<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:100%;\">\r\n"
                       "\t\t<tr id=\"table_heading_row\">\r\n");
    // There are seven headings: the sixth is the view's time heading, and the seventh is used only
    // with clicks. Each heading links to its column index, for example
    // "__SORT__.htm?sorthotlist=3", and the current key is underlined.
    const quint32 headings[] = {15227, 15254, 15255, 15256, 15257, quint32(timeHeading), 15214};
    const int columns = withClicks ? 7 : 6;
    for (int key = 0; key < columns; ++key)
    {
        // The last column takes the remaining width.
        table += key == columns - 1 ? QStringLiteral("\t\t\t<td style=\"width:100%;\"><a href=\"")
                                    : QStringLiteral("\t\t\t<td><a href=\"");
        table += sortLink + QString::number(key) + QStringLiteral("\"");
        if (key == sortKey)
            table += QStringLiteral(" style=\"text-decoration:underline;\"");
        table += QStringLiteral(">") + LoadAppString(headings[key]) + QStringLiteral("</a></td>\r\n");
    }
    table += QStringLiteral("\t\t</tr>\r\n");

    // Starting at 1 keeps the division below defined when every count is 0. Only rows that will be
    // printed set the maximum, so the largest printed count draws a 100-pixel bar.
    int maximum = 1;
    for (const StatisticsRow& row : rows)
    {
        if (m_page.m_sentRecipients.contains(row.address))
            maximum = std::max(maximum, row.clicks);
    }
    int printed = 0;
    for (const StatisticsRow& row : rows)
    {
        if (!m_page.m_sentRecipients.contains(row.address))
            continue;
        m_page.m_shownAddresses << row.address;
        const QString time = FormatLocalTime(row.time, LoadAppString(15228));
        // printed counts only shown rows, so stripes and borders alternate without gaps for
        // skipped rows.
        table += QStringLiteral("\t\t<tr class=\"%1\">\r\n").arg(printed % 2 ? "bgeven" : "bgodd");
        table += Cell(QStringLiteral("td"), printed, CellText(row.address));
        table += Cell(QStringLiteral("td"), printed, CellText(row.firstName));
        table += Cell(QStringLiteral("td"), printed, CellText(row.lastName));
        table += Cell(QStringLiteral("td"), printed, CellText(row.company));
        table += Cell(QStringLiteral("td"), printed,
                      row.phones.isEmpty() ? QStringLiteral("&nbsp;")
                                           : LineBreaksToHtml(EncodeHtmlEntities(row.phones)));
        // With clicks, the time cell is followed by a bar scaled to the largest count: 3 clicks
        // with a maximum of 12 give a 25-pixel bar.
        if (withClicks)
        {
            // A negative count from the service draws no bar rather than one running backwards.
            const int width = std::clamp(int(double(row.clicks) / maximum * 100), 0, 100);
            table += Cell(QStringLiteral("td"), printed, time);
            table += Cell(
                QStringLiteral("td_last"), printed,
                QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tr><td "
                               "class=\"td_graph_1\"><div class=\"div_graph_1\"><div class=\"div_graph_2\" "
                               "style=\"width:%1px;\"></div></div></td><td class=\"td_graph_2\" "
                               "style=\"\">")
                        .arg(width) +
                    FormatResourceText(LoadAppString(15224), {QString::number(row.clicks)}) +
                    QStringLiteral("</td></tr></table>"));
        }
        else
        {
            // Without clicks the time is the last cell.
            table += Cell(QStringLiteral("td_last"), printed, time);
        }
        table += QStringLiteral("\t\t</tr>\r\n");
        ++printed;
    }
    // tableEnd closes the table with the indentation the view passes.
    return table + tableEnd;
}
