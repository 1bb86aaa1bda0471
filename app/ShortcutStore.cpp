/*
 * Keeps the shortcut store on disk. FilePath finds the file through the setting or the documents
 * folder. Load reads the file and prunes links to missing files. AddDocument records each opened
 * document in its folder and at the head of the recent files, then saves at once.
 */
#include "app/ShortcutStore.h"

#include "base/AppSettings.h"
#include "ndb/NdbShortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
const QString FolderValue = QStringLiteral("ShortcutsFullPath");

// Falls back to the home folder, with a trailing slash, when the documents folder is unknown or is
// not a directory.
QString DocumentsFolder()
{
    const QString documents = GetMyDocumentsFolder();
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath() + u'/';
}
} // namespace

QString CShortcutStore::FilePath(bool forSaving)
{
    QString folder;
    if (!ReadAppSettingString(HKEY_CURRENT_USER, FolderValue, folder))
    {
        folder = DocumentsFolder();
        if (forSaving)
            WriteAppSettingString(HKEY_CURRENT_USER, FolderValue, folder);
    }
    return WithTrailingSlash(folder) + FileName;
}

QString CShortcutStore::Load()
{
    const QString path = FilePath(false);
    QString setAside;
    // Only a file that exists but cannot be read is set aside; a missing file simply leaves the
    // store empty.
    if (!m_shortcuts.Load(path) && QFileInfo::exists(path))
    {
        // Written over, the store would lose what a later version or a repair might still read;
        // left in place, it would stop every document from being remembered.
        setAside = path + QStringLiteral(".unreadable");
        // Names are tried in turn: ".unreadable", then ".unreadable-2", ".unreadable-3" and so on,
        // until one is free.
        for (int number = 2; QFileInfo::exists(setAside); ++number)
            setAside = path + QStringLiteral(".unreadable-%1").arg(number);
        // If the rename fails, the file stays where it is and an empty name is returned.
        if (!QFile::rename(path, setAside))
            setAside.clear();
    }
    Prune(m_shortcuts.Recent());
    Prune(m_shortcuts.Newsletters());
    Prune(m_shortcuts.MailingLists());
    return setAside;
}

void CShortcutStore::Save()
{
    m_shortcuts.Save(FilePath(true), Creator);
}

ndb::CNdbShortcutLink* CShortcutStore::AddDocument(const QString& path, int kind, const QString& name)
{
    if (kind != ndb::NdbKindNewsletter && kind != ndb::NdbKindMailGroup)
        return nullptr;
    ndb::CNdbFolder& folder =
        kind == ndb::NdbKindNewsletter ? m_shortcuts.Newsletters() : m_shortcuts.MailingLists();
    ndb::CNdbShortcutLink* link = ndb::CNdbShortcuts::FindLinkByTarget(path, folder);
    // Opening the document that already heads the recent files returns its link without saving.
    if (link && HeadsRecent(*link))
        return link;
    if (!link)
    {
        auto created = std::make_unique<ndb::CNdbShortcutLink>(name, path, kind);
        link = created.get();
        folder.InsertItem(std::move(created), 0);
    }
    // The recent files get a copy, so the folder keeps its own link.
    m_shortcuts.AddRecentLink(std::make_unique<ndb::CNdbShortcutLink>(*link));
    Save();
    return link;
}

bool CShortcutStore::HeadsRecent(const ndb::CNdbShortcutLink& link) const
{
    const auto* first = dynamic_cast<const ndb::CNdbShortcutLink*>(m_shortcuts.Recent().GetItemAt(0));
    return first && first->GetPath() == link.GetPath() && first->GetName() == link.GetName() &&
           first->GetInt(ndb::ShortcutLinkType) == link.GetInt(ndb::ShortcutLinkType);
}

void CShortcutStore::Prune(ndb::CNdbFolder& folder)
{
    // Walking backwards means a deletion never shifts an item not yet visited.
    for (int index = folder.GetCount() - 1; index >= 0; --index)
    {
        ndb::CNdbBase* item = folder.GetItemAt(index);
        if (auto* subFolder = dynamic_cast<ndb::CNdbFolder*>(item))
            Prune(*subFolder);
        else if (auto* link = dynamic_cast<ndb::CNdbShortcutLink*>(item);
                 link && !QFileInfo::exists(link->GetPath()))
            folder.DeleteItemAt(index);
    }
}
