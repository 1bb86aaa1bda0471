/*
 * Drives a recipients window's import command through its modal dialogs, then checks what lands in
 * the newsletter or mailing list and which summary message the app reports. A ModalScript queues
 * handlers keyed by a dialog's title or by a predicate such as IsFileDialog. Start is called
 * before the command, the command opens the dialogs one after another, and Finished tells whether
 * every queued step ran. The helpers click captioned buttons, read the mapping and selection
 * trees, and write temporary files, while ImportTextFile bundles the path that confirms every
 * dialog. Other tests open single dialogs directly to check their controls.
 */
#include "PythonCsv.h"
#include "RecipientsTestSupport.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "platform/core/AppStrings.h"
#include "recipients/DlgUserAdd.h"
#include "recipients/DlgUserImportCsvDelimiter.h"
#include "recipients/DlgUserImportFilter.h"
#include "recipients/DlgUserImportMap.h"
#include "recipients/DlgUserImportMapField.h"
#include "recipients/DlgUserImportSelect.h"
#include "recipients/UserImportProfile.h"
#include "res/dialogs/UserAdd.h"
#include "res/dialogs/UserImportCsvDelimiter.h"
#include "res/dialogs/UserImportMap.h"
#include "support/CaseWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <array>

using namespace DialogTest;

namespace
{

// Clicks the button with this caption; a missing button is recorded as a non-fatal failure, so the
// rest of the step still runs.
void Click(QWidget* window, const QString& caption)
{
    EXPECT_TRUE(ClickButtonMark(window, caption)) << "no button " << caption.toStdString();
}

// Reads a check box or radio button by its caption; a missing button fails the test and reads as
// unchecked, so the caller's own expectation fails as well.
bool IsChecked(QWidget* window, const QString& caption)
{
    const QAbstractButton* button = ButtonCaptioned(window, caption);
    EXPECT_NE(button, nullptr) << "no button " << caption.toStdString();
    // The null check keeps a missing button from being dereferenced after the non-fatal
    // expectation above.
    return button && button->isChecked();
}

// The import command's first steps: the text file source, then the file.
ModalScript& ChooseTextFile(ModalScript& script, const QString& path)
{
    // The source choice must be clicked before Import, and the file dialog that Import opens is
    // answered by the second step.
    return script
        .ThenTitled(QStringLiteral("Select Source"),
                    [](QWidget* w)
                    {
                        Click(w, QStringLiteral("Text File (.csv)"));
                        Click(w, QStringLiteral("Import"));
                    })
        .Then(IsFileDialog, [path](QWidget* w) { ChooseFiles(w, {path}); });
}

// Returns the first tree widget under the window, which is the list in both the mapping and the
// selection dialogs, or null when the window has none.
QTreeWidget* ListOf(QWidget* window)
{
    return window->findChild<QTreeWidget*>();
}

// The mapping list's bound fields as "field <- column".
QStringList MappedColumns(QWidget* window)
{
    // Column 0 of the tree holds the field and column 2 the bound source column; rows with an
    // empty column 2 are unbound and are skipped. A null list gives an empty result instead of a
    // crash.
    QStringList mapped;
    QTreeWidget* list = ListOf(window);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
    {
        if (!list->topLevelItem(i)->text(2).isEmpty())
            mapped << list->topLevelItem(i)->text(0) + " <- " + list->topLevelItem(i)->text(2);
    }
    return mapped;
}

// The whole import of a text file as a person who confirms each dialog: the delimiter offered, the
// mapping (its bound fields read into mapped when given) with the titles taken as titles, and
// every recipient (the addresses the list shows read into shown when given).
ModalScript& ConfirmTextFileImport(ModalScript& script, const QString& path, QStringList* mapped = nullptr,
                                   QStringList* shown = nullptr)
{
    // Each step answers the dialog that the previous one opened, so if a dialog never comes the
    // script stays unfinished.
    return ChooseTextFile(script, path)
        .ThenTitled(QStringLiteral("Select Column Delimiter"),
                    [](QWidget* w) { Click(w, QStringLiteral("OK")); })
        .ThenTitled(QStringLiteral("Import recipients"),
                    [mapped](QWidget* w)
                    {
                        // The titles must already be recognised as a header, because this path
                        // never ticks that box.
                        EXPECT_TRUE(IsChecked(w, QStringLiteral("First row is header")));
                        if (mapped)
                            *mapped = MappedColumns(w);
                        Click(w, QStringLiteral("OK"));
                    })
        .ThenTitled(QStringLiteral("Select Recipients"),
                    [shown](QWidget* w)
                    {
                        const QTreeWidget* list = ListOf(w);
                        // The list is read before the click because Import Selected closes the
                        // dialog; shown is appended to, not replaced.
                        for (int i = 0; shown && list && i < list->topLevelItemCount(); ++i)
                            *shown << list->topLevelItem(i)->text(0);
                        Click(w, QStringLiteral("Import Selected"));
                    });
}

// The recipient of the address holds each field's text ("" for an absent field).
void ExpectFields(const ndb::CNdbUserList& users, const char* address,
                  std::initializer_list<std::pair<int, const char*>> fields)
{
    // The recipient is found through the duplicate-address search, and the stored address text is
    // then compared exactly with the one asked for.
    const ndb::CNdbUser* user = users.FindDuplicateAddress(QString::fromUtf8(address), nullptr);
    // ASSERT_NE returns from this helper only, so when one person is missing the caller's loop
    // goes on to the next.
    ASSERT_NE(user, nullptr) << address;
    EXPECT_EQ(user->GetString(ndb::UserEmail).toStdString(), address);
    for (const auto& [code, text] : fields)
        EXPECT_EQ(user->GetString(code).toStdString(), text) << address << " field " << code;
}

QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // A path that cannot be opened or a short write is reported as a failure, but the path is
    // still returned, so the import that follows fails visibly too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
} // namespace

// Adds to the users-window fixture a full, confirmed text-file import for tests that need only its
// outcome.
class ImportDialogs : public UsersWindowFixture
{
protected:
    // The import command of a newsletter's recipient window on the text file, every dialog
    // confirmed (ConfirmTextFileImport); the newsletter, or null when a dialog did not come.
    ndb::CNdbNewsletter* ImportTextFile(FakeUsersContext& context, const QString& path,
                                        QStringList* mapped = nullptr, QStringList* shown = nullptr)
    {
        // The newsletter is opened in the same context as the window, so the window's import lands
        // in it.
        ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
        CWndUsers& window = MakeWindow(context, 0);
        ModalScript script;
        ConfirmTextFileImport(script, path, mapped, shown);
        // The script is started before the command because the command runs the dialogs modally,
        // so their answers must already be queued.
        script.Start();
        Command(window, ID_RECIPIENTS_IMPORT);
        // A null return means some dialog the script waited for never appeared, and callers assert
        // on that before reading users.
        return script.Finished() ? &newsletter : nullptr;
    }
};

