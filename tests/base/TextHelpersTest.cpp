/*
 * Tests the free text helpers. These cover identifier building, email address checks, conversion
 * between Unicode and ASCII domain forms, string splitting, two URL encoders, format filling, date
 * parsing and locale-aware number text. The Launchers fixture points the settings store at a
 * temporary folder and swaps the shell open handler for one that records each target. That lets
 * the online page, shell and intro movie launchers run without touching the desktop. The tests
 * that change the default QLocale or the settings locations put them back at the end.
 */
#include "base/TextHelpers.h"
#include "base/AppSettings.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Shell.h"

#include "support/ScopedEnvironment.h"
#include "support/WaitForServer.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <climits>
#include <ctime>

#include <gtest/gtest.h>

TEST(TextHelpers, MakeIdentifierKeepsLettersDigitsAndTheExtraCharacters)
{
    struct Case
    {
        QString text;
        QString extra;
        QString identifier;
    };
    // In these cases some accented letters become plain ones (Ä to A, å to a), while é is dropped.
    // Braces, hyphens, blanks and '!' go, and the underscore stays. A character listed in extra is
    // kept as it stands, so "été ü" with extra "ü" gives "tü".
    const Case cases[] = {
        {QString::fromUtf16(u"\u00C4rende nr 5!"), "", "Arendenr5"},
        {QString::fromUtf16(u"\u00E5\u00E4\u00F6\u00C5\u00C4\u00D6"), "", "aaoAAO"},
        {"a-b c", "-", "a-bc"},
        {"{0A1B2C3D-0000-1111-2222-333344445555}", "", "0A1B2C3D000011112222333344445555"},
        {"9 lives_left", "", "9lives_left"},
        {QString::fromUtf16(u"\u00E9t\u00E9 \u00FC"), QString::fromUtf16(u"\u00FC"),
         QString::fromUtf16(u"t\u00FC")},
        {"!!!", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeIdentifier(c.text, c.extra), c.identifier) << c.text.toStdString();
}

TEST(TextHelpers, EmailAddressCheck)
{
    // Local parts may hold dots, '_', '-', '%', '+' and an apostrophe. The domain needs a dot,
    // only ASCII, and a top level of letters only or an xn-- label with more after it ("xn--"
    // alone and "xn-p1ai" fail). Blanks anywhere, quotes, a doubled '@', empty parts and leading,
    // trailing or doubled dots are refused.
    const std::pair<const char*, bool> cases[] = {
        {"john.doe@example.com", true},
        {"j_d-1%x@mail-server.example.org", true},
        {"user+news@example.com", true},
        {"o'brien@example.ie", true},
        {"UPPER@EXAMPLE.COM", true},
        {"a@b.co", true},
        {"anna@xn--bcher-kva.example", true},
        {"ivan@xn--e1afmkfd.XN--P1AI", true},
        {"ivan@example.xn--", false},
        {"ivan@example.xn-p1ai", false},
        {"anna@b\xC3\xBC"
         "cher.example",
         false},
        {"john@localhost", false},
        {"john@example.c0m", false},
        {"john@example.com1", false},
        {"john doe@example.com", false},
        {"john@exa mple.com", false},
        {" john@example.com", false},
        {"john@example.com\n", false},
        {"\"john\"@example.com", false},
        {"john@@example.com", false},
        {"@example.com", false},
        {"john@", false},
        {"john@example..com", false},
        {"john@.example.com", false},
        {"john@example.com.", false},
        {"", false},
        {"j\xC3\xB6hn@example.com", false},
    };
    for (const auto& [address, valid] : cases)
    {
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(address)), valid) << address;
        // The byte overload must agree with the QString one in every case, including non-ASCII
        // bytes written as UTF-8.
        EXPECT_EQ(IsValidEmailAddress(QByteArrayView(address)), valid) << address << " as bytes";
    }
    // Letters that only case folding would take for ASCII ones (Kelvin sign, long s).
    EXPECT_FALSE(IsValidEmailAddress(QString::fromUtf16(u"\u212Aelvin@example.com")));
    EXPECT_FALSE(IsValidEmailAddress(QString::fromUtf16(u"john@example.\u017Fe")));
}

