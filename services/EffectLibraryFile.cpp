/*
 * Brings an effect from the effect library into an image project in three steps that the caller
 * runs in order: Load fills a fresh project from a local file or a downloaded temporary file,
 * Localise rewrites its pipelines with the entry's tokens and reports the effect's key under its
 * new name, and MoveInto hands the pipelines and images over to the target project.
 */
#include "services/EffectLibraryFile.h"

#include "base/AppSettings.h"
#include "gre/GreProject.h"
#include "services/CatalogueDownload.h"
#include "services/NewsletterLocalisation.h"
#include "services/TemplateCatalogue.h"

#include <QTemporaryFile>

namespace
{
constexpr int PipelineCatalogue = 1;
constexpr quint32 CantDownloadFileInfoText = 15032;
constexpr quint32 CantDownloadText = 15033;
constexpr quint32 CantDownload2Text = 15034;
constexpr quint32 CantDownload3Text = 15035;
} // namespace

namespace EffectLibraryFile
{
quint32 Load(CConceptTemplateFile& entry, gre::CGreProject& project)
{
    // A local file address is read where it lies, with no download and no size limit.
    if (entry.GetDownloadUrl().startsWith(QLatin1String("file:///")))
    {
        project.LoadFromFile(FileUrlToPath(entry.GetDownloadUrl()));
        return 0;
    }
    // The temporary file lives until return, so the project reads it before it is deleted.
    QTemporaryFile temporary(GetTempFolder() + QStringLiteral("_pl_tmp_XXXXXX.kvnlp"));
    switch (DownloadCatalogueFile(entry, PipelineCatalogue, MaxEffectFileSize, temporary))
    {
    case CatalogueDownload::Done:
        project.LoadFromFile(temporary.fileName());
        return 0;
    case CatalogueDownload::NoFileInformation:
        return CantDownloadFileInfoText;
    case CatalogueDownload::BadAddress:
        return CantDownloadText;
    case CatalogueDownload::NotWritable:
        return CantDownload3Text;
    // These two outcomes, and any outcome not listed, end with the general download message below.
    case CatalogueDownload::Failed:
    case CatalogueDownload::Mismatch:
        break;
    }
    return CantDownload2Text;
}

QString EffectKey(const gre::CGreProject& project)
{
    return project.GetPipelines().empty() ? QString() : project.GetPipelines().begin()->first;
}

QString Localise(const CConceptTemplateFile& entry, gre::CGreProject& project)
{
    LocalisationMap tokens;
    if (!entry.GetLocalisationUrl().isEmpty() && !LoadLocalisationData(entry.GetLocalisationUrl(), tokens))
        tokens.clear();
    return Localise(tokens, project);
}

QString Localise(const LocalisationMap& tokens, gre::CGreProject& project)
{
    // The key is taken before localising because LocalisePipelines renames keys; the returned map
    // goes from old key to new.
    const QString effect = EffectKey(project);
    if (tokens.empty())
        return effect;
    const KeyChanges changes = LocalisePipelines(project, tokens);
    const auto changed = changes.find(effect);
    return changed == changes.end() ? effect : changed->second;
}

void MoveInto(gre::CGreProject& loaded, gre::CGreProject& target)
{
    for (auto& [key, pipeline] : loaded.GetPipelines())
    {
        // Where the key is taken already, the target keeps its own pipeline.
        if (!target.GetPipeline(key))
            target.SetPipeline(key, std::move(pipeline));
    }
    for (auto& [id, image] : loaded.GetImages())
    {
        if (!target.GetImage(id))
            target.SetImage(id, std::move(image));
    }
    // Emptying the loaded project also removes the moved-from entries that the loops left behind.
    loaded.RemoveAllPipelines();
    loaded.RemoveAllImages();
}
} // namespace EffectLibraryFile
