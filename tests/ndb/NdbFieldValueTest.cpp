/*
 * Tests CNdbFieldValue: its default, the archive layout of each type (a type code then its
 * payload) and round trips through Serialize. It also covers local times across daylight saving,
 * unknown type codes, texts in UTF-8 and code-page archives with and without an arena, copies,
 * typed reads, units and FormatLength. ReadValue and WriteValue run Serialize over a memory stream
 * in read or write mode. FormatLength is also checked with C, C++ and Qt locales set to a decimal
 * comma.
 */
#include "ndb/NdbFieldValue.h"

#include "ndb/NdbArchiveHelpers.h"
#include "ndb/NdbArena.h"

#include "base/AnsiCodePage.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdio>
#include <locale>
#include <optional>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
// The value starts as the text "before", so a test can tell whether reading replaced it. Archive
// exceptions become *ok = false, and utf8 chooses the archive's text encoding.
CNdbFieldValue ReadValue(const QByteArray& bytes, bool* ok = nullptr, bool utf8 = true)
{
    CNdbFieldValue value(QStringLiteral("before"));
    CPSStreamMemory stream;
    stream.SetBuffer(bytes);
    stream.Open(CPSStreamMemory::ModeRead);
    CPSArchive archive(stream);
    archive.SetUtf8(utf8);
    bool read = true;
    try
    {
        value.Serialize(archive);
    }
    catch (const CPSArchiveException&)
    {
        read = false;
    }
    if (ok)
        *ok = read;
    return value;
}

// Takes a copy, so const values and temporaries can be passed to Serialize, which serves both
// writing and reading.
QByteArray WriteValue(CNdbFieldValue value)
{
    return NdbTest::Write([&value](CPSArchive& archive) { value.Serialize(archive); });
}
} // namespace

TEST(NdbFieldValue, DefaultIsIntZeroWithoutText)
{
    const CNdbFieldValue value;
    EXPECT_EQ(value.GetType(), NdbValueInt);
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_TRUE(value.GetString().isEmpty());
    EXPECT_EQ(value.GetColor(), nullptr);
}

// Each case pairs a value with its expected bytes and must read back with every getter equal. A
// bool made from 0x100 writes 0 while one made from 1 writes 1. A float writes its raw bits, a
// time six ints, a length its bits and unit, and a colour three ints after 210.
TEST(NdbFieldValue, EveryKnownTypeArchivesItsPayload)
{
    struct Case
    {
        CNdbFieldValue value;
        QByteArray bytes;
    };
    const QDateTime time(QDate(2007, 3, 4), QTime(5, 6, 7));
    std::vector<Case> cases = {
        {CNdbFieldValue(NdbValueBool, 1), Int(0) + Int(1)},
        {CNdbFieldValue(NdbValueBool, 0x100), Int(0) + Int(0)},
        {CNdbFieldValue(NdbValueInt, -5), Int(1) + Int(-5)},
        {CNdbFieldValue(NdbValueFloat, std::bit_cast<qint32>(1.5f)), Int(2) + Int(0x3FC00000)},
        {CNdbFieldValue(QStringLiteral("Grüße")), Int(3) + Text("Grüße")},
        {CNdbFieldValue(time), Int(4) + Int(2007) + Int(3) + Int(4) + Int(5) + Int(6) + Int(7)},
        {CNdbFieldValue(NdbValueIntCode, 42), Int(100) + Int(42)},
        {CNdbFieldValue(12.5f, NdbUnitPx), Int(200) + Int(0x41480000) + Int(1)},
        {CNdbFieldValue(CNdbColor(1, 2, 3)), Int(210) + Int(1) + Int(0xFF030201) + Int(0)},
    };
    // Type codes that IsKnownType accepts with a single int payload; each is tried with 7.
    for (int type : {300, 310, 320, 330, 340, 350, 370, 380, 390, 500, 510, 600,
                     700, 710, 720, 730, 740, 750, 800, 850, 900, 950, 999})
        cases.push_back({CNdbFieldValue(type, 7), Int(type) + Int(7)});

    for (const Case& c : cases)
    {
        const int type = c.value.GetType();
        EXPECT_TRUE(CNdbFieldValue::IsKnownType(type)) << type;
        EXPECT_EQ(WriteValue(c.value).toHex(), c.bytes.toHex()) << type;
        bool ok = false;
        const CNdbFieldValue read = ReadValue(c.bytes, &ok);
        ASSERT_TRUE(ok) << type;
        EXPECT_EQ(read.GetType(), type);
        EXPECT_EQ(read.GetInt(), c.value.GetInt()) << type;
        EXPECT_EQ(read.GetUnit(), c.value.GetUnit()) << type;
        EXPECT_EQ(read.GetString(), c.value.GetString()) << type;
        EXPECT_EQ(read.GetTime(), c.value.GetTime()) << type;
        EXPECT_EQ(read.GetColor() != nullptr, c.value.GetColor() != nullptr) << type;
        if (read.GetColor())
        {
            EXPECT_EQ(*read.GetColor(), *c.value.GetColor());
        }
    }
}