// Each file has titles above its rows; the dialogs open with its delimiter and the titles that
// name a field mapped to it, and the person only confirms.
TEST_F(ImportDialogs, TextFilesThroughEveryDialogGiveThePythonRows)
{
    struct Case
    {
        const char* file;
        const char* delimiter;
        // The delimiter character given to the reference reader, matching the choice named by
        // delimiter.
        QChar character;
        // The field each column feeds, 0 for none.
        std::array<int, 3> codes;
    };
    // The four files differ in delimiter, encoding and byte-order mark, and each case names the
    // delimiter choice the dialog must already hold.
    const Case cases[] = {
        {"comma-utf8.csv", "Comma", u',', {ndb::UserEmail, 0, 0}},
        {"semicolon-utf8-bom.csv", "Semicolon", u';', {ndb::UserEmail, 0, 0}},
        {"tab-utf16le.txt", "Tab", u'\t', {ndb::UserEmail, ndb::UserFirstName, ndb::UserCity}},
        {"comma-cp1252.csv", "Comma", u',', {ndb::UserEmail, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const QString path = QStringLiteral(KV_TEST_DATA_DIR "/text/") + QString::fromLatin1(c.file);
        FakeUsersContext context;
        ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
        CWndUsers& window = MakeWindow(context, 0);
        const QString delimiter = QString::fromLatin1(c.delimiter);
        ModalScript script;
        script
            .ThenTitled(QStringLiteral("Select Source"),
                        [](QWidget* w)
                        {
                            Click(w, QStringLiteral("Text File (.csv)"));
                            // A screenshot of each dialog is saved under a fixed name as its step
                            // passes.
                            SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-271.png"));
                            Click(w, QStringLiteral("Import"));
                        })
            .Then(IsFileDialog, [path](QWidget* w) { ChooseFiles(w, {path}); })
            .ThenTitled(QStringLiteral("Select Column Delimiter"),
                        [delimiter](QWidget* w)
                        {
                            // The delimiter dialog must already have chosen the file's delimiter,
                            // so the person only confirms it.
                            EXPECT_TRUE(IsChecked(w, delimiter)) << delimiter.toStdString();
                            SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-298.png"));
                            Click(w, QStringLiteral("OK"));
                        })
            .ThenTitled(QStringLiteral("Import recipients"),
                        [](QWidget* w)
                        {
                            EXPECT_TRUE(IsChecked(w, QStringLiteral("First row is header")));
                            SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-235.png"));
                            Click(w, QStringLiteral("OK"));
                        })
            .ThenTitled(QStringLiteral("Select Recipients"),
                        [](QWidget* w)
                        {
                            SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-282.png"));
                            Click(w, QStringLiteral("Import Selected"));
                        });
        script.Start();
        Command(window, ID_RECIPIENTS_IMPORT);
        // The app's messages are joined into the failure text, so whatever refusal ended the
        // import is shown.
        EXPECT_TRUE(script.Finished()) << c.file << " " << app.messages.join("|").toStdString();

        // PythonCsvRows reads the same file with the same delimiter, and its rows are the
        // reference the import is compared with.
        const TextRows python = PythonCsvRows(path, c.character);
        std::map<QString, QStringList> expected;
        int invalid = 0;
        // Row 0 holds the titles and is skipped, and empty rows are ignored. A row whose first
        // cell is not a valid address counts as invalid, and a later valid row with the same
        // address replaces the earlier one in the map.
        for (qsizetype r = 1; r < python.size(); ++r)
        {
            if (python[r].isEmpty())
                continue;
            if (IsValidEmailAddress(python[r][0]))
                expected[python[r][0]] = python[r];
            else
                ++invalid;
        }
        // An empty expectation would let an import that added no one pass, so at least one address
        // is required.
        ASSERT_FALSE(expected.empty()) << c.file;
        // The number of users must equal the number of distinct valid addresses in the reference
        // rows.
        ASSERT_EQ(newsletter.Users().GetCount(), int(expected.size())) << c.file;
        for (const auto& user : newsletter.Users().GetUsers())
        {
            // The lookup is by address; the count check above already ties the users to the
            // expected keys.
            const QStringList& row = expected[user->GetString(ndb::UserEmail)];
            // Only columns present both in codes and in the row are compared, so a short row is
            // never read past its end.
            for (size_t i = 0; i < c.codes.size() && qsizetype(i) < row.size(); ++i)
            {
                if (c.codes[i] != 0)
                {
                    EXPECT_EQ(user->GetString(c.codes[i]), row[qsizetype(i)]) << c.file << " cell " << i;
                }
            }
            // No column of these files is bound to the title field, so every user's title must
            // stay empty.
            EXPECT_EQ(user->GetString(ndb::UserTitle), QString()) << "an untitled column feeds nothing";
        }
        // The last message is the summary: the distinct valid addresses added, no duplicates, and
        // the rows counted as invalid above.
        EXPECT_EQ(app.messages.back(), ImportSummary(int(expected.size()), 0, invalid)) << c.file;
    }
}

// What a person sees of a spreadsheet's export: the delimiter chosen, the titles taken as titles
// and each titled column bound to its field by name, wherever it stands.
TEST_F(ImportDialogs, CsvFilesWithTitlesOpenWithTheirDelimiterAndColumnsMappedByName)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* delimiter;
    };
    // The second file reorders the columns and spells the address title differently, so a binding
    // by position would fill the wrong fields. In both files the company cell quotes a semicolon
    // and a comma together.
    const Case cases[] = {
        {"commas",
         "E-mail,First name,Last name,Company\r\nann@x.com,Ann,Lee,\"Lee; Roe, Ltd\"\r\n"
         "bob@x.com,Bob,Roe,\r\n",
         "Comma"},
        {"semicolons",
         "Last name;Company;email address;First name\nLee;\"Lee; Roe, Ltd\";ann@x.com;Ann\n"
         "Roe;;bob@x.com;Bob\n",
         "Semicolon"},
    };
    for (const Case& c : cases)
    {
        QTemporaryDir folder;
        // Each case writes its bytes into a fresh temporary folder, which QTemporaryDir removes
        // when the iteration ends.
        const QString path = WriteFile(folder, QStringLiteral("people.csv"), c.bytes);
        const QString name = QString::fromLatin1(c.name);
        const QString delimiter = QString::fromLatin1(c.delimiter);
        FakeUsersContext context;
        ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
        CWndUsers& window = MakeWindow(context, 0);
        QStringList mapped;
        ModalScript script;
        ChooseTextFile(script, path)
            .ThenTitled(QStringLiteral("Select Column Delimiter"),
                        [delimiter, name](QWidget* w)
                        {
                            // The delimiter dialog must have chosen the file's own delimiter
                            // before the person touches it.
                            EXPECT_TRUE(IsChecked(w, delimiter)) << name.toStdString();
                            SaveArtifact(*CWnd::FromHandle(w),
                                         QStringLiteral("recipients-298-%1.png").arg(name));
                            Click(w, QStringLiteral("OK"));
                        })
            .ThenTitled(
                QStringLiteral("Import recipients"),
                [name, &mapped](QWidget* w)
                {
                    EXPECT_TRUE(IsChecked(w, QStringLiteral("First row is header"))) << name.toStdString();
                    mapped = MappedColumns(w);
                    // The arrow column of the first row is checked both as drawn and as the
                    // accessible text a screen reader announces.
                    const QTreeWidgetItem* first = ListOf(w)->topLevelItem(0);
                    // ASSERT_TRUE returns from this lambda only, so OK is not clicked and the
                    // script stays unfinished, which the check after the command reports.
                    ASSERT_TRUE(first);
                    EXPECT_EQ(first->text(1), QStringLiteral("<-----"));
                    EXPECT_EQ(first->data(1, Qt::AccessibleTextRole).toString(),
                              QStringLiteral("takes column"))
                        << "the arrow heard in words";
                    SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-235-%1.png").arg(name));
                    Click(w, QStringLiteral("OK"));
                })
            .ThenTitled(QStringLiteral("Select Recipients"),
                        [](QWidget* w) { Click(w, QStringLiteral("Import Selected")); });
        script.Start();
        Command(window, ID_RECIPIENTS_IMPORT);
        EXPECT_TRUE(script.Finished()) << c.name << " " << app.messages.join("|").toStdString();

        // A column label is its one-based position followed by its title; in the semicolon file
        // the address is the third column, so Email binds to "3   (email address)".
        const QStringList columns =
            c.bytes.startsWith("E-mail")
                ? QStringList{"1   (E-mail)", "2   (First name)", "3   (Last name)", "4   (Company)"}
                : QStringList{"3   (email address)", "4   (First name)", "1   (Last name)", "2   (Company)"};
        EXPECT_EQ(mapped, QStringList({"Email <- " + columns[0], "First name <- " + columns[1],
                                       "Last name <- " + columns[2], "Company <- " + columns[3]}))
            << c.name;
        // Two data rows give two users; the header row must not become a recipient.
        ASSERT_EQ(newsletter.Users().GetCount(), 2) << c.name;
        // The test does not rely on the users' order, so Ann is taken from whichever of the two
        // slots holds her address.
        const ndb::CNdbUser* found = newsletter.Users().GetUserAt(0);
        if (found->GetString(ndb::UserEmail) != QStringLiteral("ann@x.com"))
            found = newsletter.Users().GetUserAt(1);
        const ndb::CNdbUser& ann = *found;
        EXPECT_EQ(ann.GetString(ndb::UserEmail), QStringLiteral("ann@x.com")) << c.name;
        EXPECT_EQ(ann.GetString(ndb::UserFirstName), QStringLiteral("Ann")) << c.name;
        EXPECT_EQ(ann.GetString(ndb::UserLastName), QStringLiteral("Lee")) << c.name;
        // The quoted company keeps its semicolon and comma, so the quotes override both
        // delimiters.
        EXPECT_EQ(ann.GetString(ndb::UserCompany), QStringLiteral("Lee; Roe, Ltd")) << c.name;
        EXPECT_EQ(ann.GetString(ndb::UserTitle), QString()) << c.name;
    }
}

