/*
 * Checks CRecipientMerge against fixed expectations and against random templates. It checks how
 * [[[...]]] tokens are replaced per recipient: HTML-escaped, percent-encoded inside an address,
 * never expanded twice. It also checks the web-view and unsubscribe links, page names, folders and
 * tracking ids. MakeSource and MakeUser give every test the same newsletter, sender, field codes
 * and recipient, and the expected strings depend on them. The last test builds each recipient's
 * quoted-printable body from separately encoded template runs and values, and compares it with
 * encoding the merged page whole; ExpectValidLines checks the line rules.
 */
#include "mail/RecipientMerge.h"
#include "mail/MailDecoding.h"
#include "mail/MailText.h"
#include "mail/QuotedPrintable.h"
#include "ndb/NdbUser.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
MergeSource MakeSource(const QString& htmlTemplate)
{
    MergeSource source;
    source.newsletterId = QStringLiteral("{N-1}");
    source.newsletterFileName = QStringLiteral("my news.kvnl");
    source.sender.SetField(ndb::SenderSiteAddress, ndb::CNdbFieldValue(QStringLiteral("http://site.test")));
    source.sender.SetField(ndb::SenderServerListId, ndb::CNdbFieldValue(QStringLiteral("list 1")));
    source.htmlTemplate = htmlTemplate;
    // Field 170 is flagged false and stays a literal [[[fc_170]]] in every expectation below,
    // while 130 and 150 are merged.
    source.fieldCodes = {{130, true}, {150, true}, {170, false}};
    source.unsubscribeAddress = QStringLiteral("http://site.test/admin/u.php");
    return source;
}

// No last name is set, so fc_150 merges to an empty string, as the "||" and "fc_150=" in the
// expectations show.
ndb::CNdbUser MakeUser(const QString& firstName)
{
    ndb::CNdbUser user;
    user.SetField(ndb::UserId, ndb::CNdbFieldValue(QStringLiteral("{U-1}")));
    user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("asa@example.test")));
    user.SetField(ndb::UserFirstName, ndb::CNdbFieldValue(firstName));
    return user;
}

// A doubled opening bracket keeps one literal "[" before the expanded token. An unknown token such
// as NOTHING is left as it stands. A value that itself holds token text is escaped but never
// expanded again.
TEST(RecipientMerge, FieldsAreMergedEscapedAndNeverExpandedAgain)
{
    const MergeSource source = MakeSource(
        QStringLiteral("[[[fc_130]]]|[[[fc_150]]]|[[[fc_170]]]|[[[USEREMAIL]]]|[[[[fc_130]]]|[[[NOTHING]]]"));
    const CRecipientMerge merge(source);
    EXPECT_EQ(merge.Merge(MakeUser(QStringLiteral("Åsa"))),
              QStringLiteral("Åsa||[[[fc_170]]]|asa@example.test|[Åsa|[[[NOTHING]]]"));
    // section(u'|', 0, 0) keeps the text before the first "|", which is the expanded fc_130 alone.
    EXPECT_EQ(
        merge.Merge(MakeUser(QStringLiteral("<i>[[[USEREMAIL]]]</i> & [[[fc_150]]]"))).section(u'|', 0, 0),
        QStringLiteral("&lt;i&gt;[[[USEREMAIL]]]&lt;/i&gt; &amp; [[[fc_150]]]"));
}