// Domains in other scripts take the ASCII form that DNS and mail servers read; the local part
// and whatever has no such form stay as they were.
TEST(TextHelpers, EmailAddressToAceWritesTheDomainInAscii)
{
    struct Case
    {
        const char* address;
        const char* ace;
        bool valid;
    };
    // Only the domain changes: it is put in lower case and each non-ASCII label becomes its xn--
    // form, so "Bücher.Example" becomes "xn--bcher-kva.example". A non-ASCII local part stays as
    // it is.
    const Case cases[] = {
        {"anna@bücher.example", "anna@xn--bcher-kva.example", true},
        {"Anna@Bücher.Example", "Anna@xn--bcher-kva.example", true},
        {"ivan@пример.рф", "ivan@xn--e1afmkfd.xn--p1ai", true},
        {"anna@example.com", "anna@example.com", true},
        {"jörg@example.de", "jörg@example.de", false},
        {"no address", "no address", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        const QString converted = EmailAddressToAce(QString::fromUtf8(c.address));
        EXPECT_EQ(converted, QString::fromUtf8(c.ace)) << c.address;
        // The converted text is checked too, which shows that conversion alone does not make an
        // address valid.
        EXPECT_EQ(IsValidEmailAddress(converted), c.valid) << c.address;
    }
}

// The ASCII form reads back as people write the domain, under any top-level domain; what is not
// an ASCII form stays as it is.
TEST(TextHelpers, EmailAddressFromAceWritesTheDomainAsPeopleDo)
{
    // Only xn-- labels are decoded. "example.COM" keeps its capitals, text without '@' passes
    // through, and a domain already in Unicode is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"anna@xn--bcher-kva.example", "anna@bücher.example"},
        {"ivan@xn--e1afmkfd.xn--p1ai", "ivan@пример.рф"},
        {"Anna@example.COM", "Anna@example.COM"},
        {"anna@bücher.example", "anna@bücher.example"},
        {"xn--bcher-kva", "xn--bcher-kva"},
        {"", ""},
    };
    for (const auto& [ace, written] : cases)
        EXPECT_EQ(EmailAddressFromAce(QString::fromUtf8(ace)), QString::fromUtf8(written)) << ace;
}

// The shape test only tells addresses from titles: addresses the import refuses still count.
TEST(TextHelpers, LooksLikeEmailAddressTellsAddressesFromTitles)
{
    // Surrounding blanks are ignored and non-ASCII is allowed. There must be text before '@' and a
    // dot inside the domain, not at its start or end. A display name with angle brackets does not
    // count.
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.com", true},   {" ann@example.com ", true}, {"jörg@müller.de", true},
        {"E-Mail", false},           {"mail@home", false},        {"@example.com", false},
        {"ann@.example.com", false}, {"ann@example.", false},     {"Ann Lee <ann@example.com>", false},
    };
    for (const auto& [text, looks] : cases)
        EXPECT_EQ(LooksLikeEmailAddress(QString::fromUtf8(text)), looks) << text;
}

TEST(TextHelpers, SplitStringPieces)
{
    struct Case
    {
        QString text;
        QString separator;
        QStringList pieces;
    };
    // Pieces are appended after what the list already holds, so "kept" stays first. Empty text
    // gives no piece, but a separator at either edge gives an empty one. Matching runs left to
    // right without overlap, so ",,," with ",," splits at 0 and leaves ",".
    const Case cases[] = {
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"a,b,c", ",", {"a", "b", "c"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"1 solid red", " ", {"1", "solid", "red"}},
        {"a::b::", "::", {"a", "b", ""}},
        {",,,", ",,", {"", ","}},
    };
    for (const Case& c : cases)
    {
        QStringList pieces{"kept"};
        SplitString(c.text, pieces, c.separator);
        EXPECT_EQ(pieces, QStringList{"kept"} + c.pieces) << c.text.toStdString();
    }
}

