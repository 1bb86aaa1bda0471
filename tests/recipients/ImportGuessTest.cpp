/*
 * Checks the import's guesses about a table: which delimiter it uses, whether its first row holds
 * column titles, and which user fields those titles name. Each table case runs the guess, splits
 * the text with the guessed delimiter, and judges the header from the first two rows, so a wrong
 * delimiter also tends to show up as a wrong header verdict. The mapping tests feed title lists,
 * and sometimes a sample row, to MapColumnsByTitle on a fresh CUserImportProfile and read the
 * bound columns back. They also cover translated titles from a loaded language module, the
 * fallback to a column whose sample cell holds an address, and the list of further address
 * columns.
 */
#include "recipients/ImportGuess.h"

#include "controls/ControlTestSupport.h"

#include "ndb/NdbUser.h"
#include "recipients/UserImportProfile.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <array>
#include <vector>

namespace
{
// One sample table with the delimiter and header verdict expected of it; what is streamed into
// every failure message, so a failing case can be told from the others in the loop.
struct GuessCase
{
    const char* what;
    const char* text;
    // The delimiter the guess must return; where a text holds no delimiter at all, as in the
    // single column of addresses, the cases expect a comma.
    QChar delimiter;
    // Whether the first row is expected to be taken as column titles rather than as a person's
    // data.
    bool header;
};

// Delimiters inside quotes must not count. In the fourth case each row has two semicolons inside
// quotes but one comma outside, and a comma is expected. A first row without an address is taken
// as titles only when its words name fields: "Vorname;Nachname;E-Mail" does and "Ann;Lee" does
// not.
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
    {"titles alone", "email;name\n", u';', true},
    {"titles over a first person without an address",
     "Vorname;Nachname;E-Mail\nAnn;Lee;\nBob;Roe;bob@x.com\n", u';', true},
    {"a first row without an address that names no field", "Ann;Lee\nBob;Roe\n", u';', false},
    {"an address in the first row too", "ann@x.com,Ann\nbob@x.com,Bob\n", u',', false},
    {"titles over an address of a domain in another script", "E-Mail;Name\njoerg@müller.de;Jörg\n", u';',
     true},
};

TEST(ImportGuess, DelimiterAndHeaderOfATable)
{
    for (const GuessCase& c : GuessCases)
    {
        // Decoded from UTF-8 so that the umlauts in the last case reach the guess as real
        // characters and not as Latin-1 bytes.
        const QString text = QString::fromUtf8(c.text);
        const QChar delimiter = GuessDelimiter(text);
        EXPECT_EQ(delimiter, c.delimiter) << c.what;
        TextRows rows;
        // ASSERT leaves the whole test at the first failed split, because the header check below
        // would otherwise run on rows that were never produced.
        ASSERT_TRUE(SplitDelimitedText(text, delimiter, rows)) << c.what;
        // QList::value returns an empty list past the end, so "titles alone", which has one row,
        // is judged against an empty second row.
        const bool header = GuessFirstRowIsHeader(rows.value(0), rows.value(1));
        EXPECT_EQ(header, c.header) << c.what;
    }
}

// Maps single column titles to field codes, with 0 for a title that names no field.
TEST(ImportGuess, ColumnTitlesNameFields)
{
    // The cases expect surrounding spaces, letter case, underscores, hyphens and missing accents
    // not to matter. Words such as "Type", "Display Name" or "Label" beside an e-mail word must
    // keep a title from naming the address field.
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
        // The e-mail columns of address books and mail programs, with a number or a word that
        // tells one of a person's addresses from another.
        {"Primäre E-Mail-Adresse", ndb::UserEmail},
        {"Sekundäre E-Mail-Adresse", ndb::UserEmail},
        {"E-Mail-Adresse 2", ndb::UserEmail},
        {"E-Mail 2: Adresse", ndb::UserEmail},
        {"Adresse de messagerie", ndb::UserEmail},
        {"Adresse de messagerie 2", ndb::UserEmail},
        {"Adresse électronique principale", ndb::UserEmail},
        {"Primary Email", ndb::UserEmail},
        {"E-mail 2 Address", ndb::UserEmail},
        {"E-mail 1 - Value", ndb::UserEmail},
        {"Alternate Email 1", ndb::UserEmail},
        {"Name Prefix", ndb::UserTitle},
        {"Titel", ndb::UserTitle},
        {"Additional Name", ndb::UserMiddleName},
        {"Nom de famille", ndb::UserLastName},
        // Columns beside them that hold something else.
        {"E-mail Display Name", 0},
        {"E-mail Type", 0},
        {"E-Mail-Typ", 0},
        {"E-Mail: Angezeigter Name", 0},
        {"Type de messagerie", 0},
        {"Nom complet de l'adresse de messagerie", 0},
        {"E-mail 1 - Label", 0},
        {"Display Name", 0},
        {"Anzeigename", 0},
        {"Nom à afficher", 0},
        {"Job Title", 0},
        {"Arbeitstitel", 0},
        {"Organization Title", 0},
        {"Home", 0},
        {"Primary", 0},
    };
    // The title is streamed into the message so a failing entry can be found in the long table.
    for (const auto& [title, code] : cases)
        EXPECT_EQ(FindFieldByColumnTitle(QString::fromUtf8(title)), code) << title;
}

