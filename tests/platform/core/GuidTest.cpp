/*
 * Checks that new GUIDs come out unique, non-null and in random version-4 form, and that
 * FormatGuid writes the braced upper-case text; a last case checks that GetModuleFileName gives
 * the absolute path of this test program.
 */
#include "platform/core/Guid.h"
#include "platform/core/ModulePath.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

TEST(Guid, EachNewGuidIsDifferentAndNotNull)
{
    QSet<QByteArray> seen;
    for (int i = 0; i < 100; ++i)
    {
        GUID guid;
        ASSERT_TRUE(CoCreateGuid(guid));
        EXPECT_FALSE(IsNullGuid(guid));
        seen.insert(QByteArray(reinterpret_cast<const char*>(&guid), sizeof guid));
    }
    EXPECT_EQ(seen.size(), 100);
    EXPECT_TRUE(IsNullGuid(GUID{}));
}

TEST(Guid, NewGuidsAreRandomVersionFourInTheirUpperCaseTextForm)
{
    const GUID fixed{0x0A1B2C3D, 0x4E5F, 0x0607, {0x80, 0x09, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    EXPECT_EQ(FormatGuid(fixed), QStringLiteral("{0A1B2C3D-4E5F-0607-8009-AABBCCDDEEFF}"));

    // Many in a row from the same thread's generator.
    for (int i = 0; i < 200; ++i)
    {
        GUID guid;
        ASSERT_TRUE(CoCreateGuid(guid));
        const QString text = FormatGuid(guid);
        // 38 characters are 32 hex digits, four dashes and two braces.
        EXPECT_EQ(text.size(), 38);
        // Index 15 is the first digit of the third group, which holds the version, and index 20 is
        // the first of the fourth group, whose two top bits 10 allow only 8, 9, A or B.
        EXPECT_EQ(text.at(15), QLatin1Char('4')) << text.toStdString();
        EXPECT_TRUE(QStringLiteral("89AB").contains(text.at(20))) << text.toStdString();
        EXPECT_EQ(text, text.toUpper());
    }
}

TEST(ModulePath, NamesTheRunningTestProgram)
{
    const QFileInfo program(GetModuleFileName());
    EXPECT_TRUE(program.isAbsolute());
    EXPECT_EQ(program.fileName(), QStringLiteral("kv_tests_platform_core"));
}