// Inside an address a recipient's value is a query value: "+" and "&" would reach the site as a
// blank and as the next key. Where it begins the address it is the address.
TEST(RecipientMerge, ValuesInsideAnAddressArePercentEncodedThenEscaped)
{
    // Covers double-, single- and unquoted attribute values, an upper-case HREF, a value that
    // begins an href after a blank, a non-address title attribute and a style block. In the
    // expectation only values that follow other text inside href or src are percent-encoded.
    const MergeSource source = MakeSource(QStringLiteral(
        "<p title=\"u=[[[USEREMAIL]]]\">[[[USEREMAIL]]]</p>"
        "<a href=\"http://site.test/admin/v.php?u=[[[USEREMAIL]]]&amp;t=7\" title=\"[[[fc_130]]]\">x</a>"
        "<img src='http://site.test/admin/i.php?c=1&amp;u=[[[USEREMAIL]]]' alt=\"\" />"
        "<a HREF=mailto:[[[USEREMAIL]]]>m</a><a href=\" [[[fc_130]]]\">own</a>"
        "<style>a[href=\"[[[fc_130]]]\"] { }</style>"));
    const CRecipientMerge merge(source);
    // The first name is itself an address holding "&" and quotes, so it shows where a value that
    // begins an address is only HTML-escaped.
    ndb::CNdbUser user = MakeUser(QStringLiteral("http://x.test/?a=1&b=\"2\""));
    // Inside a query "&", "+" and "@" must come out as %26, %2B and %40. In text and in title "&"
    // becomes &amp; and "+" stays.
    user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("amp&co+tag@example.test")));
    EXPECT_EQ(
        merge.Merge(user),
        QStringLiteral(
            "<p title=\"u=amp&amp;co+tag@example.test\">amp&amp;co+tag@example.test</p>"
            "<a href=\"http://site.test/admin/v.php?u=amp%26co%2Btag%40example.test&amp;t=7\" "
            "title=\"http://x.test/?a=1&amp;b=&quot;2&quot;\">x</a>"
            "<img src='http://site.test/admin/i.php?c=1&amp;u=amp%26co%2Btag%40example.test' alt=\"\" />"
            "<a HREF=mailto:amp%26co%2Btag%40example.test>m</a>"
            "<a href=\" http://x.test/?a=1&amp;b=&quot;2&quot;\">own</a>"
            "<style>a[href=\"http://x.test/?a=1&amp;b=&quot;2&quot;\"] { }</style>"));
    // This template has no line breaks, so the decoded body must equal the merged string with no
    // CR LF normalisation.
    QByteArray encoded;
    merge.AppendEncodedBody(encoded, user);
    EXPECT_EQ(QString::fromUtf8(*MailDecoding::DecodeQuotedPrintable(encoded)), merge.Merge(user));
}

TEST(RecipientMerge, LinksCarryTheEncodedFieldsAndTheWebViewLink)
{
    // An empty template suffices, since the links depend only on the source and the user.
    const MergeSource source = MakeSource(QString());
    const CRecipientMerge merge(source);
    const ndb::CNdbUser user = MakeUser(QStringLiteral("Åsa"));
    const QString webView = merge.WebViewLink(user);
    // u, t and each merged field code follow in that order. fc_170 is absent because it is not
    // merged.
    EXPECT_EQ(webView,
              QStringLiteral(
                  "http://site.test/my-news-1.htm?u=asa%40example.test&t=%7BN-1%7D&fc_130=%C3%85sa&fc_150="));
    // The web-view link gets "&unsub=true" and is then percent-encoded whole as r, so its own %XX
    // escapes become %25XX.
    EXPECT_EQ(
        merge.UnsubscribeLink(user, webView),
        QStringLiteral(
            "http://site.test/admin/u.php?cmd=unsubscribe&u=asa%40example.test&c=list%201&n=%7BN-1%7D&r=") +
            QStringLiteral("http%3A%2F%2Fsite.test%2Fmy-news-1.htm%3Fu%3Dasa%2540example.test%26t%3D%257BN-1%"
                           "257D%26fc_130%3D%"
                           "25C3%2585sa%26fc_150%3D%26unsub%3Dtrue"));
}