// Exports of German and French spreadsheets and address books: their column titles map to the
// fields, and an address whose domain is written in its own script is taken in the ASCII form
// that servers read, and is found again in that form. A contact's second address, in a column
// of its own, is not taken, and the summary says so.
TEST_F(ImportDialogs, GermanAndFrenchTitlesMapAndUnicodeDomainsAreStoredInAsciiForm)
{
    struct Expected
    {
        const char* address;
        const char* title;
        const char* firstName;
        const char* lastName;
        const char* company;
        const char* zip;
        const char* city;
    };
    // mapped lists every mapping row that has a column bound, including rows with an empty field
    // (" <- n") for titles that match no field.
    struct Case
    {
        const char* name;
        const char* text;
        QStringList mapped;
        std::array<int, 4> summary; // added, duplicates, invalid, addresses left out
        std::vector<Expected> people;
    };
    const Case cases[] = {
        {"German",
         "Anrede;Vorname;Nachname;E-Mail-Adresse;Firma;PLZ;Ort\n"
         "Frau;Anna;Müller;anna@bücher.example;Bücher & Co;10115;Berlin\n"
         "Frau;Anna;Müller;ANNA@XN--BCHER-KVA.example;;10115;Berlin\n"
         "Herr;Jörg;Roth;jörg@example.de;;80331;München\n"
         "Herr;Max;Groß;max@example.de;;20095;Hamburg\n",
         {"Email <- 4   (E-Mail-Adresse)", "Title <- 1   (Anrede)", "First name <- 2   (Vorname)",
          "Last name <- 3   (Nachname)", "Company <- 5   (Firma)", "City <- 7   (Ort)", "Zip <- 6   (PLZ)"},
         {2, 1, 1, 0},
         {{"anna@xn--bcher-kva.example", "Frau", "Anna", "Müller", "Bücher & Co", "10115", "Berlin"},
          {"max@example.de", "Herr", "Max", "Groß", "", "20095", "Hamburg"}}},
        {"French",
         "Civilité,Prénom,Nom,Adresse e-mail,Société,Code postal,Ville\r\n"
         "Mme,Marie,Dupont,marie@société.example,Société Générale,75001,Paris\r\n"
         "M.,Luc,Martin,luc@exemple.fr,,69001,Lyon\r\n",
         {"Email <- 4   (Adresse e-mail)", "Title <- 1   (Civilité)", "First name <- 2   (Prénom)",
          "Last name <- 3   (Nom)", "Company <- 5   (Société)", "City <- 7   (Ville)",
          "Zip <- 6   (Code postal)"},
         {2, 0, 0, 0},
         {{"marie@xn--socit-esab.example", "Mme", "Marie", "Dupont", "Société Générale", "75001", "Paris"},
          {"luc@exemple.fr", "M.", "Luc", "Martin", "", "69001", "Lyon"}}},
        {"Thunderbird, German",
         "Vorname,Nachname,Anzeigename,Spitzname,Primäre E-Mail-Adresse,Sekundäre E-Mail-Adresse,"
         "Tel. dienstlich\n"
         "Anna,Müller,Anna Müller,,anna@bücher.example,anna@example.de,030 123\n"
         "Jörg,Roth,Jörg Roth,,joerg@example.de,,\n",
         {"Email <- 5   (Primäre E-Mail-Adresse)", "First name <- 1   (Vorname)",
          "Last name <- 2   (Nachname)", " <- 3   (Anzeigename)", " <- 4   (Spitzname)",
          " <- 6   (Sekundäre E-Mail-Adresse)", " <- 7   (Tel. dienstlich)"},
         {2, 0, 0, 1},
         {{"anna@xn--bcher-kva.example", "", "Anna", "Müller", "", "", ""},
          {"joerg@example.de", "", "Jörg", "Roth", "", "", ""}}},
        {"Outlook, French",
         "Titre,Prénom,Nom,Société,Adresse de messagerie,Type de messagerie,"
         "Nom complet de l'adresse de messagerie,Adresse de messagerie 2\r\n"
         "Mme,Marie,Dupont,,marie@exemple.fr,SMTP,Marie Dupont (marie@exemple.fr),marie@autre.fr\r\n",
         {"Email <- 5   (Adresse de messagerie)", "Title <- 1   (Titre)", "First name <- 2   (Prénom)",
          "Last name <- 3   (Nom)", "Company <- 4   (Société)", " <- 6   (Type de messagerie)",
          " <- 7   (Nom complet de l'adresse de messagerie)", " <- 8   (Adresse de messagerie 2)"},
         {1, 0, 0, 1},
         {{"marie@exemple.fr", "Mme", "Marie", "Dupont", "", "", ""}}},
    };
    for (const Case& c : cases)
    {
        // SCOPED_TRACE adds the case name to every failure inside the iteration, including those
        // raised in ExpectFields.
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Each case's text is written to a fresh temporary file as UTF-8 bytes.
        const QString path = WriteFile(folder, QStringLiteral("people.csv"), QByteArray(c.text));
        FakeUsersContext context;
        QStringList mapped;
        // mapped is passed in so that the mapping dialog's bound rows are read before its OK is
        // clicked.
        const ndb::CNdbNewsletter* newsletter = ImportTextFile(context, path, &mapped);
        ASSERT_NE(newsletter, nullptr) << app.messages.join("|").toStdString();

        // Both lists are joined into one string, so a mismatch prints each of them whole.
        EXPECT_EQ(mapped.join(u'|').toStdString(), c.mapped.join(u'|').toStdString());
        ASSERT_FALSE(app.messages.isEmpty());
        QString summary = ImportSummary(c.summary[0], c.summary[1], c.summary[2]);
        // The left-out sentence follows a blank line after the counts; a count other than 1 adds
        // nothing here, since no case expects more than one.
        if (c.summary[3] == 1)
            summary += QStringLiteral("\n\n1 further address was left out: where a contact or a cell holds "
                                      "several addresses, the recipient gets the first.");
        EXPECT_EQ(app.messages.back(), summary);
        // The count check is fatal, so the field checks below run only when exactly the expected
        // people arrived.
        ASSERT_EQ(newsletter->Users().GetCount(), int(c.people.size()));
        // Each person is looked up by the ASCII form of the address, so a Unicode domain must be
        // both stored and found in that form.
        for (const Expected& person : c.people)
            ExpectFields(newsletter->Users(), person.address,
                         {{ndb::UserTitle, person.title},
                          {ndb::UserFirstName, person.firstName},
                          {ndb::UserLastName, person.lastName},
                          {ndb::UserCompany, person.company},
                          {ndb::UserZip, person.zip},
                          {ndb::UserCity, person.city}});
    }
}

