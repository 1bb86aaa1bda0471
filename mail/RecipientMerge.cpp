#include "mail/RecipientMerge.h"

#include "base/TextHelpers.h"
#include "ndb/NdbUser.h"
#include "x2/X2HtmlParser.h"
#include "x2/X2TransformIdentity.h"

#include <cctype>

namespace
{
const QString TokenOpen = QStringLiteral("[[[");
const QString TokenClose = QStringLiteral("]]]");
const QString FieldPrefix = QStringLiteral("fc_");

// The next token opening at or after the index, found by its first character: a search for one
// character is several times faster than one for three, and a template holds few brackets.
qsizetype FindTokenOpen(const QString& text, qsizetype from)
{
    for (qsizetype open = text.indexOf(TokenOpen.front(), from); open >= 0;
         open = text.indexOf(TokenOpen.front(), open + 1))
    {
        if (QStringView(text).sliced(open).startsWith(TokenOpen))
            return open;
    }
    return -1;
}

// Where the template's link and picture addresses stand, in the order of the text, as the parser
// reads them.
std::vector<CX2HtmlParser::ValuePlace> AddressPlaces(const QString& html)
{
    std::vector<CX2HtmlParser::ValuePlace> places;
    CX2Element root(CX2Element::Root, QString());
    CX2HtmlParser parser(&root);
    parser.RecordValuePlaces(&places);
    // A template cut short still has its addresses up to the cut.
    parser.Parse(html, CX2TransformIdentity());
    std::erase_if(places, [](const CX2HtmlParser::ValuePlace& place)
                  { return place.name != QLatin1String("href") && place.name != QLatin1String("src"); });
    return places;
}

// A recipient's value as the body carries it: inside an address it is percent-encoded, so that
// the "+" or "&" of "a+tag@example.org" reaches the site as it was sent; escaped for the markup
// either way.
QString BodyValue(const QString& value, bool inAddress)
{
    return (inAddress ? UrlEncode(value) : value).toHtmlEscaped();
}
} // namespace

CRecipientMerge::CRecipientMerge(const MergeSource& source) : m_source(source)
{
    const QString& text = m_source.htmlTemplate;
    const std::vector<CX2HtmlParser::ValuePlace> addresses = AddressPlaces(text);
    auto address = addresses.begin();
    qsizetype textStart = 0;
    qsizetype from = 0;
    for (qsizetype open = FindTokenOpen(text, 0); open >= 0; open = FindTokenOpen(text, from))
    {
        const qsizetype close = text.indexOf(TokenClose, open + TokenOpen.size());
        if (close < 0)
            break;
        Piece token{};
        if (!TokenNamed(QStringView(text).sliced(open + TokenOpen.size(), close - open - TokenOpen.size()),
                        token))
        {
            // Not a token: the brackets stay text, and one may start inside them.
            from = open + 1;
            continue;
        }
        while (address != addresses.end() && address->end <= open)
            ++address;
        // A token that begins the address is the address itself, a recipient's own link; one
        // further in is a value of the address.
        token.inAddress =
            address != addresses.end() && address->start <= open &&
            !QStringView(text).sliced(address->start, open - address->start).trimmed().isEmpty();
        AddText(QStringView(text).sliced(textStart, open - textStart));
        m_pieces.push_back(token);
        m_linksWebView |= token.kind == PieceKind::WebViewLink || token.kind == PieceKind::UnsubscribeLink;
        textStart = from = close + TokenClose.size();
    }
    AddText(QStringView(text).sliced(textStart));
}

void CRecipientMerge::AddText(QStringView text)
{
    if (text.isEmpty())
        return;
    m_pieces.push_back({PieceKind::Text, text, int(m_runs.size()), false});
    m_runs.emplace_back(text);
}

bool CRecipientMerge::TokenNamed(QStringView name, Piece& token) const
{
    token.index = 0;
    if (name == QLatin1String("WEBVIEWURL"))
        token.kind = PieceKind::WebViewLink;
    else if (name == QLatin1String("UNSUBSCRIBEURL"))
        token.kind = PieceKind::UnsubscribeLink;
    else if (name == QLatin1String("USEREMAIL"))
        token.kind = PieceKind::UserEmail;
    else if (name.startsWith(FieldPrefix))
    {
        bool number = false;
        const int code = name.sliced(FieldPrefix.size()).toInt(&number);
        const auto found = m_source.fieldCodes.find(code);
        if (!number || found == m_source.fieldCodes.end() || !found->second ||
            name != FieldPrefix + QString::number(code))
            return false;
        token.kind = PieceKind::Field;
        token.index = code;
    }
    else
        return false;
    return true;
}

template <typename TakeRun, typename TakeValue>
void CRecipientMerge::ForEachPiece(const ndb::CNdbUser& user, TakeRun takeRun, TakeValue takeValue) const
{
    const QString webViewLink = m_linksWebView ? WebViewLink(user) : QString();
    for (const Piece& piece : m_pieces)
    {
        switch (piece.kind)
        {
        case PieceKind::Text:
            takeRun(piece);
            break;
        case PieceKind::WebViewLink:
            takeValue(webViewLink);
            break;
        case PieceKind::UnsubscribeLink:
            takeValue(UnsubscribeLink(user, webViewLink));
            break;
        case PieceKind::UserEmail:
            takeValue(BodyValue(user.GetString(ndb::UserEmail), piece.inAddress));
            break;
        case PieceKind::Field:
            takeValue(BodyValue(user.GetString(piece.index), piece.inAddress));
            break;
        }
    }
}