// The tests run with TZ=Europe/Berlin: summer time runs from 2026-03-29 02:00 (clocks jump to
// 03:00) to 2026-10-25 03:00 (clocks go back to 02:00).
TEST(NdbFieldValue, StoredLocalTimesConvertAcrossDaylightSaving)
{
    struct Case
    {
        QDate date;
        QTime stored;
        QDateTime utc;
    };
    const QDate spring(2026, 3, 29);
    const QDate autumn(2026, 10, 25);
    const Case cases[] = {
        {QDate(2026, 1, 15), QTime(12, 0), QDateTime(QDate(2026, 1, 15), QTime(11, 0), QTimeZone::utc())},
        {QDate(2026, 7, 15), QTime(12, 0), QDateTime(QDate(2026, 7, 15), QTime(10, 0), QTimeZone::utc())},
        {spring, QTime(1, 59, 59), QDateTime(spring, QTime(0, 59, 59), QTimeZone::utc())},
        {spring, QTime(2, 30), QDateTime(spring, QTime(1, 30), QTimeZone::utc())}, // in the gap
        {spring, QTime(3, 0), QDateTime(spring, QTime(1, 0), QTimeZone::utc())},
        {autumn, QTime(1, 59), QDateTime(QDate(2026, 10, 24), QTime(23, 59), QTimeZone::utc())},
        {autumn, QTime(3, 0), QDateTime(autumn, QTime(2, 0), QTimeZone::utc())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " " + c.stored.toString().toStdString());
        const QByteArray bytes = Int(NdbValueTime) + Int(c.date.year()) + Int(c.date.month()) +
                                 Int(c.date.day()) + Int(c.stored.hour()) + Int(c.stored.minute()) +
                                 Int(c.stored.second());
        bool ok = false;
        const CNdbFieldValue read = ReadValue(bytes, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(read.GetTime().toUTC(), c.utc);
        EXPECT_EQ(read.GetTime().timeSpec(), Qt::LocalTime);
        EXPECT_EQ(WriteValue(read), bytes) << "a loaded time is saved as it was stored";
        // Making a value from the read time gives back an equal time.
        EXPECT_EQ(read.GetTime(), CNdbFieldValue(read.GetTime()).GetTime());
    }

    // The repeated autumn hour reads as the local clock showed it.
    const CNdbFieldValue repeated =
        ReadValue(Int(NdbValueTime) + Int(2026) + Int(10) + Int(25) + Int(2) + Int(30) + Int(0));
    // 02:30 falls in the hour that repeats, and the read time keeps that clock reading instead of
    // shifting it.
    EXPECT_EQ(repeated.GetTime().date(), autumn);
    EXPECT_EQ(repeated.GetTime().time(), QTime(2, 30));
}

// A stored 7 reads as true and is written back as 1.
TEST(NdbFieldValue, ArchivedBoolReadsAnyNonZeroAsTrue)
{
    const CNdbFieldValue read = ReadValue(Int(0) + Int(7));
    EXPECT_EQ(read.GetType(), NdbValueBool);
    EXPECT_TRUE(read.GetBool());
    EXPECT_EQ(WriteValue(read), Int(0) + Int(1));
}

// Codes outside the known set read without failing, carry no text or int, and write back as the
// code alone; a copy keeps that code.
TEST(NdbFieldValue, UnknownTypeIsKeptAsBareCode)
{
    for (int type : {360, 5, -1, 1000})
    {
        EXPECT_FALSE(CNdbFieldValue::IsKnownType(type)) << type;
        bool ok = false;
        const CNdbFieldValue read = ReadValue(Int(type) + Int(99), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(read.GetType(), type);
        EXPECT_TRUE(read.GetString().isEmpty());
        EXPECT_EQ(read.GetInt(), 0);
        const CNdbFieldValue copy = read;
        EXPECT_EQ(WriteValue(copy), Int(type)) << type;
    }
}

// The int read replaces the starting text "before".
TEST(NdbFieldValue, LoadingReplacesTheOwnedPayload)
{
    const CNdbFieldValue read = ReadValue(Int(1) + Int(3));
    EXPECT_EQ(read.GetType(), NdbValueInt);
    EXPECT_TRUE(read.GetString().isEmpty());
}

// A text goes back into a file as the text that ArchiveReadString makes of it, whichever
// encoding the archive has and whether or not a load's shared blocks hold it.
TEST(NdbFieldValue, StoredTextsReadAndWriteAsTheArchiveTextReaderDoes)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"ascii", "recipient@example.com"},
        {"cut at the first NUL", QByteArray("Ann\0Lee", 7)},
        {"non-ASCII", QStringLiteral("Grüße").toUtf8()},
        {"broken UTF-8", "a\xC3z"},
        {"empty", ""},
        // Long texts are looked at a word at a time: the faults lie in a middle word and in the
        // last one, which overlaps the word before it.
        {"broken UTF-8 inside a long text", "recipient\xC3@example.com"},
        {"broken UTF-8 at the end of a long text", "recipient@example.co\xC3"},
        {"NUL inside a long text", QByteArray("recipien\0t@example.com", 22)},
        {"NUL at the end of a long text", QByteArray("recipient@example.co\0m", 22)},
    };
    for (const bool inArena : {false, true})
    {
        for (const bool utf8 : {true, false})
        {
            for (const auto& [name, stored] : cases)
            {
                const std::string label =
                    std::string(name) + (utf8 ? " utf-8" : " code page") + (inArena ? " in an arena" : "");
                // Bytes before the first NUL, or all of them when there is none.
                const QByteArray cut = stored.split('\0').first();
                const QString expected = utf8 ? QString::fromUtf8(cut) : AnsiCodePage::ToText(cut);
                // The arena lives only while the value is read; reset before the checks, so the
                // text must not depend on arena memory.
                std::optional<CNdbArena> arena;
                if (inArena)
                    arena.emplace();
                bool ok = false;
                CNdbFieldValue value =
                    ReadValue(Int(NdbValueText) + Int(qint32(stored.size())) + stored, &ok, utf8);
                arena.reset();
                ASSERT_TRUE(ok) << label;
                EXPECT_EQ(value.GetString(), expected) << label;
                const auto writeWith = [utf8](const std::function<void(CPSArchive&)>& write)
                {
                    return NdbTest::Write(
                        [&](CPSArchive& archive)
                        {
                            archive.SetUtf8(utf8);
                            write(archive);
                        });
                };
                // Compared as hex so a mismatch prints readable bytes.
                EXPECT_EQ(writeWith([&](CPSArchive& archive) { value.Serialize(archive); }).toHex(),
                          writeWith(
                              [&](CPSArchive& archive)
                              {
                                  ArchiveWriteInt(archive, NdbValueText);
                                  ArchiveWriteString(archive, expected);
                              })
                              .toHex())
                    << label;
            }
        }
    }
}