// A file whose columns the import cannot tell the addresses in: the mapping dialog says so when
// the person confirms it, naming the columns, and stays open; nobody is reported as a bad address.
TEST_F(ImportDialogs, WithoutAColumnOfAddressesTheMappingSaysSoAndNamesTheColumns)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("people.csv"),
                                   "Name;Telefon;Notiz\nAnn Lee;030 123;x\nBob Roe;040 456;y\n");
    FakeUsersContext context;
    // The newsletter is kept so the test can show that no recipient is added while the mapping
    // refuses.
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    CWndUsers& window = MakeWindow(context, 0);
    QStringList said;
    bool stayedOpen = false;
    ModalScript script;
    ChooseTextFile(script, path)
        .ThenTitled(QStringLiteral("Select Column Delimiter"),
                    [](QWidget* w) { Click(w, QStringLiteral("OK")); })
        .ThenTitled(QStringLiteral("Import recipients"),
                    [this, &said, &stayedOpen](QWidget* w)
                    {
                        // The first OK is clicked with the titles taken as titles, so the message
                        // names the columns by their titles.
                        Click(w, QStringLiteral("OK"));
                        // The messages up to now are copied; the second OK's messages are then
                        // appended from where this copy ends.
                        said = app.messages;
                        // The title row taken as titles changes nothing: no column holds addresses.
                        Click(w, QStringLiteral("First row is header"));
                        Click(w, QStringLiteral("OK"));
                        said += app.messages.mid(said.size());
                        // Visibility is read before Cancel: the dialog must still be open after
                        // its OK was refused.
                        stayedOpen = w->isVisible();
                        Click(w, QStringLiteral("Cancel"));
                    });
    script.Start();
    Command(window, ID_RECIPIENTS_IMPORT);
    ASSERT_TRUE(script.Finished()) << app.messages.join("|").toStdString();

    EXPECT_TRUE(stayedOpen);
    // The expected message fills resource text 15350 with the columns, each as its number and
    // quoted title, separated by commas.
    const QString expected =
        FormatResourceText(LoadAppString(15350), {QStringLiteral("1 \"Name\", 2 \"Telefon\", 3 \"Notiz\"")});
    // The same message must appear once for each OK, since ticking the header box does not change
    // which columns are named.
    EXPECT_EQ(said, QStringList({expected, expected}));
    // No further message may appear, such as a summary that counts the rows as bad addresses.
    EXPECT_EQ(app.messages.size(), 2) << app.messages.join("|").toStdString();
    // Cancel ends the import, so nobody is added.
    EXPECT_EQ(newsletter.Users().GetCount(), 0);
}

