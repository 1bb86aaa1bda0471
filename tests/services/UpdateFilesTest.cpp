#include "services/UpdateFiles.h"
#include "FileContents.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct PackedFile
{
    QString name;
    QByteArray data;
    int mode; // as the packing system recorded it
};

// A package as a Unix packer makes it: each entry with its mode, and a name outside ASCII marked
// as UTF-8.
bool MakePackage(const QString& path, const std::vector<PackedFile>& files)
{
    QStringList arguments{"-c",
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    for i in range(2, len(sys.argv), 3):\n"
                          "        info = zipfile.ZipInfo(sys.argv[i])\n"
                          "        info.create_system = 3\n"
                          "        info.external_attr = (0o100000 | int(sys.argv[i + 2], 8)) << 16\n"
                          "        z.writestr(info, sys.argv[i + 1])\n",
                          path};
    for (const PackedFile& file : files)
        arguments << file.name << QString::fromUtf8(file.data) << QString::number(file.mode, 8);
    return RunProgram(SystemPython(), arguments).exitCode == 0;
}

int ModeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

// An update package that carries the program keeps it runnable, a private file private, and
// names outside ASCII as they were packed; a mode that would let others change the installation
// or run it as someone else is not taken over.
TEST(UpdateFiles, UnpackedFilesKeepTheirModesAndNames)
{
    QTemporaryDir folder;
    const QString package = folder.filePath("package.zip");
    const QString target = folder.filePath("program");
    ASSERT_TRUE(QDir().mkpath(target));
    const struct
    {
        PackedFile file;
        int expectedMode;
    } cases[] = {
        {{"kelvora", "#!/bin/sh\nexit 0\n", 0755}, 0755},
        {{"lib/helper.sh", "#!/bin/sh\n", 0750}, 0750},
        {{"private.conf", "secret=1\n", 0600}, 0600},
        {{QString::fromUtf8("templates/Frühling-År.txt"), "spring", 0644}, 0644},
        {{"readonly.txt", "fixed", 0444}, 0444},
        {{"everyone-writes.sh", "#!/bin/sh\n", 0777}, 0755},
        {{"set-id", "#!/bin/sh\n", 06755}, 0755},
        {{"sticky", "x", 01666}, 0644},
    };
    std::vector<PackedFile> files;
    for (const auto& entry : cases)
        files.push_back(entry.file);
    ASSERT_TRUE(MakePackage(package, files));

    ASSERT_EQ(UpdateFiles::UnpackWhole(package, target).end, UpdateFiles::UnpackEnd::Installed);
    for (const auto& entry : cases)
    {
        const QString path = QDir(target).filePath(entry.file.name);
        EXPECT_EQ(ReadFile(path), entry.file.data) << entry.file.name.toStdString();
        EXPECT_EQ(ModeOf(path), entry.expectedMode) << entry.file.name.toStdString();
    }
    EXPECT_EQ(QDir(QDir(target).filePath("templates")).entryList(QDir::Files),
              QStringList{QString::fromUtf8("Frühling-År.txt")});
    // Started as the next start would start it.
    EXPECT_EQ(RunProgram(QDir(target).filePath("kelvora"), {}).exitCode, 0);
}
