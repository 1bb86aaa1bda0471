/*
 * Tests how recipient addresses are read from spreadsheet cells and pasted lines.
 * ReadCellAddresses gives the first address, its name and a count of further addresses.
 * ReadNamedAddress accepts a line only when it holds a single address. CellHoldsAddress tells
 * whether a cell holds any address, and SplitPersonName divides a written name into a first and a
 * last part. Each test runs a table of inputs through one function and tags every expectation with
 * the input text, so a failure names its case.
 */
#include "recipients/AddressCells.h"

#include <gtest/gtest.h>

#include <array>

// What a cell or a pasted line gives: its first address, the name written with it and how many
// further addresses it holds; an empty address for one that holds none.
TEST(AddressCells, TheFormsPeopleWriteGiveTheAddressAndTheName)
{
    // One row of the table; an empty expected address marks input in which nothing should be
    // found, and then name and further go unchecked.
    struct Case
    {
        const char* text;
        const char* address;
        const char* name;
        int further;
    };
    const Case cases[] = {
        {"ann@example.org", "ann@example.org", "", 0},
        {"  Ann Lee <ann@example.org>  ", "ann@example.org", "Ann Lee", 0},
        {"\"Lee, Ann\" <ann@example.org>", "ann@example.org", "Lee, Ann", 0},
        {"\"Lee, \\\"Annie\\\"\" <ann@example.org>", "ann@example.org", "Lee, \"Annie\"", 0},
        {"'Ann Lee' <ann@example.org>", "ann@example.org", "Ann Lee", 0},
        {"ann@example.org (Ann Lee)", "ann@example.org", "Ann Lee", 0},
        {"ann@example.org (Lee, Ann)", "ann@example.org", "Lee, Ann", 0},
        {"Ann Lee (ann@example.org)", "ann@example.org", "Ann Lee", 0},
        {"Ann (Annie) Lee (ann@example.org)", "ann@example.org", "Ann (Annie) Lee", 0},
        {"<ann@example.org>", "ann@example.org", "", 0},
        {"\"ann@example.org\" <ann@example.org>", "ann@example.org", "", 0},
        {"joerg@bücher.example", "joerg@bücher.example", "", 0},
        // Several addresses in one cell, as exports and people join them.
        {"a@example.org ::: b@example.org", "a@example.org", "", 1},
        {"a@example.org;b@example.org, c@example.org", "a@example.org", "", 2},
        {"Lee, Ann <ann@example.org>, Bob <bob@example.org>", "ann@example.org", "Lee, Ann", 1},
        {"n/a; ann@example.org", "ann@example.org", "", 0},
        {";ann@example.org;", "ann@example.org", "", 0},
        // Nothing that reads as an address.
        {"see below", "", "", 0},
        {"", "", "", 0},
        {"Ann Lee", "", "", 0},
        {"ann@example", "", "", 0},
        {"Ann Lee <ann@example.org", "", "", 0},
        {"ann@example.org\tAnn", "", "", 0},
        {"\"ann@example.org\"", "", "", 0},
    };
    for (const Case& c : cases)
    {
        CellAddresses read;
        const bool found = ReadCellAddresses(QString::fromUtf8(c.text), read);
        // A case expects a find exactly when its expected address is not empty; for example, "see
        // below" has an empty expected address, so found must be false.
        EXPECT_EQ(found, *c.address != 0) << c.text;
        // After a miss the read fields are not compared, since the table sets no expectation for
        // them.
        if (!found)
            continue;
        EXPECT_EQ(read.first.address.toStdString(), c.address) << c.text;
        EXPECT_EQ(read.first.name.toStdString(), c.name) << c.text;
        EXPECT_EQ(read.further, c.further) << c.text;
    }
}

// A pasted line reads as one address only when it holds one: a list is no address.
TEST(AddressCells, AListIsNotOneAddress)
{
    // One NamedAddress is reused for every list, because a refused line sets no expectation on
    // what it holds.
    NamedAddress read;
    for (const char* list : {"a@example.org, b@example.org", "Ann <a@example.org>, Bob <b@example.org>",
                             "a@example.org ::: b@example.org", "ann@example.org;Ann;Lee"})
        EXPECT_FALSE(ReadNamedAddress(QString::fromUtf8(list), read)) << list;
    // A single named address must still be accepted, so the refusals above come from the lists and
    // not from a form the reader cannot parse.
    EXPECT_TRUE(ReadNamedAddress(QStringLiteral("Ann Lee <ann@example.org>"), read));
}

TEST(AddressCells, ACellHoldsAnAddressAloneOrAmongOthers)
{
    for (const char* cell : {"ann@example.org", " a@example.org ::: b@example.org ", "Ann <ann@example.org>",
                             "jörg@beispiel.de"})
        EXPECT_TRUE(CellHoldsAddress(QString::fromUtf8(cell))) << cell;
    // A heading, a bare name and labels joined by the cell separator contain no address, so each
    // of them must read false.
    for (const char* cell : {"", "E-mail Address", "Ann Lee", "* Work ::: Home"})
        EXPECT_FALSE(CellHoldsAddress(QString::fromUtf8(cell))) << cell;
}

TEST(AddressCells, ANameGivesAFirstAndALastName)
{
    // Each row holds the name, the expected first part and the expected last part. A comma puts
    // the last name first; without one the last word is the last name, and "Ann Marie  Lee " is
    // trimmed of its doubled and trailing spaces.
    const std::array<const char*, 3> cases[] = {
        {"Ann Lee", "Ann", "Lee"},
        {"Lee, Ann", "Ann", "Lee"},
        {"Ann Marie  Lee ", "Ann Marie", "Lee"},
        {"Ann", "Ann", ""},
        {"", "", ""},
        {"Lee, Ann Marie", "Ann Marie", "Lee"},
    };
    for (const auto& [name, first, last] : cases)
    {
        QString readFirst;
        QString readLast;
        SplitPersonName(QString::fromUtf8(name), readFirst, readLast);
        EXPECT_EQ(readFirst.toStdString(), first) << name;
        EXPECT_EQ(readLast.toStdString(), last) << name;
    }
}
