#include "recipients/ImportGuess.h"

#include "base/TextHelpers.h"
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

bool HoldsAddress(const QStringList& row)
{
    for (const QString& cell : row)
    {
        if (LooksLikeEmailAddress(cell))
            return true;
    }
    return false;
}

// A title as it is compared: lower case, without accents and without the characters people use
// between words ("Prénom" and "prenom", "E-Mail-Adresse" and "email adresse" are one title).
QString Folded(const QString& title)
{
    QString folded;
    for (const QChar c : title.trimmed().toLower().normalized(QString::NormalizationForm_D))
    {
        if (c != u' ' && c != u'-' && c != u'_' && c != u'.' && c.category() != QChar::Mark_NonSpacing)
            folded += c;
    }
    return folded;
}

// The titles other programs and people give the columns, in English, German and French, as
// Folded gives them.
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
            {"emailadresse", ndb::UserEmail},
            {"mailadresse", ndb::UserEmail},
            {"adresseemail", ndb::UserEmail},
            {"adressemail", ndb::UserEmail},
            {"adresseelectronique", ndb::UserEmail},
            {"courriel", ndb::UserEmail},
            {"adressecourriel", ndb::UserEmail},
            {"title", ndb::UserTitle},
            {"salutation", ndb::UserTitle},
            {"anrede", ndb::UserTitle},
            {"titel", ndb::UserTitle},
            {"civilite", ndb::UserTitle},
            {"titre", ndb::UserTitle},
            {"firstname", ndb::UserFirstName},
            {"first", ndb::UserFirstName},
            {"givenname", ndb::UserFirstName},
            {"forename", ndb::UserFirstName},
            {"vorname", ndb::UserFirstName},
            {"prenom", ndb::UserFirstName},
            {"middlename", ndb::UserMiddleName},
            {"middle", ndb::UserMiddleName},
            {"weiterevornamen", ndb::UserMiddleName},
            {"zweitervorname", ndb::UserMiddleName},
            {"deuxiemeprenom", ndb::UserMiddleName},
            {"lastname", ndb::UserLastName},
            {"last", ndb::UserLastName},
            {"surname", ndb::UserLastName},
            {"familyname", ndb::UserLastName},
            {"nachname", ndb::UserLastName},
            {"familienname", ndb::UserLastName},
            {"nom", ndb::UserLastName},
            {"nomdefamille", ndb::UserLastName},
            {"suffix", ndb::UserSuffix},
            {"namesuffix", ndb::UserSuffix},
            {"namenszusatz", ndb::UserSuffix},
            {"suffixe", ndb::UserSuffix},
            {"company", ndb::UserCompany},
            {"organization", ndb::UserCompany},
            {"organisation", ndb::UserCompany},
            {"firma", ndb::UserCompany},
            {"unternehmen", ndb::UserCompany},
            {"societe", ndb::UserCompany},
            {"entreprise", ndb::UserCompany},
            {"department", ndb::UserDepartment},
            {"abteilung", ndb::UserDepartment},
            {"service", ndb::UserDepartment},
            {"phone", ndb::UserBusinessPhone},
            {"telephone", ndb::UserBusinessPhone},
            {"businessphone", ndb::UserBusinessPhone},
            {"workphone", ndb::UserBusinessPhone},
            {"phonework", ndb::UserBusinessPhone},
            {"telefon", ndb::UserBusinessPhone},
            {"telefongeschaftlich", ndb::UserBusinessPhone},
            {"telephoneprofessionnel", ndb::UserBusinessPhone},
            {"telephonebureau", ndb::UserBusinessPhone},
            {"homephone", ndb::UserHomePhone},
            {"telefonprivat", ndb::UserHomePhone},
            {"telephonedomicile", ndb::UserHomePhone},
            {"telephonepersonnel", ndb::UserHomePhone},
            {"mobile", ndb::UserMobilePhone},
            {"mobilephone", ndb::UserMobilePhone},
            {"cellphone", ndb::UserMobilePhone},
            {"mobiltelefon", ndb::UserMobilePhone},
            {"mobil", ndb::UserMobilePhone},
            {"handy", ndb::UserMobilePhone},
            {"telephonemobile", ndb::UserMobilePhone},
            {"portable", ndb::UserMobilePhone},
            {"fax", ndb::UserFax},
            {"faxnumber", ndb::UserFax},
            {"telefax", ndb::UserFax},
            {"telecopie", ndb::UserFax},
            {"address", ndb::UserAddress},
            {"street", ndb::UserAddress},
            {"streetaddress", ndb::UserAddress},
            {"adresse", ndb::UserAddress},
            {"anschrift", ndb::UserAddress},
            {"strasse", ndb::UserAddress},
            {"straße", ndb::UserAddress},
            {"rue", ndb::UserAddress},
            {"city", ndb::UserCity},
            {"town", ndb::UserCity},
            {"ort", ndb::UserCity},
            {"stadt", ndb::UserCity},
            {"wohnort", ndb::UserCity},
            {"ville", ndb::UserCity},
            {"state", ndb::UserState},
            {"province", ndb::UserState},
            {"region", ndb::UserState},
            {"bundesland", ndb::UserState},
            {"kanton", ndb::UserState},
            {"etat", ndb::UserState},
            {"zip", ndb::UserZip},
            {"zipcode", ndb::UserZip},
            {"postcode", ndb::UserZip},
            {"postalcode", ndb::UserZip},
            {"plz", ndb::UserZip},
            {"postleitzahl", ndb::UserZip},
            {"codepostal", ndb::UserZip},
            {"country", ndb::UserCountry},
            {"land", ndb::UserCountry},
            {"pays", ndb::UserCountry},
            {"url", ndb::UserUrl},
            {"website", ndb::UserUrl},
            {"homepage", ndb::UserUrl},
            {"web", ndb::UserUrl},
            {"webseite", ndb::UserUrl},
            {"internetseite", ndb::UserUrl},
            {"siteweb", ndb::UserUrl},
            {"siteinternet", ndb::UserUrl},
            {"html", ndb::UserHtmlMail},
            {"htmlmail", ndb::UserHtmlMail},
            {"htmlemail", ndb::UserHtmlMail},
            {"enabled", ndb::UserEnabled},
        };
        std::map<QString, int> all;
        for (const UsualTitle& title : usual)
            all.emplace(QString::fromUtf8(title.title), title.code);
        return all;
    }();
    return titles;
}

// Every title that names a field: the fields' names in the program's languages, read anew as a
// language module may change them, and the usual titles.
std::map<QString, int> ColumnTitles()
{
    std::map<QString, int> titles;
    for (const RecipientField& field : ReadRecipientFieldsInEveryLanguage())
        titles.emplace(Folded(field.name), field.code);
    titles.insert(UsualTitles().begin(), UsualTitles().end());
    return titles;
}

int FieldOfTitle(const std::map<QString, int>& titles, const QString& title)
{
    const auto found = titles.find(Folded(title));
    return found == titles.end() ? 0 : found->second;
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
    return FieldOfTitle(ColumnTitles(), title);
}

bool MapColumnsByTitle(CUserImportProfile& profile, const QStringList& titles)
{
    const std::map<QString, int> known = ColumnTitles();
    ImportMapping mapping;
    for (int column = 0; column < titles.size(); ++column)
    {
        if (const int code = FieldOfTitle(known, titles[column]))
            mapping.emplace(code, column);
    }
    if (mapping.empty())
        return false;
    profile.SetMapping(mapping);
    return true;
}
