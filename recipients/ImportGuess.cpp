#include "recipients/ImportGuess.h"

#include "ndb/NdbUser.h"
#include "recipients/RecipientFields.h"
#include "recipients/UserImportProfile.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{
// Enough lines to tell the delimiter, few enough to look at a file of any size at once.
constexpr int SampleLines = 20;

// Delimiters in the order in which they win a tie.
constexpr std::array<QChar, 3> Delimiters = {u'\t', u';', u','};

// The text up to the end of its first lines.
QString Sample(const QString& text)
{
    qsizetype end = -1;
    for (int line = 0; line < SampleLines; ++line)
    {
        end = text.indexOf(u'\n', end + 1);
        if (end < 0)
            return text;
    }
    return text.left(end + 1);
}

// A quote left in a cell after reading mostly means the delimiter cut a quoted cell apart.
bool HoldsQuote(TextRowCells cells)
{
    return std::any_of(cells.begin(), cells.end(), [](QStringView cell) { return cell.contains(u'"'); });
}

// How well a delimiter cuts the sample: the rows with as many cells as the first and no quote
// left in them; none when the first row has a single cell.
int FitOf(const QString& sample, QChar delimiter)
{
    size_t cellsPerRow = 0;
    int evenRows = 0;
    ReadDelimitedRows(sample, delimiter,
                      [&](TextRowCells cells)
                      {
                          if (cells.empty())
                              return;
                          if (cellsPerRow == 0)
                              cellsPerRow = cells.size();
                          if (cells.size() == cellsPerRow && !HoldsQuote(cells))
                              ++evenRows;
                      });
    return cellsPerRow > 1 ? evenRows : 0;
}

bool LooksLikeAddress(const QString& cell)
{
    const QString text = cell.trimmed();
    const qsizetype at = text.indexOf(u'@');
    return at > 0 && text.indexOf(u'.', at) > at + 1 && !text.endsWith(u'.') && !text.contains(u' ');
}

bool HoldsAddress(const QStringList& row)
{
    for (const QString& cell : row)
    {
        if (LooksLikeAddress(cell))
            return true;
    }
    return false;
}

// A title as it is compared: lower case, without the characters people use between words.
QString Folded(const QString& title)
{
    QString folded;
    for (const QChar c : title.trimmed().toLower())
    {
        if (c != u' ' && c != u'-' && c != u'_' && c != u'.')
            folded += c;
    }
    return folded;
}

// The titles other programs and people give the columns, beyond the field names this program
// shows (which may be translated and are matched too).
const std::map<QString, int>& UsualTitles()
{
    static const std::map<QString, int> titles = []
    {
        struct UsualTitle
        {
            const char* title;
            int code;
        };
        const UsualTitle usual[] = {
            {"email", ndb::UserEmail},
            {"emailaddress", ndb::UserEmail},
            {"mail", ndb::UserEmail},
            {"mailaddress", ndb::UserEmail},
            {"title", ndb::UserTitle},
            {"salutation", ndb::UserTitle},
            {"firstname", ndb::UserFirstName},
            {"first", ndb::UserFirstName},
            {"givenname", ndb::UserFirstName},
            {"forename", ndb::UserFirstName},
            {"middlename", ndb::UserMiddleName},
            {"middle", ndb::UserMiddleName},
            {"lastname", ndb::UserLastName},
            {"last", ndb::UserLastName},
            {"surname", ndb::UserLastName},
            {"familyname", ndb::UserLastName},
            {"suffix", ndb::UserSuffix},
            {"namesuffix", ndb::UserSuffix},
            {"company", ndb::UserCompany},
            {"organization", ndb::UserCompany},
            {"organisation", ndb::UserCompany},
            {"department", ndb::UserDepartment},
            {"businessphone", ndb::UserBusinessPhone},
            {"workphone", ndb::UserBusinessPhone},
            {"phonework", ndb::UserBusinessPhone},
            {"homephone", ndb::UserHomePhone},
            {"mobile", ndb::UserMobilePhone},
            {"mobilephone", ndb::UserMobilePhone},
            {"cellphone", ndb::UserMobilePhone},
            {"fax", ndb::UserFax},
            {"faxnumber", ndb::UserFax},
            {"address", ndb::UserAddress},
            {"street", ndb::UserAddress},
            {"streetaddress", ndb::UserAddress},
            {"city", ndb::UserCity},
            {"town", ndb::UserCity},
            {"state", ndb::UserState},
            {"province", ndb::UserState},
            {"region", ndb::UserState},
            {"zip", ndb::UserZip},
            {"zipcode", ndb::UserZip},
            {"postcode", ndb::UserZip},
            {"postalcode", ndb::UserZip},
            {"country", ndb::UserCountry},
            {"url", ndb::UserUrl},
            {"website", ndb::UserUrl},
            {"homepage", ndb::UserUrl},
            {"web", ndb::UserUrl},
            {"html", ndb::UserHtmlMail},
            {"htmlmail", ndb::UserHtmlMail},
            {"htmlemail", ndb::UserHtmlMail},
            {"enabled", ndb::UserEnabled},
        };
        std::map<QString, int> all;
        for (const RecipientField& field : GetRecipientFields())
            all.emplace(Folded(field.name), field.code);
        for (const UsualTitle& title : usual)
            all.emplace(QString::fromLatin1(title.title), title.code);
        return all;
    }();
    return titles;
}
} // namespace

QChar GuessDelimiter(const QString& text)
{
    const QString sample = Sample(text);
    QChar best = u',';
    int bestFit = 0;
    for (const QChar delimiter : Delimiters)
    {
        const int fit = FitOf(sample, delimiter);
        if (fit > bestFit)
        {
            best = delimiter;
            bestFit = fit;
        }
    }
    return best;
}

bool GuessFirstRowIsHeader(const QStringList& first, const QStringList& next)
{
    return !HoldsAddress(first) && HoldsAddress(next);
}

int FindFieldByColumnTitle(const QString& title)
{
    const auto found = UsualTitles().find(Folded(title));
    return found == UsualTitles().end() ? 0 : found->second;
}

bool MapColumnsByTitle(CUserImportProfile& profile, const QStringList& titles)
{
    ImportMapping mapping;
    for (int column = 0; column < titles.size(); ++column)
    {
        if (const int code = FindFieldByColumnTitle(titles[column]))
            mapping.emplace(code, column);
    }
    if (mapping.empty())
        return false;
    profile.SetMapping(mapping);
    return true;
}