TEST(TextHelpers, UrlEncodeUtf8KeepsOnlyUnreservedLetters)
{
    // Only ASCII letters and "-_.~" stay, and digits are escaped too, so "ab 12" becomes
    // ab%20%31%32. Other characters go out as uppercase-hex UTF-8 bytes, é as %C3%A9.
    const std::pair<QString, QString> cases[] = {
        {"ab 12", "ab%20%31%32"},
        {QString::fromUtf16(u"\u00E9"), "%C3%A9"},
        {"AZaz-_.~", "AZaz-_.~"},
        {"0", "%30"},
        {"a&b=c?d/e+f%", "a%26b%3Dc%3Fd%2Fe%2Bf%25"},
        {QString::fromUtf16(u"\u20AC"), "%E2%82%AC"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(UrlEncodeUtf8(text), encoded) << text.toStdString();
}

TEST(TextHelpers, UrlEncodeKeepsUnreservedCharactersAndDigits)
{
    // Unlike UrlEncodeUtf8, this keeps digits as they are; "/" and the blank are still escaped.
    const std::pair<QString, QString> cases[] = {
        {"A-z_0.9~", "A-z_0.9~"},
        {"a/b c", "a%2Fb%20c"},
        {"a&b=c?d+f%", "a%26b%3Dc%3Fd%2Bf%25"},
        {QString::fromUtf16(u"\u00E9\u20AC"), "%C3%A9%E2%82%AC"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(UrlEncode(text), encoded) << text.toStdString();
}

TEST(TextHelpers, FormatResourceTextFillsFieldsInOrder)
{
    struct Case
    {
        QString format;
        QStringList arguments;
        QString text;
    };
    // %s and %d alike take the next argument in order, and "%%" gives one '%'. A field with no
    // argument left, an unknown code such as %x and a lone trailing '%' stay as written.
    const Case cases[] = {
        {"New Folder %d", {"3"}, "New Folder 3"},
        {"The file is already in use by %s (%s)",
         {"Ann", "desk"},
         "The file is already in use by Ann (desk)"},
        // An argument is text, never a format of its own.
        {"Delete \"%s\"?", {"50%s off %d"}, "Delete \"50%s off %d\"?"},
        {"100%% sure, %s", {"yes"}, "100% sure, yes"},
        {"%s and %s", {"one"}, "one and %s"},
        {"%x %", {"unused"}, "%x %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatResourceText(c.format, c.arguments), c.text) << c.format.toStdString();
}

TEST(TextHelpers, ParseDateTimeListReadsSixLocalFields)
{
    // Fixing the zone makes the UTC results predictable. Berlin is UTC+1 in winter and UTC+2 in
    // summer, so 12:30:15 local on 1 July is 10:30:15Z. tzset makes the C library read the new TZ.
    const ScopedEnvironment zone("TZ", "Europe/Berlin");
    tzset();
    struct Case
    {
        const char* text;
        bool valid;
        const char* utc; // ISO text of the result in UTC
    };
    // The input is six comma-separated local fields; blanks around them are allowed and text after
    // the sixth is ignored. 30 February 2007 rolls over to 2 March, and midnight there in CET is
    // 23:00Z on 1 March. Accepted ranges are years 1900 to 3000, months 1 to 12, days up to 31,
    // hours below 24, minutes below 60 and non-negative seconds. Five or seven fields are refused.
    const Case cases[] = {
        {"2007,2,30,0,0,0", true, "2007-03-01T23:00:00Z"}, // rolls into March
        {" 2007, 7, 1, 12, 30, 15 ", true, "2007-07-01T10:30:15Z"},
        {"2007,07,01,12,30,15xyz", true, "2007-07-01T10:30:15Z"},
        {"1900,1,1,0,0,0", true, nullptr},
        {"3000,12,31,23,59,59", true, nullptr},
        {"2007,2,30,0,0", false, nullptr},
        {"2007,2,3,0,0,0,0", false, nullptr},
        {"1899,12,31,0,0,0", false, nullptr},
        {"3001,1,1,0,0,0", false, nullptr},
        {"2007,13,1,0,0,0", false, nullptr},
        {"2007,x,1,0,0,0", false, nullptr},
        {"2007,1,32,0,0,0", false, nullptr},
        {"2007,1,1,24,0,0", false, nullptr},
        {"2007,1,1,0,60,0", false, nullptr},
        {"2007,1,1,0,0,-1", false, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases)
    {
        QDateTime time;
        EXPECT_EQ(ParseDateTimeList(time, c.text), c.valid) << c.text;
        if (c.utc)
        {
            EXPECT_EQ(time.toUTC().toString(Qt::ISODate), c.utc) << c.text;
        }
    }
    tzset();
}

TEST(TextHelpers, NumbersInEditTextFollowTheLocale)
{
    struct Case
    {
        float value;
        const char* english;
        const char* german;
    };
    // Text uses the default QLocale's decimal separator, with no group separators and no trailing
    // zeros. 0.0004 is too small to show and prints as 0.
    const Case cases[] = {
        {1.5f, "1.5", "1,5"},       {2.0f, "2", "2"},
        {0.125f, "0.125", "0,125"}, {0.0004f, "0", "0"},
        {3.1f, "3.1", "3,1"},       {10.0f, "10", "10"},
        {-1.25f, "-1.25", "-1,25"}, {12345.5f, "12345.5", "12345,5"},
    };
    // A default-constructed QLocale holds the current default, which is restored at the end so
    // later tests see it.
    const QLocale saved;
    for (const Case& c : cases)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FormatFloatText(c.value), c.english);
        // Parsing follows the same default locale, so the German "1,5" reads as 1.5.
        EXPECT_FLOAT_EQ(ParseFloatText(c.english), QString(c.english).toFloat());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatFloatText(c.value), c.german);
        EXPECT_FLOAT_EQ(ParseFloatText(c.german), QString(c.english).toFloat());
    }

    // Like the C library: the leading number counts, anything else gives 0.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Parsing stops at the first character that cannot continue the number: "1e" gives 1, and
    // under English "1,5" gives 1.
    const std::pair<const char*, float> floats[] = {
        {" 2.25 cm", 2.25f}, {"-.5", -0.5f}, {"1e3", 1000.0f}, {"1e", 1.0f},
        {"abc", 0.0f},       {"", 0.0f},     {"1,5", 1.0f},
    };
    for (const auto& [text, value] : floats)
        EXPECT_FLOAT_EQ(ParseFloatText(text), value) << text;
    // Values beyond int saturate at INT_MAX or INT_MIN instead of wrapping.
    const std::pair<const char*, int> ints[] = {
        {"42", 42},
        {" -7 px", -7},
        {"+3", 3},
        {"abc", 0},
        {"", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ(ParseIntText(text), value) << text;
    EXPECT_EQ(FormatIntText(-12), "-12");
    QLocale::setDefault(saved);
}

namespace
{
class Launchers : public ::testing::Test
{
protected:
    // Both settings scopes point into the temporary home, and InitAppPaths rereads them. The
    // handler records each target and reports failure.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        CSettingsStore::SetLocations(m_home.filePath("user"), m_home.filePath("machine"));
        InitAppPaths();
        SetShellOpenHandler(
            [this](const QString& target)
            {
                m_opened.append(target);
                return false;
            });
    }
    // Puts back the normal handler and settings locations, so later tests do not use this test's
    // temporary ones.
    void TearDown() override
    {
        SetShellOpenHandler({});
        CSettingsStore::SetLocations({}, {});
        InitAppPaths();
    }

    QTemporaryDir m_home;
    QStringList m_opened;
};
} // namespace

TEST_F(Launchers, OnlinePagesCarryLanguageMessageAndCommand)
{
    // Without a store nothing is opened.
    EXPECT_FALSE(OpenOnlinePage(1));
    // With a store address set, pages 1 to 3 open and pages 0 and 4 are refused. The message id
    // comes from the value named after the language. The machine's 17 serves pages 2 and 3, and
    // once the user scope holds 18, page 1 carries that value.
    WriteRegString(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), "StoreAddress", "https://store.example");
    WriteRegDword(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), "OnlineMessageLastId_en", 17);
    EXPECT_TRUE(OpenOnlinePage(2));
    EXPECT_TRUE(OpenOnlinePage(3));
    WriteRegDword(HKEY_CURRENT_USER, GetAppRegistryKey(), "OnlineMessageLastId_en", 18);
    EXPECT_TRUE(OpenOnlinePage(1));
    EXPECT_FALSE(OpenOnlinePage(0));
    EXPECT_FALSE(OpenOnlinePage(4));

    // The handler received each address even though it reported failure, so OpenOnlinePage
    // returned true once an address was handed on.
    const QString page = "https://store.example/kv/via.asp";
    EXPECT_EQ(m_opened, QStringList({page + "?lang=en&msgid=17&elapsed=0&cmd=support",
                                     page + "?lang=en&msgid=17&elapsed=0&cmd=smtpserverlist",
                                     page + "?lang=en&msgid=18&elapsed=0&cmd=visit"}));
}

TEST_F(Launchers, OpenWithShellReportsSuccessWhateverTheDesktopDoes)
{
    EXPECT_TRUE(OpenWithShell("/tmp/some file.html"));
    EXPECT_EQ(m_opened, QStringList{"/tmp/some file.html"});
}

TEST_F(Launchers, IntroMovieStartsTheLanguagesIntroProgram)
{
    // InitAppPaths reads the system path, so it is called again after the value is written.
    WriteRegString(HKEY_LOCAL_MACHINE, GetAppRegistryKey(), "SystemPath", m_home.filePath("data"));
    InitAppPaths();
    EXPECT_FALSE(RunIntroMovie("en"));

    // The program is looked for as help/intro/<language>/intro.exe under the system path, and the
    // file must exist and be executable.
    const QString folder = m_home.filePath("data/help/intro/en");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = m_home.filePath("intro-ran");
    QFile program(folder + "/intro.exe");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    program.close();
    EXPECT_FALSE(RunIntroMovie("en")); // not executable
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

    EXPECT_TRUE(RunIntroMovie("en"));
    // The program is started without being waited for, so the test polls for the file it creates.
    EXPECT_TRUE(WaitForState([&] { return QFile::exists(marker); }));
    EXPECT_FALSE(RunIntroMovie("de"));
}
