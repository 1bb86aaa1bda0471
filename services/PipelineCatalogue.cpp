/*
 * Fills a catalogue tree with image effects, either from the store's list or by scanning a folder
 * of effect library files. LoadPipelineLibraryFolder hands each ".kvnlp" file to AddLibraryFile.
 * That function loads the file as a project and takes its first pipeline as the entry. It then
 * looks for a thumbnail and a localisation file named after the library file, and appends the
 * entry to the category folder that CategoryFolder finds or makes. One counter, started at 1000
 * for each folder scan, numbers the category folders made during that scan.
 */
#include "services/PipelineCatalogue.h"

#include "base/AppSettings.h"
#include "gre/GreProject.h"
#include "platform/core/AppStrings.h"
#include "services/TemplateCatalogue.h"
#include "services/TemplateLocalisation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
constexpr int CustomCategoryText = 15036;
constexpr int FirstFolderNumber = 1000;
const QString LibraryExtension = QStringLiteral(".kvnlp");

// B + "_" + language + ".gif", ".png" or ".jpg": the last that exists in that order wins.
QString ThumbnailOf(const QString& base)
{
    QString thumbnail;
    // All three are tried and the last that exists wins, so a JPEG beats a PNG, which beats a GIF;
    // when none exists, the default picture of the installed library folder is used.
    for (const char* extension : {".gif", ".png", ".jpg"})
    {
        const QString candidate = base + u'_' + GetLanguageCode() + QLatin1String(extension);
        if (QFileInfo::exists(candidate))
            thumbnail = candidate;
    }
    return thumbnail.isEmpty() ? GetPipelineLibraryFolder() + QStringLiteral("kvpl_default.png") : thumbnail;
}

CConceptTemplateFolder& CategoryFolder(CConceptTemplateFolder& root, const QString& category,
                                       const LocalisationMap& tokens, int& nextNumber)
{
    // Looked up by the raw category text; a file entry of that name does not count, and a new
    // folder is made beside it.
    CConceptTemplateBase* found = FindChildByName(root, category);
    if (found && found->IsFolder())
        return static_cast<CConceptTemplateFolder&>(*found);
    auto folder = std::make_unique<CConceptTemplateFolder>();
    // Ids run "CUSTOM1000", "CUSTOM1001", … in the order categories are first met.
    folder->SetId(QStringLiteral("CUSTOM%1").arg(nextNumber++));
    folder->SetName(tokens.empty() ? category : ExpandLocalisationTokens(category, tokens, false));
    return static_cast<CConceptTemplateFolder&>(*root.AppendChild(std::move(folder)));
}

void AddLibraryFile(CConceptTemplateFolder& root, const QString& path, int& nextNumber)
{
    gre::CGreProject project;
    // An unreadable file or one without pipelines adds nothing.
    if (!project.LoadFromFile(path) || project.GetPipelines().empty())
        return;
    const gre::CGrePipeline& pipeline = *project.GetPipelines().begin()->second;
    // Drops ".kvnlp": "/lib/blur.kvnlp" gives "/lib/blur", from which the thumbnail and
    // "_<language>.xml" names are built.
    const QString base = path.chopped(LibraryExtension.size());

    auto entry = std::make_unique<CConceptTemplateFile>();
    entry->SetId(pipeline.GetHashKey());
    entry->SetName(pipeline.GetName());
    entry->SetDownloadUrl(PathToFileUrl(path));
    entry->SetSmallIconUrl(PathToFileUrl(ThumbnailOf(base)));
    LocalisationMap tokens;
    const QString localisation = base + u'_' + GetLanguageCode() + QStringLiteral(".xml");
    if (QFileInfo::exists(localisation))
    {
        entry->SetLocalisationUrl(PathToFileUrl(localisation));
        // Tokens are loaded before the category folder is chosen, so a newly made folder's name is
        // localised too.
        LoadLocalisationData(entry->GetLocalisationUrl(), tokens);
    }
    const QString category =
        pipeline.GetCategory().isEmpty() ? LoadAppString(CustomCategoryText) : pipeline.GetCategory();
    CConceptTemplateFolder& folder = CategoryFolder(root, category, tokens, nextNumber);
    if (!tokens.empty())
        entry->SetName(ExpandLocalisationTokens(entry->GetName(), tokens, false));
    folder.AppendChild(std::move(entry));
}
} // namespace

QString GetPipelineLibraryFolder()
{
    return GetSystemPath() + QStringLiteral("library/pipelines/");
}

CConceptTemplateBase* FindChildByName(const CConceptTemplateFolder& folder, const QString& name)
{
    for (int index = 0; index < folder.GetChildCount(); ++index)
    {
        if (folder.GetChild(index)->GetName() == name)
            return folder.GetChild(index);
    }
    return nullptr;
}

bool LoadOnlinePipelineList(CConceptTemplateFolder& root)
{
    return LoadOnlineCatalogue(1, root);
}

bool LoadPipelineLibraryFolder(CConceptTemplateFolder& root, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = WithTrailingSlash(folder);
    int nextNumber = FirstFolderNumber;
    // Unsorted, so entry order and category numbering follow the directory's own order.
    for (const QString& name :
         QDir(path).entryList({QStringLiteral("*") + LibraryExtension}, QDir::Files, QDir::Unsorted))
    {
        // A damaged file is left out; the others are still listed.
        try
        {
            AddLibraryFile(root, path + name, nextNumber);
        }
        catch (...)
        {
        }
    }
    // True even when the folder does not exist or holds no library files.
    return true;
}

QString GetCustomPipelineFolder()
{
    QString folder;
    // A non-empty setting wins and gets a trailing slash, so file names can be appended directly.
    if (ReadAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("PipelinesCustomPath"), folder) &&
        !folder.isEmpty())
        return WithTrailingSlash(folder);
    // The person's own effects are the program's data, kept apart from their newsletters, in a
    // folder of the program's that is made when first asked for.
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Kelvora/effects/");
    QDir().mkpath(folder);
    return folder;
}

bool LoadCustomPipelineLibrary(CConceptTemplateFolder& root)
{
    return LoadPipelineLibraryFolder(root, GetCustomPipelineFolder());
}
