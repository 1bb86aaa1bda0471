#pragma once

#include <QString>

// The file steps of installing an update package.
namespace UpdateFiles
{
// How unpacking a package ended.
enum class UnpackEnd
{
    Installed,
    Damaged,       // not a zip file, or an entry did not come out whole, or could not be put in place
    LinkInPackage, // an entry is a symbolic link: the package is refused whole
    LinkInTarget,  // a folder of the target on the way of a file is a symbolic link
};

struct UnpackResult
{
    UnpackEnd end = UnpackEnd::Damaged;
    // The link entry's name, or the full path of the link in the target.
    QString link;
};

// The user's own folder for downloads (made private to the user); empty when it cannot be made.
QString DownloadFolder();
// Unpacks the zip file into a staging folder inside the target folder, and only when every
// entry came out whole moves the files into place, keeping the files they replace until all are
// in. Nothing is written through a link that stands in the target; a file of the package may
// replace a link of its own name. Any end but Installed leaves the target's files as they were.
UnpackResult UnpackWhole(const QString& zipPath, const QString& targetFolder);
} // namespace UpdateFiles
