/*
 * Builds catalogue trees of concept templates and pipelines from three sources: the online store's
 * XML fetched through CQorxInstaller::FetchXml, an offline XML file in the template library
 * folder, and the user's own template files in a custom folder. Catalogue kind 0 selects templates
 * and any other value selects pipelines; the kind picks both the root element name and the store
 * path. ReadConceptTemplateTree walks "file" and "folder" elements recursively and appends each
 * new entry to its parent folder before filling it. FetchCatalogueFileInfo refreshes the download
 * details of a single file from the same store address. Local paths are turned into file URLs and
 * back by a pair of helpers.
 */
#include "services/TemplateCatalogue.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "services/QorxInstaller.h"
#include "x2/X2Validator.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace
{
const QString TemplateRoot = QStringLiteral("kvconcepttemplates");
const QString PipelineRoot = QStringLiteral("kvpipelines");
const QString TemplateExtension = QStringLiteral(".kvnlt");

// Kind 0 gives the template root element, and every other kind gives the pipeline one;
// CataloguePath makes the same split.
QString CatalogueRootName(int catalogueKind)
{
    return catalogueKind == 0 ? TemplateRoot : PipelineRoot;
}

QString CataloguePath(int catalogueKind)
{
    return catalogueKind == 0 ? QStringLiteral("/kv/ct.asp") : QStringLiteral("/kv/pl.asp");
}

// The store's catalogue for the language; empty without a store, and then the galleries are offline.
QString CatalogueAddress(int catalogueKind)
{
    const QString store = GetStoreAddress();
    if (store.isEmpty())
        return {};
    return store + CataloguePath(catalogueKind) + QStringLiteral("?lang=") +
           UrlEncode(GetLanguageCode());
}

// As the C library reads a wide text as a long: leading blanks and a sign, digits up to the
// first other character, 0 without digits; values beyond the int range stop at its ends.
int ReadSizeText(const QString& text)
{
    qsizetype position = 0;
    while (position < text.size() && text[position].isSpace())
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        negative = text[position++] == u'-';
    qint64 value = 0;
    for (; position < text.size() && text[position] >= u'0' && text[position] <= u'9'; ++position)
        value = std::min<qint64>(value * 10 + (text[position].unicode() - u'0'), qint64(INT_MAX) + 1);
    if (negative)
        return int(std::max<qint64>(-value, INT_MIN));
    return int(std::min<qint64>(value, INT_MAX));
}

qint64 ReadDateCreated(const QString& text)
{
    QDateTime time;
    // An empty or unparsable date becomes the current time, so every entry gets a date.
    if (!ParseDateTimeList(time, text))
        time = QDateTime::currentDateTime();
    return time.toSecsSinceEpoch();
}

void ReadCommonAttributes(const CX2Element& element, CConceptTemplateBase& entry)
{
    entry.SetDateCreated(ReadDateCreated(element.GetAttributeValue(QStringLiteral("datecreated"))));
    entry.SetId(element.GetAttributeValue(QStringLiteral("id")));
    entry.SetLanguage(element.GetAttributeValue(QStringLiteral("lanugage")));
    entry.SetName(element.GetAttributeValue(QStringLiteral("name")));
    entry.SetDescription(element.GetAttributeValue(QStringLiteral("description")));
    // Icon addresses go through ExpandCatalogueRootToken, so a catalogue can point into the local
    // template library.
    entry.SetSmallIconUrl(
        ExpandCatalogueRootToken(element.GetAttributeValue(QStringLiteral("iconsmallurl"))));
    entry.SetBigIconUrl(ExpandCatalogueRootToken(element.GetAttributeValue(QStringLiteral("iconbigurl"))));
}

void ReadFileAttributes(const CX2Element& element, CConceptTemplateFile& file)
{
    file.SetChecksum(element.GetAttributeValue(QStringLiteral("md5checksum")));
    file.SetDownloadUrl(
        ExpandCatalogueRootToken(element.GetAttributeValue(QStringLiteral("filedownloadurl"))));
    file.SetLocalisationUrl(
        ExpandCatalogueRootToken(element.GetAttributeValue(QStringLiteral("localizationurl"))));
    file.SetSize(ReadSizeText(element.GetAttributeValue(QStringLiteral("filesizeinbytes"))));
    file.SetAuthor(element.GetAttributeValue(QStringLiteral("author")));
    file.SetAuthorCompany(element.GetAttributeValue(QStringLiteral("authorcompany")));
    file.SetCopyright(element.GetAttributeValue(QStringLiteral("copyright")));
    file.SetDemoUrl(ExpandCatalogueRootToken(element.GetAttributeValue(QStringLiteral("demourl"))));
}

// Only the final extension goes: a folder named "x.kvnlt.d" keeps its name.
QString WithoutTemplateExtension(const QString& path)
{
    // The match is case-sensitive: "a/b.kvnlt" gives "a/b", while "a/b.KVNLT" is returned
    // unchanged.
    return path.endsWith(TemplateExtension) ? path.chopped(TemplateExtension.size()) : path;
}

QString CustomTemplateFolder()
{
    QString folder;
    // Without the setting, the Documents folder is used. The trailing slash lets file names be
    // appended directly.
    if (!ReadAppSettingString(HKEY_CURRENT_USER, QStringLiteral("ConceptTemplatesCustomPath"), folder))
        folder = GetMyDocumentsFolder();
    return WithTrailingSlash(folder);
}

std::unique_ptr<CConceptTemplateFile> ReadCustomTemplate(const QString& path, int number)
{
    // Any exception while reading turns into nullptr, so one unreadable file only drops that
    // template from the list.
    try
    {
        // Read as Create reads it: a newsletter renamed to the template extension is no template.
        ndb::CNdbNewsletter newsletter;
        ndb::CNdbNewsletter::ObjectMap objects;
        ndb::CNdbNewsletter::TextMap texts;
        if (!newsletter.LoadTemplate(path, objects, texts))
            return nullptr;
        auto file = std::make_unique<CConceptTemplateFile>();
        // The number comes from the caller, so ids follow the order in which templates were read
        // successfully.
        file->SetId(QStringLiteral("CUSTOM_%1").arg(number));
        file->SetSize(int(quint32(QFileInfo(path).size())));
        file->SetName(newsletter.GetString(ndb::NewsletterName));
        file->SetDownloadUrl(PathToFileUrl(path));

        const QString base = WithoutTemplateExtension(path);
        QString thumbnail;
        // All three extensions are checked and the last one found wins. If both "t.gif" and
        // "t.png" exist, "t.png" is used.
        for (const char* extension : {".gif", ".png", ".jpg"})
        {
            if (QFileInfo::exists(base + QLatin1String(extension)))
                thumbnail = base + QLatin1String(extension);
        }
        if (thumbnail.isEmpty())
            thumbnail = GetTemplateLibraryFolder() + QStringLiteral("kvct_default.png");
        file->SetSmallIconUrl(PathToFileUrl(thumbnail));

        // A localisation sits next to the template as "<base>_<language>.xml" and is set only when
        // that file exists.
        const QString localisation = base + u'_' + GetLanguageCode() + QStringLiteral(".xml");
        if (QFileInfo::exists(localisation))
            file->SetLocalisationUrl(PathToFileUrl(localisation));
        return file;
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

QString PathToFileUrl(const QString& path)
{
    return QStringLiteral("file:///") + (path.startsWith(u'/') ? path.mid(1) : path);
}

QString FileUrlToPath(const QString& url)
{
    return u'/' + url.mid(8);
}

QString GetTemplateLibraryFolder()
{
    return GetSystemPath() + QStringLiteral("library/newsletters/");
}

QString GetTemplateImageFolder()
{
    return GetTemplateLibraryFolder() + QStringLiteral("img/");
}

QString ExpandCatalogueRootToken(const QString& value)
{
    QString result = value;
    // Every occurrence is replaced. For example, "$root_ct$img/a.png" becomes the library folder's
    // file URL followed by "img/a.png".
    return result.replace(QStringLiteral("$root_ct$"), PathToFileUrl(GetTemplateLibraryFolder()));
}

bool ReadConceptTemplateTree(CX2Validator& document, CX2Element* element, CConceptTemplateFolder& parent)
{
    // Text and other non-element nodes are skipped without stopping the walk.
    if (element->GetKind() != CX2Element::Element)
        return true;
    CConceptTemplateBase* entry = nullptr;
    if (element->GetName() == QLatin1String("file"))
    {
        // The entry is appended to the parent first and then filled through the returned pointer.
        auto* file =
            static_cast<CConceptTemplateFile*>(parent.AppendChild(std::make_unique<CConceptTemplateFile>()));
        ReadFileAttributes(*element, *file);
        entry = file;
    }
    else if (element->GetName() == QLatin1String("folder"))
    {
        auto* folder = static_cast<CConceptTemplateFolder*>(
            parent.AppendChild(std::make_unique<CConceptTemplateFolder>()));
        // Only the exact value "yes" marks the folder as initial.
        folder->SetInitialFolder(element->GetAttributeValue(QStringLiteral("initialfolder")) ==
                                 QLatin1String("yes"));
        // A folder's children are read into it before its own common attributes are set. A child's
        // failure stops the walk, and entries already appended stay in the tree.
        for (int index = 0; index < element->GetChildCount(); ++index)
        {
            if (!ReadConceptTemplateTree(document, element->GetChild(index), *folder))
                return false;
        }
        entry = folder;
    }
    else
    {
        // Elements that are neither "file" nor "folder" are ignored together with everything below
        // them.
        return true;
    }
    ReadCommonAttributes(*element, *entry);
    return true;
}

bool ReadCatalogueDocument(CX2Validator& document, const QString& rootName, CConceptTemplateFolder& root)
{
    // The first element with the root name anywhere in the document is used, and its status must
    // be exactly "ok".
    CX2Element* catalogue = document.GetRoot().FindElementByName(rootName);
    if (!catalogue || catalogue->GetAttributeValue(QStringLiteral("status")) != QLatin1String("ok"))
        return false;
    for (int index = 0; index < catalogue->GetChildCount(); ++index)
    {
        if (!ReadConceptTemplateTree(document, catalogue->GetChild(index), root))
            return false;
    }
    return true;
}

bool LoadOnlineCatalogue(int catalogueKind, CConceptTemplateFolder& root)
{
    const QString address = CatalogueAddress(catalogueKind);
    CX2Validator document;
    // An empty address fails without sending any request. A temporary installer is enough because
    // it keeps no state between calls.
    if (address.isEmpty() || CQorxInstaller().FetchXml(document, address) != QorxResult::Success)
        return false;
    return ReadCatalogueDocument(document, CatalogueRootName(catalogueKind), root);
}

bool LoadOnlineTemplateCatalogue(CConceptTemplateFolder& root)
{
    return LoadOnlineCatalogue(0, root);
}

bool LoadOfflineTemplateCatalogue(CConceptTemplateFolder& root)
{
    // For example, language "en" reads "kvct_en.xml" from the template library folder.
    const QString path =
        GetTemplateLibraryFolder() + QStringLiteral("kvct_") + GetLanguageCode() + QStringLiteral(".xml");
    CX2Validator document;
    if (CQorxInstaller().LoadXmlFile(document, path) != QorxResult::Success)
        return false;
    return ReadCatalogueDocument(document, TemplateRoot, root);
}

bool AddCustomTemplates(CConceptTemplateFolder& root)
{
    const QString folder = CustomTemplateFolder();
    if (folder.isEmpty())
        return false;

    std::vector<std::unique_ptr<CConceptTemplateFile>> templates;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.kvnlt")}, QDir::Files, QDir::Unsorted);
    for (const QString& name : names)
    {
        // The first one is number 2: the count after appending, plus one.
        if (auto file = ReadCustomTemplate(folder + name, int(templates.size()) + 2))
            templates.push_back(std::move(file));
    }
    // When no file reads as a template, no folder is added and the result is still true.
    if (templates.empty())
        return true;

    auto customFolder = std::make_unique<CConceptTemplateFolder>();
    QString name;
    if (!ReadAppSettingString(HKEY_CURRENT_USER, QStringLiteral("ConceptTemplatesCustomName"), name))
        name = LoadAppString(12906);
    customFolder->SetName(name);
    customFolder->SetId(QStringLiteral("CUSTOMFOLDER"));
    for (auto& file : templates)
        customFolder->AppendChild(std::move(file));
    // The index starts as quint32(-1), which becomes -1 when cast to int for InsertChild.
    quint32 index = quint32(-1);
    ReadAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("ConceptTemplatesCustomIndex"), index);
    root.InsertChild(std::move(customFolder), int(index));
    return true;
}

bool ReadCatalogueFileInfo(CX2Validator& reply, CConceptTemplateFile& file, int catalogueKind)
{
    CX2Element* root = reply.GetRoot().FindElementByName(CatalogueRootName(catalogueKind));
    if (!root || root->GetAttributeValue(QStringLiteral("status")) != QLatin1String("ok"))
        return false;
    // The first "file" element anywhere in the reply must carry the id asked for, so a reply about
    // another file fails.
    const CX2Element* entry = reply.GetRoot().FindElementByName(QStringLiteral("file"));
    if (!entry || entry->GetAttributeValue(QStringLiteral("id")) != file.GetId())
        return false;
    const QString downloadUrl = entry->GetAttributeValue(QStringLiteral("filedownloadurl"));
    const QString size = entry->GetAttributeValue(QStringLiteral("filesizeinbytes"));
    // Both the download address and the size are required; the localisation and checksum may be
    // empty.
    if (downloadUrl.isEmpty() || size.isEmpty())
        return false;
    // These values are stored exactly as the reply gives them, without passing through
    // ExpandCatalogueRootToken.
    file.SetDownloadUrl(downloadUrl);
    file.SetSize(ReadSizeText(size));
    file.SetLocalisationUrl(entry->GetAttributeValue(QStringLiteral("localizationurl")));
    file.SetChecksum(entry->GetAttributeValue(QStringLiteral("md5checksum")));
    return true;
}

bool FetchCatalogueFileInfo(CConceptTemplateFile& file, int catalogueKind)
{
    const QString catalogue = CatalogueAddress(catalogueKind);
    CX2Validator reply;
    // The query uses "&fileid=" because the catalogue address already carries "?lang=".
    if (catalogue.isEmpty() ||
        CQorxInstaller().FetchXml(reply, catalogue + QStringLiteral("&fileid=") +
                                             UrlEncode(file.GetId())) != QorxResult::Success)
        return false;
    return ReadCatalogueFileInfo(reply, file, catalogueKind);
}