QString CRecipientMerge::Merge(const ndb::CNdbUser& user) const
{
    QString merged;
    merged.reserve(m_source.htmlTemplate.size() + 256);
    ForEachPiece(
        user, [&](const Piece& run) { merged += run.text; }, [&](const QString& value) { merged += value; });
    return merged;
}

void CRecipientMerge::AppendEncodedBody(QByteArray& output, const ndb::CNdbUser& user) const
{
    QuotedPrintable::HtmlPosition position;
    ForEachPiece(
        user, [&](const Piece& run) { m_runs[size_t(run.index)].AppendTo(output, position); },
        [&](const QString& value) { QuotedPrintable::AppendHtmlPiece(output, value, position); });
    QuotedPrintable::EndHtmlBody(output, position);
}

QString CRecipientMerge::MergeQuery(const ndb::CNdbUser& user) const
{
    QString query;
    for (const auto& [code, merged] : m_source.fieldCodes)
        if (merged)
            query += QStringLiteral("&fc_%1=%2").arg(code).arg(UrlEncode(user.GetString(code)));
    return query;
}

QString CRecipientMerge::WebViewLink(const ndb::CNdbUser& user) const
{
    const ndb::CNdbSender& sender = m_source.sender;
    const QString page = WebViewFileName(m_source.newsletterFileName, m_source.newsletterId,
                                         sender.GetString(ndb::SenderSiteType));
    // Site addresses are typed with and without a closing "/"; the link has one between.
    QString site = sender.GetString(ndb::SenderSiteAddress).trimmed();
    while (site.endsWith(u'/'))
        site.chop(1);
    return QStringLiteral("%1/%2%3?u=%4&t=%5%6")
        .arg(site, WebViewFolder(sender.GetString(ndb::SenderWebViewFolder)), UrlEncode(page),
             UrlEncode(user.GetString(ndb::UserEmail)), UrlEncode(m_source.newsletterId), MergeQuery(user));
}

QString CRecipientMerge::UnsubscribeLink(const ndb::CNdbUser& user, const QString& webViewLink) const
{
    return QStringLiteral("%1?cmd=unsubscribe&u=%2&c=%3&n=%4&r=%5")
        .arg(m_source.unsubscribeAddress, UrlEncode(user.GetString(ndb::UserEmail)),
             UrlEncode(m_source.sender.GetString(ndb::SenderServerListId)), UrlEncode(m_source.newsletterId),
             UrlEncode(webViewLink + QStringLiteral("&unsub=true")));
}

QString CRecipientMerge::TrackingId(const QString& newsletterId, const QString& userId,
                                    const QString& ehloDomain)
{
    return QStringLiteral("%1___%2@%3").arg(newsletterId, userId, ehloDomain);
}

QString CRecipientMerge::WebViewFileName(const QString& newsletterFileName, const QString& newsletterId,
                                         const QString& siteType)
{
    const QString extension = siteType == QLatin1String("asp")   ? QStringLiteral(".asp")
                              : siteType == QLatin1String("php") ? QStringLiteral(".php")
                                                                 : QStringLiteral(".htm");
    QString base = newsletterFileName;
    if (base.endsWith(QLatin1String(".kvnl"), Qt::CaseInsensitive))
        base.chop(5);
    // Letters of every script stay: a Cyrillic or Chinese name is as good a page name as a
    // Latin one, and the links percent-encode it. Whatever a web server or a shell could read
    // otherwise (dots, slashes, blanks, quotes) becomes one "-".
    QString name;
    for (const QChar c : base)
    {
        if (c.isLetterOrNumber() || c.isMark())
            name += c;
        else if (!name.isEmpty() && !name.endsWith(u'-'))
            name += u'-';
    }
    QString id;
    for (const QChar c : newsletterId)
        if (id.size() < 8 && c.unicode() < 0x80 && std::isxdigit(c.unicode()))
            id += c.toLower();
    if (!id.isEmpty())
        name += (name.isEmpty() || name.endsWith(u'-') ? QString() : QStringLiteral("-")) + id;
    if (name.endsWith(u'-'))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("newsletter");
    return name + extension;
}

bool CRecipientMerge::PublishesWebView(const ndb::CNdbSender& sender)
{
    return sender.GetBool(ndb::SenderWebView, false) && sender.GetBool(ndb::SenderSiteWebView, false);
}

bool CRecipientMerge::TracksLinks(const ndb::CNdbSender& sender)
{
    return sender.GetBool(ndb::SenderTracking, false) && sender.GetBool(ndb::SenderSiteStatistics, false);
}

QString CRecipientMerge::WebViewFolder(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    QString result = folder;
    result.replace(u'\\', u'/');
    if (result.startsWith(u'/'))
        result.remove(0, 1);
    if (!result.endsWith(u'/'))
        result += u'/';
    return result;
}