// A file written by the program in a language module's words maps by them, and one written in
// English still does while the module is current.
TEST(ImportGuess, TitlesInTheCurrentLanguageAndInEnglishMap)
{
    // Loads a module whose strings file gives translated titles for four entries. While it is
    // loaded, those words map to fields beside the English titles.
    ScopedResourceModule module;
    module.AddFile(QStringLiteral("strings/recipients.txt"),
                   "12800\tE-postadresse\n12802\tFornavn\n12804\tEtternavn\n12808\tTelefon arbeid\n");
    ASSERT_TRUE(module.Load());
    CUserImportProfile profile;
    // The titles mix the module's words with English ones ("Phone home", "Custom 2"), and both
    // kinds are expected to be bound.
    EXPECT_TRUE(MapColumnsByTitle(
        profile, {"Fornavn", "Etternavn", "E-postadresse", "Phone home", "Custom 2", "Telefon arbeid"}));
    // Each pair is a field code and the zero-based column that feeds it. For example,
    // "E-postadresse" stands at index 2 and so feeds the e-mail field.
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 2},
                                                   {ndb::UserFirstName, 0},
                                                   {ndb::UserLastName, 1},
                                                   {ndb::UserBusinessPhone, 5},
                                                   {ndb::UserHomePhone, 3},
                                                   {ndb::UserCustom2, 4}}));
}

