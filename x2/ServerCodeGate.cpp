#include "x2/ServerCodeGate.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace
{
// What a server reads as its own. The character that a reference or an escape stands for is the
// one in the group, else the first one of the match: written so, none of the servers sees the
// syntax, while a browser and a mail program read the page as before.
const QRegularExpression& ServerSyntax()
{
    static const QRegularExpression pattern(
        QStringLiteral("<[?%]|<!--\\s*#|<!--\\s*esi|</?jsp:|</?esi:|[$#]\\{|runat\\s*=\\s*[\"']?\\s*(s)erver|"
                       "language\\s*=\\s*[\"']?\\s*(p)hp"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

qsizetype KeyOf(const QRegularExpressionMatch& match)
{
    for (int group : {1, 2})
        if (match.capturedStart(group) >= 0)
            return match.capturedStart(group);
    return match.capturedStart(0);
}

// How a place of the page reads a character that stands for another.
enum class Place
{
    Markup, // text, a comment, an attribute's value: a character reference
    Css,    // a style element's sheet: an escape
    Tag,    // a tag outside its values: nothing stands for a character there
};

bool StartsWith(const QString& page, qsizetype at, QLatin1StringView text)
{
    return QStringView(page).sliced(at).startsWith(text, Qt::CaseInsensitive);
}

// The place of each position, read as a browser reads the written page: its tags, their quoted
// values, comments and the sheets of style elements.
std::vector<Place> PlacesOf(const QString& page, const std::vector<qsizetype>& positions)
{
    enum class State
    {
        Text,
        Comment,
        Tag,
        Value,
        Sheet,
    };
    std::vector<Place> places;
    places.reserve(positions.size());
    State state = State::Text;
    QChar quote;
    QString tagName;
    bool endTag = false;
    size_t next = 0;
    for (qsizetype i = 0; i < page.size() && next < positions.size(); ++i)
    {
        // A position the reading stepped over (inside a tag's name, say) is taken for the one
        // place where nothing stands for a character.
        for (; next < positions.size() && positions[next] <= i; ++next)
            places.push_back(positions[next] < i || state == State::Tag ? Place::Tag
                             : state == State::Sheet                    ? Place::Css
                                                                        : Place::Markup);
        const QChar c = page[i];
        switch (state)
        {
        case State::Text:
            if (StartsWith(page, i, QLatin1StringView("<!--")))
            {
                state = State::Comment;
                i += 3;
            }
            else if (c == u'<' && i + 1 < page.size() &&
                     (page[i + 1].isLetter() || (page[i + 1] == u'/' && i + 2 < page.size())))
            {
                endTag = page[i + 1] == u'/';
                tagName.clear();
                qsizetype n = i + (endTag ? 2 : 1);
                while (n < page.size() && (page[n].isLetterOrNumber() || page[n] == u':'))
                    tagName += page[n++].toLower();
                state = State::Tag;
                i = n - 1;
            }
            break;
        case State::Comment:
            if (StartsWith(page, i, QLatin1StringView("-->")))
            {
                state = State::Text;
                i += 2;
            }
            break;
        case State::Tag:
            if (c == u'=')
            {
                // A value follows, quoted or not, after any blanks.
                while (i + 1 < page.size() && page[i + 1].isSpace())
                    ++i;
                const QChar first = i + 1 < page.size() ? page[i + 1] : QChar();
                quote = first == u'"' || first == u'\'' ? first : QChar();
                if (!quote.isNull())
                    ++i;
                state = State::Value;
            }
            else if (c == u'>')
                state = !endTag && tagName == QLatin1String("style") ? State::Sheet : State::Text;
            break;
        case State::Value:
            if (quote.isNull() ? (c.isSpace() || c == u'>') : c == quote)
            {
                state = State::Tag;
                if (c == u'>')
                    --i;
            }
            break;
        case State::Sheet:
            if (StartsWith(page, i, QLatin1StringView("</style")))
            {
                state = State::Text;
                --i;
            }
            break;
        }
    }
    places.resize(positions.size(), Place::Tag);
    return places;
}

// The character as its place reads it from a reference or an escape.
QString StandIn(QChar c, Place place)
{
    if (place == Place::Css)
        return QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
    return QStringLiteral("&#%1;").arg(c.unicode());
}

// The page with each finding written as text; false when one stands where nothing is read so.
bool WriteFindingsAsText(QString& page)
{
    // Findings may overlap ("<!--#{"): each start is looked at.
    std::vector<qsizetype> keys;
    for (QRegularExpressionMatch match = ServerSyntax().match(page); match.hasMatch();
         match = ServerSyntax().match(page, match.capturedStart() + 1))
        keys.push_back(KeyOf(match));
    if (keys.empty())
        return true;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const std::vector<Place> places = PlacesOf(page, keys);
    QString written;
    written.reserve(page.size() + qsizetype(keys.size()) * 6);
    qsizetype from = 0;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (places[k] == Place::Tag)
            return false;
        written += QStringView(page).sliced(from, keys[k] - from);
        written += StandIn(page[keys[k]], places[k]);
        from = keys[k] + 1;
    }
    written += QStringView(page).sliced(from);
    if (CServerCodeGate::FindServerCode(written) >= 0)
        return false;
    page = written;
    return true;
}
} // namespace

CServerCodeGate::CServerCodeGate() : m_nonce(QString::number(QRandomGenerator::global()->generate64(), 36)) {}

QString CServerCodeGate::Own(const QString& code)
{
    m_own.push_back(code);
    return QChar(0xE000) + m_nonce + u'-' + QString::number(m_own.size() - 1) + QChar(0xE001);
}

bool CServerCodeGate::Pass(QString& page) const
{
    QString checked = page;
    if (!WriteFindingsAsText(checked))
        return false;
    if (m_own.empty())
    {
        page = checked;
        return true;
    }
    const QString opening = QChar(0xE000) + m_nonce + u'-';
    QString written;
    written.reserve(checked.size());
    qsizetype from = 0;
    for (qsizetype at = checked.indexOf(opening); at >= 0; at = checked.indexOf(opening, from))
    {
        const qsizetype close = checked.indexOf(QChar(0xE001), at);
        bool number = false;
        const qsizetype index = close < 0 ? -1
                                          : QStringView(checked)
                                                .sliced(at + opening.size(), close - at - opening.size())
                                                .toLongLong(&number);
        if (!number || index < 0 || size_t(index) >= m_own.size())
        {
            written += QStringView(checked).sliced(from, at + 1 - from);
            from = at + 1;
            continue;
        }
        written += QStringView(checked).sliced(from, at - from);
        written += m_own[size_t(index)];
        from = close + 1;
    }
    written += QStringView(checked).sliced(from);
    page = written;
    return true;
}

qsizetype CServerCodeGate::FindServerCode(QStringView text)
{
    const QRegularExpressionMatch match = ServerSyntax().match(text);
    return match.hasMatch() ? match.capturedStart(0) : -1;
}