TEST_F(ImportDialogs, ATextFileWithARowOfTooManyCellsIsRefusedWithAMessage)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1999 commas make one row of 2000 empty fields, above the 1024 the message states, between
    // two ordinary rows.
    file.write("ann@example.test,Ann\n" + QByteArray(1999, ',') + "\nbob@example.test,Bob\n");
    file.close();
    FakeUsersContext context;
    ndb::CNdbNewsletter& newsletter = OpenNewsletter(context);
    CWndUsers& window = MakeWindow(context, 0);
    ModalScript script;
    ChooseTextFile(script, path)
        .ThenTitled(QStringLiteral("Select Column Delimiter"),
                    [](QWidget* w)
                    {
                        // Comma is chosen explicitly, so the wide row is split into fields instead
                        // of being read with another delimiter.
                        Click(w, QStringLiteral("Comma"));
                        Click(w, QStringLiteral("OK"));
                    });
    script.Start();
    Command(window, ID_RECIPIENTS_IMPORT);
    // Only the source, file and delimiter steps are scripted; the refusal must come after the
    // delimiter is confirmed.
    EXPECT_TRUE(script.Finished()) << app.messages.join("|").toStdString();
    ASSERT_FALSE(app.messages.isEmpty());
    // The refusal message is the app's last message, and only its beginning is compared.
    EXPECT_TRUE(
        app.messages.back().startsWith("The file was not imported: a row holds more than 1024 fields"))
        << app.messages.back().toStdString();
    EXPECT_EQ(newsletter.Users().GetCount(), 0) << "the rows that fit are not imported either";
}

TEST_F(ImportDialogs, MappingListShowsSampleColumnsAndUnboundOnes)
{
    CUserImportProfile profile;
    // One sample row of three cells. Row 0 of the field list binds the first cell and row 2 the
    // third, each shown as its position followed by the cell's text, while row 3 binds nothing.
    const TextRows rows = {{"a@x.com", "Dr", "Ann"}};
    ndb::CNdbUserList target;
    CDlgUserImportMap dialog(profile, rows, target, &main);
    ASSERT_TRUE(dialog.Create(IDD_USER_IMPORT_MAP, &main));
    ASSERT_TRUE(ShowActive(dialog));
    QTreeWidget* list = ListOf(dialog.GetSafeHwnd());
    ASSERT_TRUE(list);
    // With every column bound to some field, the list has 24 rows, one per field.
    ASSERT_EQ(list->topLevelItemCount(), 24);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("1   (a@x.com)"));
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("3   (Ann)"));
    EXPECT_EQ(list->topLevelItem(3)->text(2), QString());
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("<-----"));

    list->setCurrentItem(list->topLevelItem(0));
    // Unbinding adds a row with no field that holds the freed column, so the list grows from 24 to
    // 25 rows and the last row shows column 1.
    Click(dialog.GetSafeHwnd(), QStringLiteral("Clear (unbind)"));
    ASSERT_EQ(list->topLevelItemCount(), 25);
    EXPECT_EQ(list->topLevelItem(24)->text(0), QString());
    EXPECT_EQ(list->topLevelItem(24)->text(2), QStringLiteral("1   (a@x.com)"));
    // -1 means that after the unbind no column is bound to field code 110.
    EXPECT_EQ(profile.FindColumn(110), -1);

    // Bind e-mail again through "Map column", choosing the third sample column.
    list->setCurrentItem(list->topLevelItem(0));
    ModalScript script;
    script.ThenTitled(QStringLiteral("Map column"),
                      [](QWidget* w)
                      {
                          // The column chooser lists one entry per cell of the sample row, three
                          // here; clicking the third entry picks index 2.
                          auto* columns = w->findChild<QListWidget*>();
                          ASSERT_TRUE(columns);
                          EXPECT_EQ(columns->count(), 3);
                          const QRect third = columns->visualItemRect(columns->item(2));
                          QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, third.center());
                          SaveArtifact(*CWnd::FromHandle(w), QStringLiteral("recipients-236.png"));
                          Click(w, QStringLiteral("OK"));
                      });
    script.Start();
    Click(dialog.GetSafeHwnd(), QStringLiteral("Edit (bind)"));
    // Edit (bind) opens the chooser from a dialog the test showed itself, so the test polls until
    // the script's step has run.
    EXPECT_TRUE(WaitFor([&script] { return script.Finished(); }));
    // The profile stores the zero-based column index: the third column gives 2, which the list
    // shows as 3.
    EXPECT_EQ(profile.FindColumn(110), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("3   (Ann)"));
}

TEST_F(ImportDialogs, OtherDelimiterKeepsTheNewestCharacter)
{
    CDlgUserImportCsvDelimiter dialog(&main);
    ASSERT_TRUE(dialog.Create(IDD_USER_IMPORT_CSV_DELIMITER, &main));
    ASSERT_TRUE(ShowActive(dialog));
    Click(dialog.GetSafeHwnd(), QStringLiteral("Other:"));
    // Two characters are typed over the Other box; the dialog uses the last one, '#'.
    TypeOver(dialog.GetDlgItem(IDC_OTHER2)->GetSafeHwnd(), QStringLiteral("|#"));
    // UpdateData(true) copies the controls' contents into the members that GetDelimiter reads.
    dialog.UpdateData(true);
    QChar delimiter;
    ASSERT_TRUE(dialog.GetDelimiter(delimiter));
    EXPECT_EQ(delimiter, u'#');
    // With Other chosen and its text empty there is no character to give, so GetDelimiter returns
    // false.
    dialog.m_other.clear();
    EXPECT_FALSE(dialog.GetDelimiter(delimiter));
}

// The keys start on the delimiter offered, where Tab into its group lands, never on another choice.
TEST_F(ImportDialogs, DelimiterDialogPutsTheKeysOnTheDelimiterOffered)
{
    const struct
    {
        QChar delimiter;
        const char* choice;
    } cases[] = {{u'\t', "Tab"}, {u';', "Semicolon"}, {u',', "Comma"}, {u' ', "Space"}, {u'|', "Other:"}};
    for (const auto& c : cases)
    {
        QString focused;
        ModalScript script;
        script.ThenTitled(QStringLiteral("Select Column Delimiter"),
                          [&focused](QWidget* w)
                          {
                              // The focused widget is read as soon as the dialog appears, before
                              // any click. A focus on something other than a button reads "(no
                              // button)", and a focused button that is not checked gets a suffix,
                              // so either case fails the comparison.
                              const auto* button =
                                  qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                              focused = button ? button->text().remove(u'&') : QStringLiteral("(no button)");
                              if (button && !button->isChecked())
                                  focused += QStringLiteral(" (not chosen)");
                              Click(w, QStringLiteral("OK"));
                          });
        script.Start();
        QChar delimiter = c.delimiter;
        // Ask takes delimiter as the offer and returns the choice in it, so clicking OK without
        // changes must give back the same character.
        EXPECT_TRUE(CDlgUserImportCsvDelimiter::Ask(&main, delimiter)) << c.choice;
        EXPECT_TRUE(WaitFor([&script] { return script.Finished(); }));
        EXPECT_EQ(focused, QLatin1String(c.choice));
        EXPECT_EQ(delimiter, c.delimiter) << c.choice;
    }
}