// The title rows of the CSV exports of common address books and mail programs in English, German
// and French: their address, title and name columns feed the fields.
TEST(ImportGuess, TheTitleRowsOfAddressBookExportsMapTheirAddressAndNames)
{
    // One export's title row with the columns expected for six fields.
    struct Case
    {
        const char* program;
        const char* titles;
        // Columns of e-mail, title, first, middle and last name and suffix; -1 for none.
        std::array<int, 6> columns;
    };
    // In the Outlook exports the salutation is the first column and the address comes after the
    // phones. Google's "E-mail 1 - Label" at index 16 must lose to "E-mail 1 - Value" at index 17.
    const Case cases[] = {
        {"Thunderbird, English",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
         "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Job Title,"
         "Department,Organization,Web Page 1,Custom 1,Notes",
         {4, -1, 0, -1, 1, -1}},
        {"Thunderbird, German",
         "Vorname,Nachname,Anzeigename,Spitzname,Primäre E-Mail-Adresse,Sekundäre E-Mail-Adresse,"
         "Messenger-Name,Tel. dienstlich,Tel. privat,Fax-Nummer,Pager-Nummer,Mobil-Tel.-Nr.,Privat: Adresse,"
         "Privat: Adresse 2,Privat: Ort,Arbeitstitel,Abteilung,Organisation,Webseite 1,Benutzerdef. "
         "1,Notizen",
         {4, -1, 0, -1, 1, -1}},
        {"Thunderbird, French",
         "Prénom,Nom de famille,Nom à afficher,Surnom,Adresse électronique principale,"
         "Adresse électronique secondaire,Tél. professionnel,Tél. personnel,Fax,Portable,Adresse privée,"
         "Ville,Profession,Service,Société,Site web 1,Divers 1,Notes",
         {4, -1, 0, -1, 1, -1}},
        {"Outlook, English",
         "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,"
         "Business City,Home Street,Business Phone,Home Phone,Mobile Phone,Primary Phone,Birthday,"
         "E-mail Address,E-mail Type,E-mail Display Name,E-mail 2 Address,E-mail 2 Type,Web Page",
         {16, 0, 1, 2, 3, 4}},
        {"Outlook, German",
         "Anrede,Vorname,Weitere Vornamen,Nachname,Suffix,Firma,Abteilung,Position,Straße geschäftlich,"
         "Ort geschäftlich,Straße privat,Telefon geschäftlich,Telefon privat,Mobiltelefon,Geburtstag,"
         "E-Mail-Adresse,E-Mail-Typ,E-Mail: Angezeigter Name,E-Mail 2: Adresse,E-Mail 2: Typ,Webseite",
         {15, 0, 1, 2, 3, 4}},
        // "Titre" twice: the salutation before the first name, the job after the department.
        {"Outlook, French",
         "Titre,Prénom,Deuxième prénom,Nom,Suffixe,Société ,Service ,Titre,Rue (bureau),Ville (bureau),"
         "Rue (domicile),Téléphone (bureau),Téléphone (domicile),Tél. mobile,Anniversaire,"
         "Adresse de messagerie,Type de messagerie,Nom complet de l'adresse de messagerie,"
         "Adresse de messagerie 2,Page Web",
         {15, 0, 1, 2, 3, 4}},
        {"Google Contacts",
         "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,"
         "Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,"
         "Organization Department,Birthday,Notes,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,"
         "E-mail 2 - Value,Phone 1 - Label,Phone 1 - Value",
         {17, 6, 0, 1, 2, 7}},
        // "Title" is the job here, beside the company.
        {"Yahoo",
         "First,Middle,Last,Nickname,Email,Category,Distribution Lists,Messenger "
         "ID,Home,Work,Pager,Fax,Mobile,"
         "Other,Yahoo! Phone,Primary,Alternate Email 1,Alternate Email 2,Personal Website,Business "
         "Website,Title,"
         "Company,Work Address,Work City,Work State,Work ZIP,Work Country",
         {4, -1, 0, 1, 2, -1}},
        {"Windows Live Mail, German",
         "Vorname,Nachname,Weitere Vornamen,Name,Spitzname,E-Mail-Adresse,Straße (privat),Ort (privat)",
         {5, -1, 0, 2, 1, -1}},
    };
    // In the same order as Case::columns, so codes[i] is checked against columns[i].
    const int codes[] = {ndb::UserEmail,      ndb::UserTitle,    ndb::UserFirstName,
                         ndb::UserMiddleName, ndb::UserLastName, ndb::UserSuffix};
    for (const Case& c : cases)
    {
        CUserImportProfile profile;
        // The titles are split on commas, so no title in these rows may itself contain a comma.
        ASSERT_TRUE(MapColumnsByTitle(profile, QString::fromUtf8(c.titles).split(u','))) << c.program;
        // FindColumn gives -1 for a field with no column, matching the -1 entries of the cases.
        for (size_t i = 0; i < std::size(codes); ++i)
            EXPECT_EQ(profile.FindColumn(codes[i]), c.columns[i]) << c.program << ", field " << codes[i];
    }
}

// The e-mail columns of an export beside the one bound to the field, in their order, and none of
// the columns that only describe an address (its type, its display name, its label).
TEST(ImportGuess, TheOtherAddressColumnsOfAnExportAreTheOnesItsTitlesNameForAddresses)
{
    // The column expected to be bound to the e-mail field, and the further address columns
    // expected beside it.
    struct Case
    {
        const char* program;
        const char* titles;
        int bound;
        std::vector<qsizetype> others;
    };
    // Type, display-name and label columns sit between the address columns and must be left out of
    // the further columns. In the English Outlook row, columns 3, 4, 6 and 7 are skipped, leaving
    // 5 and 8.
    const Case cases[] = {
        {"Outlook, English",
         "First Name,Last Name,E-mail Address,E-mail Type,E-mail Display Name,E-mail 2 Address,E-mail 2 Type,"
         "E-mail 2 Display Name,E-mail 3 Address,E-mail 3 Type,E-mail 3 Display Name,Web Page",
         2,
         {5, 8}},
        {"Outlook, German",
         "Vorname,Nachname,E-Mail-Adresse,E-Mail-Typ,E-Mail: Angezeigter Name,E-Mail 2: Adresse,E-Mail 2: "
         "Typ,"
         "E-Mail 2: Angezeigter Name,E-Mail 3: Adresse,E-Mail 3: Typ,E-Mail 3: Angezeigter Name",
         2,
         {5, 8}},
        {"Outlook, French",
         "Prénom,Nom,Adresse de messagerie,Type de messagerie,Nom complet de l'adresse de messagerie,"
         "Adresse de messagerie 2,Type de messagerie 2,Nom complet de l'adresse de messagerie 2,"
         "Adresse de messagerie 3",
         2,
         {5, 8}},
        {"Google Contacts",
         "First Name,Last Name,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,"
         "Phone 1 - Label,Phone 1 - Value",
         3,
         {5}},
        {"Thunderbird", "First Name,Last Name,Display Name,Primary Email,Secondary Email,Work Phone", 3, {4}},
        {"Yahoo",
         "First,Middle,Last,Email,Home,Work,Other,Yahoo! Phone,Primary,Alternate Email 1,Alternate Email 2,"
         "Personal Website",
         3,
         {9, 10}},
        // No title stands alone: the first wins and the others follow it in their order.
        {"an address book's own labels", "Name,Work Email,Home Email,Other Email,Other Phone", 1, {2, 3}},
        {"one address column", "Email,Name,Company", 0, {}},
    };
    for (const Case& c : cases)
    {
        // Kept as a list because it is passed twice: once to map the columns and once to find the
        // other address columns.
        const QStringList titles = QString::fromUtf8(c.titles).split(u',');
        CUserImportProfile profile;
        ASSERT_TRUE(MapColumnsByTitle(profile, titles)) << c.program;
        EXPECT_EQ(profile.FindColumn(ndb::UserEmail), c.bound) << c.program;
        // OtherEmailColumns gets the titles and the bound column, and returns the remaining
        // address columns in their order.
        EXPECT_EQ(OtherEmailColumns(titles, c.bound), c.others) << c.program;
    }
    // A person may bind another column: the titled ones left are the others.
    EXPECT_EQ(OtherEmailColumns({"E-mail Address", "Notes", "E-mail 2 Address"}, 2),
              std::vector<qsizetype>{0});
}

