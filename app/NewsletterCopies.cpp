/*
 * Makes a newsletter copy that is detached from its source: the newsletter is written into an
 * in-memory archive, and a new newsletter is loaded from those bytes. MakeCopy either starts a new
 * issue on the copy or carries over the source's journal and unrecorded state. MakeTemplate starts
 * a new issue, flags the copy as a template, and clears its path, importance, creation and time
 * fields, its users and every sender field.
 */
#include "app/NewsletterCopies.h"

#include "base/ArchiveFile.h"
#include "base/PSStreamMemory.h"
#include "ndb/NdbNewsletter.h"

#include <vector>

namespace
{
// Returns null when writing the archive or loading it back fails.
std::unique_ptr<ndb::CNdbNewsletter> Duplicate(ndb::CNdbNewsletter& newsletter)
{
    using ndb::CNdbNewsletter;
    CPSStreamMemory stream;
    stream.Open(CPSStreamMemory::ModeWrite);
    const ArchiveFileHeader header{CNdbNewsletter::FileTypeTag,
                                   CNdbNewsletter::FileMajorVersion,
                                   CNdbNewsletter::FileMinorVersion,
                                   QString(),
                                   0,
                                   0};
    if (!WriteArchiveStream(stream, header, [&](CPSArchive& archive) { newsletter.Serialize(archive); }))
        return nullptr;
    stream.Open(CPSStreamMemory::ModeRead);
    auto copy = std::make_unique<CNdbNewsletter>();
    if (!copy->LoadFromStream(stream))
        return nullptr;
    return copy;
}

} // namespace

namespace NewsletterCopies
{
std::unique_ptr<ndb::CNdbNewsletter> MakeCopy(ndb::CNdbNewsletter& newsletter, bool newIssue)
{
    auto copy = Duplicate(newsletter);
    if (!copy)
        return nullptr;
    if (newIssue)
        copy->StartNewIssue();
    else
    {
        // Without a new issue, the copy carries on the source's send history and does not start
        // afresh.
        copy->TakeInJournal(newsletter.GetPath());
        copy->KeepUnrecordedOf(newsletter);
    }
    return copy;
}

std::unique_ptr<ndb::CNdbNewsletter> MakeTemplate(ndb::CNdbNewsletter& newsletter)
{
    auto copy = Duplicate(newsletter);
    if (!copy)
        return nullptr;
    copy->StartNewIssue();
    copy->SetField(ndb::NewsletterTemplateFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    for (const int id :
         {ndb::NewsletterPath, ndb::NewsletterImportance, ndb::NewsletterCreated, ndb::NewsletterTime200})
        copy->RemoveField(id);
    copy->Users().DeleteAll();
    // The sender's field ids are gathered first so its fields are not removed while being
    // iterated.
    std::vector<int> senderFields;
    for (const auto& [id, value] : copy->Sender().GetFields())
        senderFields.push_back(id);
    for (const int id : senderFields)
        copy->Sender().RemoveField(id);
    return copy;
}
} // namespace NewsletterCopies