TEST_F(ImportDialogs, SelectRecipientsRemovesTheUnticked)
{
    ndb::CNdbUserList users;
    // The first user has a name, which the list shows in column 1.
    users.AddUser(MakeUser(QStringLiteral("a@x.com"), QStringLiteral("Ann")));
    users.AddUser(MakeUser(QStringLiteral("b@x.com")));
    users.AddUser(MakeUser(QStringLiteral("c@x.com")));
    CDlgUserImportFilter dialog(users, &main);
    ModalScript script;
    script.ThenTitled(QStringLiteral("Select Recipients"),
                      [](QWidget* w)
                      {
                          QTreeWidget* list = ListOf(w);
                          EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Ann"));
                          // Deselect All unticks every row, so only the row ticked next survives.
                          Click(w, QStringLiteral("Deselect All"));
                          // Ticks the second row by a click on its check box.
                          const QRect row = list->visualItemRect(list->topLevelItem(1));
                          // The click lands 8 pixels in from the row's left edge, where its check
                          // box is, so it toggles the tick instead of only selecting the row.
                          QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                            QPoint(row.left() + 8, row.center().y()));
                          Click(w, QStringLiteral("Disable selected recipients"));
                          Click(w, QStringLiteral("Import Selected"));
                      });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(users.GetCount(), 1);
    EXPECT_EQ(users.GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("b@x.com"));
    // The disable choice is reported by the dialog; the users themselves are not checked for it
    // here.
    EXPECT_TRUE(dialog.IsDisableChosen());
}

