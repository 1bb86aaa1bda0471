#pragma once

#include <QString>

// Paths below a folder that are walked part by part, so that nothing is written through a
// symbolic link that someone else put on the way: a link to a folder elsewhere would carry the
// write out of the folder. The folder itself is taken as it is given.
namespace LinkFreePath
{
// The first part of the relative path that is a symbolic link, as the part of the path up to and
// including it ("lib" of "lib/x/a.so" when lib is one); empty when none is. Parts that do not
// exist yet are no links.
QString FirstLink(const QString& folder, const QString& relative);
// Makes the folders of the relative path below the folder where they are missing; false when a
// part is a link or something other than a folder, or cannot be made.
bool MakeFolders(const QString& folder, const QString& relative);
} // namespace LinkFreePath
