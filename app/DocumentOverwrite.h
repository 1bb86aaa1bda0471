#pragma once

#include <QString>

namespace ndb
{
class CNdbBase;
}

// The one gate of the commands that write a new document file under a name the person chose: an
// empty newsletter, a newsletter from the gallery, a mailing list and Save As. A document that
// this program or another holds open is never written over. It is refused before anything is
// asked: after a Yes the program that shows it would go on with a page that is no longer on disk,
// and lose it, or save it over the new file.
namespace DocumentOverwrite
{
// Whether the document at the path is open, here (openHere, null when nothing is open) or in a
// program that holds its lock; when it is, the person is told which file, who holds it, and to
// close it or choose another name.
bool RefuseOpen(const QString& path, const ndb::CNdbBase* openHere);
// Whether the new file may go to the path: not refused as open, and, when a file is there
// already, answered Yes to the question (a string id) asked with the buttons.
bool MayWriteOver(const QString& path, const ndb::CNdbBase* openHere, unsigned question, unsigned buttons);
bool MayWriteOver(const QString& path, const ndb::CNdbBase* openHere, const QString& question,
                  unsigned buttons);
} // namespace DocumentOverwrite