// The texts of one load share blocks: each must outlive the arena and the other texts of its block.
TEST(NdbFieldValue, TextsOfALoadOutliveTheLoadAndEachOther)
{
    // The values are made while an arena is alive. The arena then ends, two of every three short
    // texts are freed, and the kept texts and the long one must read unchanged.
    std::vector<CNdbFieldValue> values;
    {
        const CNdbArena arena;
        for (int i = 0; i < 20000; ++i)
            values.emplace_back(QStringLiteral("recipient%1@example.com").arg(i));
        values.emplace_back(QString(5000, u'x'));
    }
    std::vector<CNdbFieldValue> kept;
    // Stops before the long text at the back; kept[i] comes from values[3 * i].
    for (size_t i = 0; i + 1 < values.size(); i += 3)
        kept.push_back(values[i]);
    kept.push_back(values.back());
    values.clear();
    for (size_t i = 0; i + 1 < kept.size(); ++i)
        ASSERT_EQ(kept[i].GetString(), QStringLiteral("recipient%1@example.com").arg(3 * i)) << i;
    EXPECT_EQ(kept.back().GetString(), QString(5000, u'x'));
}

// Each sample cut at every shorter length must fail to read. So must a text claiming 0x7FFFFFFF
// bytes but followed by three.
TEST(NdbFieldValue, TruncatedValuesFail)
{
    const QByteArray samples[] = {
        WriteValue(CNdbFieldValue(QStringLiteral("abc"))),
        WriteValue(CNdbFieldValue(2.5f, NdbUnitEm)),
        WriteValue(CNdbFieldValue(CNdbColor(QStringLiteral("{K}")))),
        WriteValue(CNdbFieldValue(QDateTime(QDate(2020, 1, 1), QTime(0, 0)))),
    };
    for (const QByteArray& bytes : samples)
    {
        for (qsizetype size = 0; size < bytes.size(); ++size)
        {
            bool ok = true;
            ReadValue(bytes.left(size), &ok);
            EXPECT_FALSE(ok) << bytes.toHex().toStdString() << " cut at " << size;
        }
    }
    bool ok = true;
    ReadValue(Int(3) + Int(0x7FFFFFFF) + "abc", &ok);
    EXPECT_FALSE(ok);
}