TEST_F(ImportDialogs, AddDialogModes)
{
    {
        CDlgUserAdd dialog(CDlgUserAdd::ModeAdd, &main);
        ModalScript script;
        script.ThenTitled(QStringLiteral("Add recipient"),
                          [](QWidget* w)
                          {
                              CWnd* wnd = CWnd::FromHandle(w);
                              // The address is typed with spaces around it and comes back trimmed,
                              // while the title keeps its spaces.
                              TypeOver(wnd->GetDlgItem(IDC_EMAIL)->GetSafeHwnd(),
                                       QStringLiteral("  new@x.com  "));
                              TypeOver(wnd->GetDlgItem(IDC_TITLE)->GetSafeHwnd(), QStringLiteral(" Dr "));
                              SaveArtifact(*wnd, QStringLiteral("recipients-213-mode0.png"));
                              Click(w, QStringLiteral("OK"));
                          });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Bool fields are printed as 0 or 1 so every field compares as text. The map must hold
        // exactly the stored fields, three flags the person never touched among them.
        std::map<int, QString> fields;
        for (const auto& [id, value] : dialog.m_user.GetFields())
            fields[id] =
                value.GetType() == ndb::NdbValueBool ? QString::number(value.GetBool()) : value.GetString();
        EXPECT_EQ(fields, (std::map<int, QString>{
                              {110, "new@x.com"}, {120, " Dr "}, {700, "1"}, {800, "0"}, {900, "1"}}));
    }
    {
        CDlgUserAdd dialog(CDlgUserAdd::ModeEditSeveral, &main);
        // The seeded colour label 2 must be shown as Purple, with Blue as item 1.
        dialog.m_user.SetField(ndb::UserLastName, ndb::CNdbFieldValue(QStringLiteral("Same")));
        dialog.m_user.SetField(ndb::UserColorLabel, ndb::CNdbFieldValue(ndb::NdbValueColorLabel, 2));
        ModalScript script;
        script.ThenTitled(QStringLiteral("Edit multiple recipient information"),
                          [](QWidget* w)
                          {
                              CWnd* wnd = CWnd::FromHandle(w);
                              // With several recipients edited at once, the address box is
                              // disabled and the block check box is hidden.
                              EXPECT_FALSE(wnd->GetDlgItem(IDC_EMAIL)->IsWindowEnabled());
                              EXPECT_FALSE(wnd->GetDlgItem(IDC_BLOCK_RECIPIENT_CHECK)->IsWindowVisible());
                              TypeOver(wnd->GetDlgItem(IDC_FIRST)->GetSafeHwnd(), QStringLiteral("Eve"));
                              auto* color =
                                  qobject_cast<QComboBox*>(wnd->GetDlgItem(IDC_COLOR)->GetSafeHwnd());
                              EXPECT_EQ(color->currentText(), QStringLiteral("Purple"));
                              EXPECT_EQ(color->itemText(1), QStringLiteral("Blue"));
                              color->setFocus();
                              // Home moves the colour box to its first item, and this change is
                              // reported through IsColorApplied instead of through the field.
                              QTest::keyClick(color, Qt::Key_Home);
                              SaveArtifact(*wnd, QStringLiteral("recipients-213-mode2.png"));
                              Click(w, QStringLiteral("OK"));
                          });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Only the typed first name stays in m_user; the seeded last name, the address and the
        // colour field must all be absent.
        EXPECT_EQ(dialog.m_user.GetString(ndb::UserFirstName), QStringLiteral("Eve"));
        EXPECT_EQ(dialog.m_user.GetFields().find(ndb::UserLastName), dialog.m_user.GetFields().end());
        EXPECT_EQ(dialog.m_user.GetFields().find(ndb::UserEmail), dialog.m_user.GetFields().end());
        EXPECT_EQ(dialog.m_user.GetFields().find(ndb::UserColorLabel), dialog.m_user.GetFields().end());
        EXPECT_TRUE(dialog.IsColorApplied());
    }
    {
        CDlgUserAdd dialog(CDlgUserAdd::ModeEditTest, &main);
        // The test recipient starts blocked and disabled, and only OK is clicked.
        dialog.m_user.SetField(ndb::UserBlocked, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
        dialog.m_user.SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
        ModalScript script;
        script.ThenTitled(QStringLiteral("Edit test recipient information"),
                          [](QWidget* w) { Click(w, QStringLiteral("OK")); });
        script.Start();
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // After OK the blocked field is gone and the recipient is enabled.
        EXPECT_EQ(dialog.m_user.GetFields().find(ndb::UserBlocked), dialog.m_user.GetFields().end());
        EXPECT_TRUE(dialog.m_user.GetBool(ndb::UserEnabled, false));
    }
}

TEST_F(ImportDialogs, DocumentFilesAndAddressBookThroughTheImportCommand)
{
    QTemporaryDir folder;
    const QString newsletterPath = folder.filePath(QStringLiteral("source.kvnl"));
    const QString listPath = folder.filePath(QStringLiteral("source.kvmg"));
    {
        ndb::CNdbNewsletter newsletter;
        newsletter.Users().AddUser(MakeUser(QStringLiteral("from-newsletter@x.com"), QStringLiteral("Nel")));
        ASSERT_TRUE(newsletter.Save(newsletterPath, QStringLiteral("test"), 1, 0));
        ndb::CNdbMailGroup list;
        list.Users().AddUser(MakeUser(QStringLiteral("from-list@x.com")));
        ASSERT_TRUE(list.Save(listPath, QStringLiteral("test"), 1, 0));
    }
    struct Case
    {
        const char* source;
        QString path;
        QStringList added;
    };
    const Case cases[] = {
        {"Newsletter file (.kvnl)", newsletterPath, {"from-newsletter@x.com"}},
        {"Mailing List file (.kvmg)", listPath, {"from-list@x.com"}},
        {"Address book (vCard)",
         QStringLiteral(KV_TEST_DATA_DIR "/vcard/folder"),
         {"bob@brown.example", "anna@berg.example"}},
    };
    for (const Case& c : cases)
    {
        FakeUsersContext context;
        // Each source imports into a fresh mailing list in its own context, so each list starts
        // empty.
        ndb::CNdbMailGroup& target = OpenMailingList(context);
        CWndUsers& window = MakeWindow(context, 1);
        const QString source = QString::fromLatin1(c.source);
        const QString path = c.path;
        ModalScript script;
        script
            .ThenTitled(QStringLiteral("Select Source"),
                        [source](QWidget* w)
                        {
                            Click(w, source);
                            Click(w, QStringLiteral("Import"));
                        })
            .Then(IsFileDialog, [path](QWidget* w) { ChooseFiles(w, {path}); })
            .ThenTitled(QStringLiteral("Select Recipients"),
                        [](QWidget* w) { Click(w, QStringLiteral("Import Selected")); });
        script.Start();
        Command(window, ID_RECIPIENTS_IMPORT);
        EXPECT_TRUE(script.Finished()) << c.source;
        QStringList addresses;
        for (const auto& user : target.Users().GetUsers())
            addresses << user->GetString(ndb::UserEmail);
        // The addresses are compared as an ordered list, so the order in which the import adds the
        // folder's cards matters.
        EXPECT_EQ(addresses, c.added) << c.source;
    }
}

// The CSV exports of mail programs and address books, headers as each writes them, each with a
// first contact that has no address: every address and name comes in through every dialog, a
// job title never becomes the salutation, of a cell that holds two addresses the first is the
// recipient's and the summary counts the other, as it counts the addresses of a contact's other
// e-mail columns (a home address beside the work one), and a contact whose address stands in another of
// its e-mail columns (an Exchange contact's own is an X.500 path, a Yahoo contact may have only an
// alternate one) comes in with it. The summary tells a contact with no address from one whose
// address is not one.
TEST_F(ImportDialogs, EveryContactOfARealExportComesInWithItsNames)
{
    // Every field but the address defaults to empty, so {""} is a contact with no address.
    struct Person
    {
        const char* address;
        const char* title = "";
        const char* firstName = "";
        const char* middleName = "";
        const char* lastName = "";
    };
    struct Case
    {
        const char* file;
        // Addresses after the first of a cell, and those of the contact's other e-mail columns.
        int leftOut;
        // Every contact in file order, by the address it comes with: one with "" or with what is
        // not an address is not added.
        std::vector<Person> people;
        // The summary as the person reads it, where the case spells it out.
        const char* summary = nullptr;
    };
    // An X.500 path with no @ domain; the table expects such a contact to count as invalid, not as
    // having no address.
    const char* const exchangeRoom = "/o=ExchangeLabs/ou=Exchange Administrative Group (FYDIBOHF23SPDLT)/"
                                     "cn=Recipients/cn=9f8e7d6c5b4a43219f8e7d6c5b4a4321-ConfRoomB";
    const Case cases[] = {
        {"outlook-en.csv",
         1,
         {{""},
          {"ann.lee@example.com", "Ms.", "Ann", "", "Lee"},
          {"jose.garcia@example.es", "Dr.", "José", "María", "García"}}},
        {"outlook-de.csv",
         0,
         {{""},
          {"anna.mueller@example.de", "Frau", "Jürgen-Anna", "", "Müller"},
          {"joerg.gross@example.at", "Herr Dr.", "Jörg", "Peter", "Groß"}}},
        {"outlook-fr.csv",
         0,
         {{""},
          {"helene.dubois@exemple.fr", "Mme", "Hélène", "", "Dubois"},
          {"francois.cote@exemple.ca", "M.", "François", "", "Côté"}}},
        {"thunderbird.csv",
         1,
         {{""},
          {"bjorn.ek@example.se", "", "Björn", "", "Ek"},
          {"mia.oneil@example.ie", "", "Mia", "", "O'Neil"}}},
        {"google.csv",
         2,
         {{""},
          {"priya.sharma@example.com", "Dr.", "Priya", "", "Sharma"},
          {"lars@example.no", "", "Lars", "", "Nilsen"}}},
        {"yahoo.csv",
         1,
         {{""},
          {"yuki.tanaka@example.jp", "", "Yuki", "", "Tanaka"},
          {"sam.rivera@example.com", "", "Sam", "J.", "Rivera"}}},
        // Exchange contacts: the SMTP address in "E-mail 2 Address", or in "E-mail 3 Address" after
        // a second X.500 path; a room that has only its X.500 path is not an address.
        {"outlook-exchange.csv",
         1,
         {{""},
          {"ann.lee@contoso.com", "Ms.", "Ann", "", "Lee"},
          {"jose.garcia@example.es", "Dr.", "José", "María", "García"},
          {"mark.chen@fabrikam.com", "", "Mark", "", "Chen"},
          {exchangeRoom, "", "Conference Room B", "", ""}},
         "3 recipients added\n\n0 recipients were duplicates (not added)\n1 failed (invalid email format)\n"
         "1 had no email address (not added)\n\n1 further address was left out: where a contact or a cell "
         "holds several addresses, the recipient gets the first."},
        // Only "Alternate Email 1", only "Alternate Email 2", both an address and an alternate one,
        // and a messenger name where the address belongs.
        {"yahoo-alternate.csv",
         1,
         {{""},
          {"maria.rossi@example.it", "", "Maria", "", "Rossi"},
          {"tom.baker@example.co.uk", "", "Tom", "", "Baker"},
          {"lena@example.de", "", "Lena", "", "Vogel"},
          {"sam.rivera@example.com", "", "Sam", "J.", "Rivera"}},
         "4 recipients added\n\n0 recipients were duplicates (not added)\n0 failed (invalid email format)\n"
         "1 had no email address (not added)\n\n1 further address was left out: where a contact or a cell "
         "holds several addresses, the recipient gets the first."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const QString path = QStringLiteral(KV_TEST_DATA_DIR "/exports/") + QString::fromLatin1(c.file);
        FakeUsersContext context;
        QStringList shown;
        const ndb::CNdbNewsletter* newsletter = ImportTextFile(context, path, nullptr, &shown);
        ASSERT_NE(newsletter, nullptr) << app.messages.join("|").toStdString();

        QStringList addresses;
        int added = 0;
        int noAddress = 0;
        // From the people the test derives the summary: valid addresses are added, empty ones have
        // no address, and the rest are invalid. The Exchange file lists 5 people, 3 of them valid
        // and 1 empty, which gives 1 invalid.
        for (const Person& person : c.people)
        {
            addresses << QString::fromUtf8(person.address);
            added += IsValidEmailAddress(addresses.back()) ? 1 : 0;
            noAddress += addresses.back().isEmpty() ? 1 : 0;
        }
        EXPECT_EQ(shown, addresses) << "the person picks the addresses that will be added";
        QString summary = ImportSummary(added, 0, int(c.people.size()) - added - noAddress);
        // The no-address line follows the counts after one line break and the left-out line after
        // a blank one; resource 15356 is used for a count of one and 15351 otherwise.
        if (noAddress != 0)
            summary += "\n" + FormatResourceText(LoadAppString(15355), {QString::number(noAddress)});
        if (c.leftOut != 0)
            summary += "\n\n" + FormatResourceText(LoadAppString(c.leftOut == 1 ? 15356 : 15351),
                                                   {QString::number(c.leftOut)});
        ASSERT_FALSE(app.messages.isEmpty());
        EXPECT_EQ(app.messages.back().toStdString(), summary.toStdString());
        // The spelled-out summary also checks the resource texts, which the derived summary would
        // follow if they changed.
        if (c.summary)
        {
            EXPECT_EQ(app.messages.back().toStdString(), c.summary);
        }
        // The list must hold exactly the valid addresses; contacts with none, or with an invalid
        // one, are not added.
        ASSERT_EQ(newsletter->Users().GetCount(), added);
        for (const Person& person : c.people)
        {
            // Only valid addresses are looked up, and title, middle and last name must all match,
            // so a job title must never fill the title field.
            if (IsValidEmailAddress(QString::fromUtf8(person.address)))
                ExpectFields(newsletter->Users(), person.address,
                             {{ndb::UserTitle, person.title},
                              {ndb::UserFirstName, person.firstName},
                              {ndb::UserMiddleName, person.middleName},
                              {ndb::UserLastName, person.lastName}});
        }
    }
}

// An Outlook export in which every contact is an Exchange one: the bound column holds X.500 paths
// only, and the mapping's OK goes on, since the contacts' other e-mail columns hold addresses.
TEST_F(ImportDialogs, AnOutlookExportOfExchangeContactsOnlyComesIn)
{
    QFile source(QStringLiteral(KV_TEST_DATA_DIR "/exports/outlook-exchange.csv"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Lines are split on '\n' and rejoined with '\n', so every other byte of a kept line, a CR
    // included, is written back unchanged.
    const QList<QByteArray> lines = source.readAll().split('\n');
    // The titles, Ann Lee's and Mark Chen's contacts.
    const QByteArray text = lines[0] + '\n' + lines[2] + '\n' + lines[4] + '\n';
    // Both kept rows must carry the EX address type; otherwise the test would not cover contacts
    // whose bound column holds only X.500 paths.
    ASSERT_TRUE(lines[2].contains("\"EX\"") && lines[4].contains("\"EX\"")) << "Exchange contacts";
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("exchange.csv"), text);
    FakeUsersContext context;
    QStringList mapped;
    const ndb::CNdbNewsletter* newsletter = ImportTextFile(context, path, &mapped);
    ASSERT_NE(newsletter, nullptr) << app.messages.join("|").toStdString();
    // The address column stays bound to the 58th column even though it holds only X.500 paths; the
    // addresses come from the contacts' other e-mail columns.
    EXPECT_TRUE(mapped.contains(QStringLiteral("Email <- 58   (E-mail Address)")))
        << mapped.join(u'|').toStdString();
    // Exactly one message is expected: two added, nothing invalid, and neither a no-address nor a
    // left-out line.
    EXPECT_EQ(app.messages, QStringList{ImportSummary(2, 0, 0)});
    ExpectFields(newsletter->Users(), "ann.lee@contoso.com", {{ndb::UserLastName, "Lee"}});
    ExpectFields(newsletter->Users(), "mark.chen@fabrikam.com", {{ndb::UserLastName, "Chen"}});
}

// An address book whose first contacts have no address: the mapping's OK looks at every row for
// the column of addresses, not at the first few, and the contact with one comes in.
TEST_F(ImportDialogs, AddressesOnlyAfterTheFirstHundredContactsImport)
{
    QByteArray text = "First Name,Last Name,Primary Email\r\n";
    // 150 contacts with no address come before the only one that has one, so a look at the first
    // rows alone would find no column of addresses.
    for (int i = 0; i < 150; ++i)
        text += "Nobody,No" + QByteArray::number(i) + ",\r\n";
    text += "Ann,Lee,ann@example.org\r\n";
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("late.csv"), text);
    FakeUsersContext context;
    const ndb::CNdbNewsletter* newsletter = ImportTextFile(context, path);
    ASSERT_NE(newsletter, nullptr) << app.messages.join("|").toStdString();
    // The 150 contacts without an address are counted in the no-address line, not as invalid.
    EXPECT_EQ(app.messages,
              QStringList{ImportSummary(1, 0, 0) + "\n" + FormatResourceText(LoadAppString(15355), {"150"})});
    ASSERT_EQ(newsletter->Users().GetCount(), 1);
    EXPECT_EQ(newsletter->Users().GetUserAt(0)->GetString(ndb::UserEmail), QStringLiteral("ann@example.org"));
    // The contact's first name comes in with its address, so the mapping bound the name columns as
    // well as the late address column.
    EXPECT_EQ(newsletter->Users().GetUserAt(0)->GetString(ndb::UserFirstName), QStringLiteral("Ann"));
}