// A column of addresses under a title that names nothing feeds the e-mail field, unless a title
// names it.
TEST(ImportGuess, AColumnOfAddressesFeedsTheEmailWhenNoTitleNamesIt)
{
    CUserImportProfile profile;
    EXPECT_TRUE(
        MapColumnsByTitle(profile, {"Kontakt", "Netzpost", "Notiz"}, {"Ann Lee", "ann@x.com", "x@y"}));
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 1}}));

    // The same profile is reused, and the expected mapping keeps nothing from the first call, so
    // mapping by titles replaces the earlier mapping. "E-Mail privat" names the field, so column 2
    // wins over the address cell in column 1 even though its own sample is empty.
    EXPECT_TRUE(
        MapColumnsByTitle(profile, {"Vorname", "Netzpost", "E-Mail privat"}, {"Ann", "ann@x.com", ""}));
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 2}, {ndb::UserFirstName, 0}}));
}

// "Title" feeds the salutation where it stands before the person's name, as in the program's own
// copies and Outlook's export, and nothing where it stands elsewhere.
TEST(ImportGuess, ATitleIsASalutationOnlyBeforeAName)
{
    // Each entry gives a title row and the column expected for the salutation field, -1 for none.
    // "Name" names no field, so "Name;Title;Email" binds no salutation either.
    const std::pair<const char*, int> cases[] = {
        {"Email;Title;First name;Last name", 1}, {"Titel;Nachname;E-Mail", 0}, {"Email;Last name;Title", -1},
        {"First,Last,Title,Company,Email", -1},  {"Name;Title;Email", -1},     {"Anrede;E-Mail;Vorname", 0},
    };
    for (const auto& [titles, column] : cases)
    {
        CUserImportProfile profile;
        // The rows use either separator, so the split accepts both.
        ASSERT_TRUE(MapColumnsByTitle(profile, QString::fromUtf8(titles).split(QRegularExpression("[;,]"))))
            << titles;
        EXPECT_EQ(profile.FindColumn(ndb::UserTitle), column) << titles;
    }
}

// Checks that titles naming no field bind nothing and that a repeated field keeps its first
// column.
TEST(ImportGuess, TitlesReplaceTheMappingOnlyWhenOneNamesAField)
{
    CUserImportProfile profile;
    // "Email" at index 3 names the same field as "E-mail" at index 1, and the first one keeps it.
    EXPECT_TRUE(MapColumnsByTitle(profile, {"Name", "E-mail", "First name", "Email"}));
    EXPECT_EQ(profile.GetMapping(), (ImportMapping{{ndb::UserEmail, 1}, {ndb::UserFirstName, 2}}))
        << "untitled columns feed nothing and the first column of a field wins";

    CUserImportProfile untouched;
    // When no title names a field the call reports false, and the profile keeps the mapping of a
    // newly made profile.
    EXPECT_FALSE(MapColumnsByTitle(untouched, {"Name", "Notiz"}));
    EXPECT_EQ(untouched.GetMapping(), CUserImportProfile().GetMapping());
}
} // namespace