// Copy and assignment survive the source's destruction, and self-assignment keeps the text.
// Assigning an int over a colour leaves no colour.
TEST(NdbFieldValue, CopiesOwnTheirPayload)
{
    std::optional<CNdbFieldValue> source(CNdbFieldValue(QStringLiteral("text")));
    const CNdbFieldValue copy = *source;
    CNdbFieldValue assigned;
    assigned = *source;
    source.reset();
    EXPECT_EQ(copy.GetString(), "text");
    EXPECT_EQ(assigned.GetString(), "text");

    CNdbFieldValue self(QStringLiteral("self"));
    const CNdbFieldValue& alias = self;
    self = alias;
    EXPECT_EQ(self.GetString(), "self");

    CNdbFieldValue color(CNdbColor(QStringLiteral("{K}")));
    color = CNdbFieldValue(NdbValueInt, 4);
    EXPECT_EQ(color.GetColor(), nullptr);
    EXPECT_EQ(color.GetInt(), 4);
}

TEST(NdbFieldValue, TypedReadsOfOtherTypesAreEmpty)
{
    // Getters for another type give an empty text, an invalid time, a null colour or 0, while
    // GetBool reads a text-align payload.
    EXPECT_TRUE(CNdbFieldValue(NdbValueInt, 3).GetString().isEmpty());
    EXPECT_FALSE(CNdbFieldValue(NdbValueInt, 3).GetTime().isValid());
    EXPECT_EQ(CNdbFieldValue(QStringLiteral("x")).GetColor(), nullptr);
    EXPECT_EQ(CNdbFieldValue(QStringLiteral("x")).GetInt(), 0);
    EXPECT_TRUE(CNdbFieldValue(NdbValueTextAlign, 0x101).GetBool());
}

// Made from a bare code, a colour has no colour object and writes 0, 0xFF000000 and 0; a text
// writes length 0.
TEST(NdbFieldValue, OwningTypeMadeFromBareCodeWritesEmptyPayload)
{
    const CNdbFieldValue color(NdbValueColor, 5);
    EXPECT_EQ(color.GetColor(), nullptr);
    EXPECT_EQ(WriteValue(color), Int(210) + Int(0) + Int(0xFF000000) + Int(0));
    const CNdbFieldValue text(NdbValueText, 5);
    EXPECT_TRUE(text.GetString().isEmpty());
    EXPECT_EQ(WriteValue(text), Int(3) + Int(0));
}

// Units 1 to 7 and 10 have suffixes; 0, 8, 9 and -1 give none.
TEST(NdbFieldValue, UnitSuffixes)
{
    const std::pair<int, const char*> units[] = {{0, ""},   {1, "px"}, {2, "pt"}, {3, "mm"},
                                                 {4, "cm"}, {5, "in"}, {6, "em"}, {7, "ex"},
                                                 {8, ""},   {9, ""},   {10, "%"}, {-1, ""}};
    for (const auto& [unit, suffix] : units)
    {
        EXPECT_EQ(CNdbFieldValue::UnitToText(unit), suffix) << unit;
        EXPECT_EQ(CNdbFieldValue(1.0f, unit).GetUnitText(), suffix) << unit;
    }
}