TEST(RecipientMerge, WebViewNamesAndFolders)
{
    // Backslashes become slashes, a leading slash is dropped and a trailing one ensured. A lone
    // "/" stays, and an empty folder stays empty.
    EXPECT_EQ(CRecipientMerge::WebViewFolder(QStringLiteral("\\news\\")), QStringLiteral("news/"));
    EXPECT_EQ(CRecipientMerge::WebViewFolder(QStringLiteral("/news")), QStringLiteral("news/"));
    EXPECT_EQ(CRecipientMerge::WebViewFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(CRecipientMerge::WebViewFolder(QString()), QString());
    struct Case
    {
        const char* file;
        const char* id;
        const char* type;
        const char* page;
    };
    for (const Case& c : {
             // In these expectations blanks and dots in the base name become single "-" and
             // leading dots and "../" parts vanish. An empty base becomes "newsletter", and a
             // non-.kvnl extension stays as "-txt". The id adds "-" and its leading hex digits
             // lower-cased, up to eight. An empty id adds nothing, and an empty or upper-case
             // "ASP" type gives .htm.
             Case{"a b.kvnl", "{5E3A09C1-77AA-4B2C-9D11-000000000001}", "php", "a-b-5e3a09c1.php"},
             Case{"a-b.kvnl", "{0F1E2D3C-77AA-4B2C-9D11-000000000002}", "php", "a-b-0f1e2d3c.php"},
             Case{"a.kvnl", "", "asp", "a.asp"},
             Case{"a.kvnl", "", "ASP", "a.htm"},
             Case{"Новости.kvnl", "{ABCDEF01-0000-0000-0000-000000000000}", "php", "Новости-abcdef01.php"},
             Case{"夏.kvnl", "{12345678-0000-0000-0000-000000000000}", "", "夏-12345678.htm"},
             Case{".hidden..kvnl", "", "php", "hidden.php"},
             Case{"...kvnl", "", "php", "newsletter.php"},
             Case{"../x y/z.kvnl", "{N-1}", "php", "x-y-z-1.php"},
             Case{"a.txt", "", "php", "a-txt.php"},
         })
    {
        const QString page = CRecipientMerge::WebViewFileName(
            QString::fromUtf8(c.file), QString::fromLatin1(c.id), QString::fromLatin1(c.type));
        EXPECT_EQ(page, QString::fromUtf8(c.page)) << c.file;
        // A name starting with "." would be a hidden file on Unix-like web servers.
        EXPECT_FALSE(page.startsWith(u'.')) << c.file;
    }
    // The tracking id joins the newsletter and user ids with three underscores, then "@" and the
    // domain.
    EXPECT_EQ(
        CRecipientMerge::TrackingId(QStringLiteral("{N}"), QStringLiteral("{U}"), QStringLiteral("d.test")),
        QStringLiteral("{N}___{U}@d.test"));
}

// Text made of random pieces: what makes quoted-printable lines hard (blanks before line ends,
// "=", line-starting dots, references, CR and LF apart) beside the tokens of a template.
QString RandomText(std::mt19937& random, const std::vector<QString>& pieces, int count)
{
    // Pieces are drawn with replacement from the shared generator, so a fixed seed reproduces each
    // round; a count of zero gives an empty string.
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces[random() % pieces.size()];
    return text;
}

// Every line of an encoded part is at most 76 characters, ends in no blank and starts with no
// dot, and every "=" starts an escape or a soft break.
void ExpectValidLines(const QByteArray& encoded, const std::string& where)
{
    // The CR is chopped so that the 76-character limit counts text only. The last element after
    // the final LF is empty and passes.
    for (const QByteArray& line : encoded.split('\n'))
    {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        EXPECT_LE(text.size(), 76) << where;
        // Mail transports may strip a trailing blank, and a line-leading dot clashes with SMTP
        // end-of-data.
        EXPECT_FALSE(text.endsWith(' ') || text.startsWith('.')) << where;
    }
    EXPECT_TRUE(MailDecoding::DecodeQuotedPrintable(encoded).has_value()) << where;
}

// A recipient's body made of the template's runs encoded once and its values decodes to the
// merged body.
// Where no run has a long first line the bytes are those of encoding the merged body whole;
// where one has, its run starts after a soft break, which costs three bytes.
TEST(RecipientMerge, EncodedBodyDecodesToTheMergedBody)
{
    // The pieces include lone CR and LF, a 69-character run that pushes lines toward 76, a
    // four-byte UTF-8 character, a lone high surrogate and unmatched "[[[" and "]]]".
    const std::vector<QString> templatePieces = {QStringLiteral("<p>Hello"),
                                                 QStringLiteral(" "),
                                                 QStringLiteral("  "),
                                                 QStringLiteral("\r\n"),
                                                 QStringLiteral("\n"),
                                                 QStringLiteral("\r"),
                                                 QStringLiteral("."),
                                                 QStringLiteral("a=b"),
                                                 QString::fromUtf8("Grüße 𝄞 €"),
                                                 QStringLiteral("[[[fc_130]]]"),
                                                 QStringLiteral("[[[fc_150]]]"),
                                                 QStringLiteral("[[[fc_170]]]"),
                                                 QStringLiteral("[[[USEREMAIL]]]"),
                                                 QStringLiteral("[[[WEBVIEWURL]]]"),
                                                 QStringLiteral("[[[UNSUBSCRIBEURL]]]"),
                                                 QStringLiteral("[[["),
                                                 QStringLiteral("]]]"),
                                                 QString(69, u'x'),
                                                 QString(1, QChar(0xD834))};
    const std::vector<QString> valuePieces = {
        QStringLiteral("Ann"),       QStringLiteral(" "), QStringLiteral("\r"),
        QStringLiteral("\n"),        QStringLiteral("."), QStringLiteral("<&>"),
        QString::fromUtf8("Åsa 夏"), QStringLiteral("="), QString(40, u'y')};
    // A 310-character line with a blank before </td>, placed right after a token in odd rounds.
    const QString longLine = QStringLiteral("<td>") + QString(300, u'z') + QStringLiteral(" </td>");
    // A fixed seed lets a failure be rerun by its round number.
    std::mt19937 random(44);
    for (int round = 0; round < 400; ++round)
    {
        const bool longLines = round % 2 == 1;
        QString htmlTemplate = RandomText(random, templatePieces, int(random() % 60));
        if (longLines)
            htmlTemplate += QStringLiteral("[[[fc_130]]]") + longLine +
                            RandomText(random, templatePieces, int(random() % 20));
        const MergeSource source = MakeSource(htmlTemplate);
        const CRecipientMerge merge(source);
        const ndb::CNdbUser user = MakeUser(RandomText(random, valuePieces, int(random() % 6)));
        const QString merged = merge.Merge(user);
        QByteArray whole;
        QuotedPrintable::AppendHtmlBody(whole, merged);
        // The 6-byte "head\r\n" prefix checks that AppendEncodedBody appends after existing
        // content; remove(0, 6) drops it before comparing.
        QByteArray pieces = "head\r\n";
        merge.AppendEncodedBody(pieces, user);
        pieces.remove(0, 6);

        const std::string where = "round " + std::to_string(round) + ": " + htmlTemplate.toStdString();
        ExpectValidLines(pieces, where);
        // Every line ends in CR LF in the part, whatever ended it in the page.
        QByteArray lines = EscapeHtmlNonAscii(merged).toLatin1();
        // CR LF is collapsed to LF first, then lone CR to LF, then every LF widened. Replacing CR
        // first would turn each CR LF into two line ends.
        lines.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        // value_or gives a marker that cannot match, so an undecodable body fails the comparison
        // instead of throwing.
        EXPECT_EQ(MailDecoding::DecodeQuotedPrintable(pieces).value_or("<not decodable>"), lines) << where;
        if (!longLines)
            EXPECT_EQ(pieces, whole) << where;
        else
            EXPECT_LE(pieces.size(), whole.size() + 3 * htmlTemplate.count(QStringLiteral("[[["))) << where;
    }
}
} // namespace
