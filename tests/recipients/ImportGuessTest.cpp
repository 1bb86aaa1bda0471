#include "recipients/ImportGuess.h"

#include "controls/ControlTestSupport.h"

#include "ndb/NdbUser.h"
#include "recipients/UserImportProfile.h"

#include <gtest/gtest.h>

namespace
{
struct GuessCase
{
    const char* what;
    const char* text;
    QChar delimiter;
    bool header;
};

const GuessCase GuessCases[] = {
    {"titles and commas", "E-mail,First name,Last name\r\nann@x.com,Ann,Lee\r\nbob@x.com,Bob,Roe\r\n", u',',
     true},
    {"titles and semicolons, a comma quoted",
     "Email;Vorname;Firma\nann@x.com;Ann;\"Lee, Roe & Co\"\nbob@x.com;Bob;\n", u';', true},
    {"tabs without titles", "ann@x.com\tAnn\tLee\nbob@x.com\tBob\tRoe\n", u'\t', false},
    {"commas without titles, semicolons quoted in every row",
     "\"ann@x.com\",\"Lee; Ann; Jr\"\n\"bob@x.com\",\"Roe; Bob; Sr\"\n", u',', false},
    {"semicolons, commas and tabs quoted", "name;mail\n\"Lee, Ann\tx\";ann@x.com\n\"Roe, Bob\";bob@x.com\n",
     u';', true},
    {"tabs, a semicolon and a comma in every cell", "mail\tnote\nann@x.com\ta;b,c\nbob@x.com\td;e,f\n", u'\t',
     true},
    {"a line break quoted", "email,note\nann@x.com,\"two\nlines; here\"\nbob@x.com,x\n", u',', true},
    {"one column of addresses", "ann@x.com\nbob@x.com\n", u',', false},
    {"titles alone", "email;name\n", u';', false},
    {"an address in the first row too", "ann@x.com,Ann\nbob@x.com,Bob\n", u',', false},
    {"titles over an address of a domain in another script", "E-Mail;Name\njoerg@müller.de;Jörg\n", u';',
     true},
};

TEST(ImportGuess, DelimiterAndHeaderOfATable)
{
    for (const GuessCase& c : GuessCases)
    {
        const QString text = QString::fromUtf8(c.text);
        const QChar delimiter = GuessDelimiter(text);
        EXPECT_EQ(delimiter, c.delimiter) << c.what;
        TextRows rows;
        ASSERT_TRUE(SplitDelimitedText(text, delimiter, rows)) << c.what;
        const bool header = GuessFirstRowIsHeader(rows.value(0), rows.value(1));
        EXPECT_EQ(header, c.header) << c.what;
    }
}

TEST(ImportGuess, ColumnTitlesNameFields)
{
    const std::pair<const char*, int> cases[] = {
        {"E-mail", ndb::UserEmail},
        {"Email", ndb::UserEmail},
        {"email address", ndb::UserEmail},
        {" E-Mail Address ", ndb::UserEmail},
        {"First name", ndb::UserFirstName},
        {"first_name", ndb::UserFirstName},
        {"Surname", ndb::UserLastName},
        {"ZIP code", ndb::UserZip},
        {"Phone mobile", ndb::UserMobilePhone},
        {"Html emails", ndb::UserHtmlMail},
        {"Address", ndb::UserAddress},
        {"Name", 0},
        {"", 0},
        // German and French exports, with and without their accents.
        {"Anrede", ndb::UserTitle},
        {"Vorname", ndb::UserFirstName},
        {"Nachname", ndb::UserLastName},
        {"E-Mail-Adresse", ndb::UserEmail},
        {"E-Mail", ndb::UserEmail},
        {"Telefon geschäftlich", ndb::UserBusinessPhone},
        {"Straße", ndb::UserAddress},
        {"PLZ", ndb::UserZip},
        {"Civilité", ndb::UserTitle},
        {"Prénom", ndb::UserFirstName},
        {"PRENOM", ndb::UserFirstName},
        {"Nom", ndb::UserLastName},
        {"Adresse e-mail", ndb::UserEmail},
        {"Courriel", ndb::UserEmail},
        {"Code postal", ndb::UserZip},
        {"Adresse", ndb::UserAddress},
    };
    for (const auto& [title, code] : cases)
        EXPECT_EQ(FindFieldByColumnTitle(QString::fromUtf8(title)), code) << title;
}

// A file written by the program in a language module's words maps by them, and one written in
// English still does while the module is current.
TEST(ImportGuess, TitlesInTheCurrentLanguageAndInEnglishMap)
{
    ScopedResourceModule module;
    module.AddFile(QStringLiteral("strings/recipients.txt"),
                   "12800\tE-postadresse\n12802\tFornavn\n12804\tEtternavn\n12808\tTelefon arbeid\n");
    ASSERT_TRUE(module.Load());
    CUserImportProfile profile;
    EXPECT_TRUE(MapColumnsByTitle(
        profile, {"Fornavn", "Etternavn", "E-postadresse", "Phone home", "Custom 2", "Telefon arbeid"}));
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 2},
                                                   {ndb::UserFirstName, 0},
                                                   {ndb::UserLastName, 1},
                                                   {ndb::UserBusinessPhone, 5},
                                                   {ndb::UserHomePhone, 3},
                                                   {ndb::UserCustom2, 4}}));
}

TEST(ImportGuess, TitlesReplaceTheMappingOnlyWhenOneNamesAField)
{
    CUserImportProfile profile;
    EXPECT_TRUE(MapColumnsByTitle(profile, {"Name", "E-mail", "First name", "Email"}));
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 1}, {ndb::UserFirstName, 2}}))
        << "untitled columns feed nothing and the first column of a field wins";

    CUserImportProfile untouched;
    EXPECT_FALSE(MapColumnsByTitle(untouched, {"Name", "Notiz"}));
    EXPECT_EQ(untouched.GetMapping(), CUserImportProfile().GetMapping());
}
} // namespace