// A unit is found anywhere in the text, not only at its end ("inherit" gives in), and case matters
// ("12PX" gives 0). px is tried before em ("3em 2px" gives px), and ex before % ("5ex%").
TEST(NdbFieldValue, ParseUnitFindsFirstSuffixInFixedOrder)
{
    const std::pair<const char*, int> cases[] = {
        {"12px", 1}, {"2pt", 2},  {"3mm", 3},     {"4cm", 4},     {"1.5em", 6}, {"2ex", 7}, {"100%", 10},
        {"2 in", 5}, {"12PX", 0}, {"3em 2px", 1}, {"inherit", 5}, {"", 0},      {"12", 0},  {"5ex%", 7},
    };
    for (const auto& [text, unit] : cases)
        EXPECT_EQ(CNdbFieldValue::ParseUnit(QString::fromUtf8(text)), unit) << text;
}

struct LengthCase
{
    float number;
    int unit;
    const char* css;
};

// Shared by the plain and the German-locale FormatLength tests. Numbers are rounded to three
// decimals with trailing zeros dropped (3.14159 gives 3.142). An exact zero is written bare, but
// 0.0004 rounds to 0 and keeps px. Units 0 and 8 add no suffix, and 1234567 is written in full.
constexpr LengthCase LengthCases[] = {
    {0, 1, "0"},
    {12.5f, 1, "12.5px"},
    {2, 2, "2pt"},
    {3.14159f, 6, "3.142em"},
    {100, 10, "100%"},
    {-0.25f, 5, "-0.25in"},
    {5, 0, "5"},
    {5, 8, "5"},
    {0.0004f, 1, "0px"},
    {1.5f, 3, "1.5mm"},
    {10, 1, "10px"},
    {0.5f, 4, "0.5cm"},
    {1234567, 1, "1234567px"},
};

TEST(NdbFieldValue, FormatLengthWritesCssNumbers)
{
    for (const LengthCase& c : LengthCases)
        EXPECT_EQ(CNdbFieldValue(c.number, c.unit).FormatLength(), c.css) << c.css;
}

TEST(NdbFieldValue, FormatLengthOfNonFiniteNumberIsZero)
{
    // Three non-finite float bit patterns, read from bytes since the value has to hold them as
    // stored.
    for (quint32 bits : {0x7FC00000u, 0x7F800000u, 0xFF800000u})
    {
        const CNdbFieldValue value = ReadValue(Int(200) + Int(qint32(bits)) + Int(1));
        EXPECT_EQ(value.FormatLength(), "0");
    }
}

// A decimal-comma locale set every way a program can set one: C library, C++ and Qt.
class NdbLengthUnderGermanLocale : public testing::Test
{
protected:
    // Sets de_DE.UTF-8 as the C locale when installed, a global C++ locale whose only change is a
    // comma decimal point, and German as Qt's default. m_haveCLocale records whether setlocale
    // succeeded.
    void SetUp() override
    {
        // The name is copied into a std::string because the pointer setlocale returns can be
        // overwritten by the next call.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        m_haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        // std::locale::global returns the previous global locale, kept for TearDown.
        m_cppLocale = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
        m_qtLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_cLocale.c_str());
        std::locale::global(m_cppLocale);
        QLocale::setDefault(m_qtLocale);
    }

    struct CommaPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    bool m_haveCLocale{false};

private:
    std::string m_cLocale;
    std::locale m_cppLocale;
    QLocale m_qtLocale;
};

// First confirms the locales took effect: snprintf prints "1,5" only if the C locale switched, and
// Qt must print "1,5". Then FormatLength must give the same dot-decimal texts as without a locale.
// The skip comes last so the Qt and C++ checks still run.
TEST_F(NdbLengthUnderGermanLocale, FormatLengthKeepsDecimalPoint)
{
    if (m_haveCLocale)
    {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        EXPECT_STREQ(printed, "1,5") << "the C locale did not switch";
    }
    EXPECT_EQ(QLocale().toString(1.5), "1,5");
    for (const LengthCase& c : LengthCases)
        EXPECT_EQ(CNdbFieldValue(c.number, c.unit).FormatLength(), c.css) << c.css;
    if (!m_haveCLocale)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked under Qt and C++ locales only";
}
