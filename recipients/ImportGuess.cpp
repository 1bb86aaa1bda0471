#include "recipients/ImportGuess.h"

#include "ndb/NdbUser.h"
#include "recipients/AddressCells.h"
#include "recipients/RecipientFields.h"
#include "recipients/UserImportProfile.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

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
    return std::any_of(row.begin(), row.end(), [](const QString& cell) { return CellHoldsAddress(cell); });
}

// The words of a title in lower case and without accents, cut at every character that is not a
// letter or a digit: "Primäre E-Mail-Adresse" gives "primare", "e", "mail", "adresse".
QStringList WordsOf(const QString& title)
{
    QStringList words;
    QString word;
    for (const QChar c : title.toLower().normalized(QString::NormalizationForm_D))
    {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber())
            word += c;
        else if (!word.isEmpty())
            words << std::exchange(word, {});
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// A title as it is compared: its words run together ("Prénom" and "prenom", "E-Mail-Adresse" and
// "email adresse" are one title).
QString Folded(const QString& title)
{
    return WordsOf(title).join(QString());
}

// Words that tell one of a person's addresses from another, or a value from its label, rather
// than what the column holds: "Primäre E-Mail-Adresse", "E-mail 2 Address", "E-mail 1 - Value",
// "Adresse électronique principale", "Home Email", "Adresse de messagerie 2".
bool IsQualifier(const QString& word)
{
    static const std::set<QString> qualifiers = {
        QStringLiteral("primary"),        QStringLiteral("secondary"),   QStringLiteral("alternate"),
        QStringLiteral("alternative"),    QStringLiteral("other"),       QStringLiteral("main"),
        QStringLiteral("preferred"),      QStringLiteral("value"),       QStringLiteral("home"),
        QStringLiteral("work"),           QStringLiteral("business"),    QStringLiteral("private"),
        QStringLiteral("personal"),       QStringLiteral("primare"),     QStringLiteral("sekundare"),
        QStringLiteral("weitere"),        QStringLiteral("andere"),      QStringLiteral("bevorzugte"),
        QStringLiteral("wert"),           QStringLiteral("privat"),      QStringLiteral("geschaftlich"),
        QStringLiteral("dienstlich"),     QStringLiteral("principale"),  QStringLiteral("principal"),
        QStringLiteral("secondaire"),     QStringLiteral("autre"),       QStringLiteral("valeur"),
        QStringLiteral("personnel"),      QStringLiteral("personnelle"), QStringLiteral("professionnel"),
        QStringLiteral("professionnelle")};
    return qualifiers.count(word) != 0;
}

// The title without its numbers and qualifying words, as Folded gives it: "Primäre
// E-Mail-Adresse" and "E-Mail 2: Adresse" give "emailadresse".
QString Unqualified(const QString& title)
{
    QString unqualified;
    for (QString word : WordsOf(title))
    {
        word.removeIf([](QChar c) { return c.isDigit(); });
        if (!IsQualifier(word))
            unqualified += word;
    }
    return unqualified;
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
            {"adressedemessagerie", ndb::UserEmail},
            {"courrierelectronique", ndb::UserEmail},
            {"mel", ndb::UserEmail},
            {"title", ndb::UserTitle},
            {"salutation", ndb::UserTitle},
            {"anrede", ndb::UserTitle},
            {"titel", ndb::UserTitle},
            {"civilite", ndb::UserTitle},
            {"titre", ndb::UserTitle},
            {"prefix", ndb::UserTitle},
            {"nameprefix", ndb::UserTitle},
            {"prafix", ndb::UserTitle},
            {"namensprafix", ndb::UserTitle},
            {"prefixe", ndb::UserTitle},
            {"firstname", ndb::UserFirstName},
            {"first", ndb::UserFirstName},
            {"givenname", ndb::UserFirstName},
            {"forename", ndb::UserFirstName},
            {"vorname", ndb::UserFirstName},
            {"prenom", ndb::UserFirstName},
            {"middlename", ndb::UserMiddleName},
            {"middle", ndb::UserMiddleName},
            {"additionalname", ndb::UserMiddleName},
            {"weiterevornamen", ndb::UserMiddleName},
            {"zweitervorname", ndb::UserMiddleName},
            {"deuxiemeprenom", ndb::UserMiddleName},
            {"secondprenom", ndb::UserMiddleName},
            {"autresprenoms", ndb::UserMiddleName},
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
            {"namenssuffix", ndb::UserSuffix},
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

// The field a title names, as it stands or else without its numbers and qualifying words.
struct TitleMatch
{
    int code = 0;
    bool qualified = false;
};

TitleMatch FieldOfTitle(const std::map<QString, int>& titles, const QString& title)
{
    if (const auto found = titles.find(Folded(title)); found != titles.end())
        return {found->second, false};
    // A title of qualifying words alone ("Home", "Primary") names nothing.
    const QString unqualified = Unqualified(title);
    if (const auto found = titles.find(unqualified); !unqualified.isEmpty() && found != titles.end())
        return {found->second, true};
    return {};
}

// "Title" is the salutation in some exports ("Mr.", before the first name) and the job in others
// ("Product Manager", beside the company); "Titre" of one export is both.
bool IsSalutationOrJob(const QString& title)
{
    const QString folded = Folded(title);
    return folded == u"title" || folded == u"titre" || folded == u"titel";
}

// A salutation is written before the name: a title that stands before a column of the person's
// name is one, any other the job.
bool StandsBeforeAName(const std::map<QString, int>& known, const QStringList& titles, int column)
{
    if (column + 1 >= titles.size())
        return false;
    const int next = FieldOfTitle(known, titles[column + 1]).code;
    return next == ndb::UserFirstName || next == ndb::UserMiddleName || next == ndb::UserLastName;
}

bool NamesEmailColumn(const QStringList& titles)
{
    const std::map<QString, int> known = ColumnTitles();
    return std::any_of(titles.begin(), titles.end(),
                       [&known](const QString& title)
                       { return FieldOfTitle(known, title).code == ndb::UserEmail; });
}

int FirstAddressColumn(const QStringList& row)
{
    const auto found =
        std::find_if(row.begin(), row.end(), [](const QString& cell) { return CellHoldsAddress(cell); });
    return found == row.end() ? -1 : int(found - row.begin());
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
    return !HoldsAddress(first) && (HoldsAddress(next) || NamesEmailColumn(first));
}

int FindFieldByColumnTitle(const QString& title)
{
    return FieldOfTitle(ColumnTitles(), title).code;
}

bool MapColumnsByTitle(CUserImportProfile& profile, const QStringList& titles, const QStringList& firstRow)
{
    const std::map<QString, int> known = ColumnTitles();
    ImportMapping mapping;
    // A title as it stands wins over one that needed its qualifiers taken off: "E-Mail-Adresse"
    // over an earlier "E-Mail privat".
    for (const bool qualified : {false, true})
    {
        for (int column = 0; column < titles.size(); ++column)
        {
            const TitleMatch match = FieldOfTitle(known, titles[column]);
            if (match.code == 0 || match.qualified != qualified)
                continue;
            if (IsSalutationOrJob(titles[column]) && !StandsBeforeAName(known, titles, column))
                continue;
            mapping.emplace(match.code, column);
        }
    }
    if (const int column = FirstAddressColumn(firstRow); column >= 0)
        mapping.emplace(ndb::UserEmail, column);
    if (mapping.empty())
        return false;
    profile.SetMapping(mapping);
    return true;
}

std::vector<qsizetype> OtherEmailColumns(const QStringList& titles, qsizetype boundColumn)
{
    const std::map<QString, int> known = ColumnTitles();
    std::vector<qsizetype> columns;
    for (qsizetype column = 0; column < titles.size(); ++column)
    {
        if (column != boundColumn && FieldOfTitle(known, titles[column]).code == ndb::UserEmail)
            columns.push_back(column);
    }
    return columns;
}
