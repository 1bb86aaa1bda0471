/*
 * Fills a new newsletter from what the Create Newsletter dialog chose, in steps that each answer 0
 * or the string id of a message for the user. A catalogue template goes through FetchTemplate,
 * which may run off the window thread and returns a FetchedTemplate. LoadTemplate then reads that
 * into the newsletter and removes the download. A web page goes through ImportPage instead.
 * Localise and GiveIdentity then adapt the filled newsletter, and RefusedCharacterReason checks
 * the project name that becomes its file name.
 */
#include "app/NewsletterCreation.h"

#include "base/AppSettings.h"
#include "base/TextHelpers.h"
#include "controls/DlgBackgroundWait.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "services/CatalogueDownload.h"
#include "services/NewsletterLocalisation.h"
#include "services/TemplateCatalogue.h"
#include "webimport/PageLoadMessages.h"
#include "webimport/WebPageImport.h"
#include "x2/ActiveContentFilter.h"
#include "x2/SharedPicturePaths.h"

namespace
{
// Ids of the string table, read with LoadAppString or handed back to the caller as a failure.
constexpr quint32 CantDownloadFileInfoText = 12908;
constexpr quint32 CantReadPageText = 40314;
constexpr quint32 CantDownloadTemplateText = 12909;
constexpr quint32 CantDownloadTemplate2Text = 12910;
constexpr quint32 CantDownloadTemplate3Text = 12911;
constexpr quint32 CantLoadTemplateText = 12912;
constexpr quint32 NewsletterFolderText = 12927;
constexpr quint32 TimeIdentifierFormatText = 9961;
constexpr quint32 RefusedCharacterText = 40169;

// Sender field ids: GiveIdentity sets the first and removes each field of the list from a new
// newsletter's sender.
constexpr int SenderWebViewFolder = 440;
constexpr int SenderUploadFields[] = {800, 810, 811, 812, 820};

// Makes target's fields exactly those of source, and any field source lacks is gone afterwards.
// The ids are gathered first so that no field is removed while GetFields is being iterated.
void ReplaceFields(ndb::CNdbStyle& target, const ndb::CNdbStyle& source)
{
    std::vector<int> ids;
    for (const auto& field : target.GetFields())
        ids.push_back(field.first);
    for (const int id : ids)
        target.RemoveField(id);
    for (const auto& [id, value] : source.GetFields())
        target.FieldRef(id) = value;
}

// The current local time in the "%Y%m%d%H%M%S" form of the string table.
QString TimeIdentifier()
{
    // Each field is padded to two digits, four for the year, so "%Y%m%d%H%M%S" always yields 14
    // digits. Replacement is case-sensitive, which keeps "%m" (month) and "%M" (minute) apart.
    const QDateTime now = QDateTime::currentDateTime();
    QString format = LoadAppString(TimeIdentifierFormatText);
    const std::pair<const char*, QString> fields[] = {
        {"%Y", now.toString("yyyy")}, {"%m", now.toString("MM")}, {"%d", now.toString("dd")},
        {"%H", now.toString("HH")},   {"%M", now.toString("mm")}, {"%S", now.toString("ss")}};
    for (const auto& [field, value] : fields)
        format.replace(QLatin1String(field), value);
    return format;
}

// Maps a catalogue download outcome to a message id, with 0 only for Done. Mismatch, like any
// outcome not listed, ends on the generic "can't load" message.
quint32 FetchFailure(CatalogueDownload download)
{
    switch (download)
    {
    case CatalogueDownload::Done:
        return 0;
    case CatalogueDownload::NoFileInformation:
        return CantDownloadFileInfoText;
    case CatalogueDownload::BadAddress:
        return CantDownloadTemplateText;
    case CatalogueDownload::Failed:
        return CantDownloadTemplate2Text;
    case CatalogueDownload::NotWritable:
        return CantDownloadTemplate3Text;
    case CatalogueDownload::Mismatch:
        break;
    }
    return CantLoadTemplateText;
}
// The objects and texts the loader fills are not used further here. The clean-up steps below run
// only after a successful load; a failed load answers CantLoadTemplateText.
quint32 ReadTemplate(ndb::CNdbNewsletter& newsletter, const QString& path)
{
    ndb::CNdbNewsletter::ObjectMap objects;
    ndb::CNdbNewsletter::TextMap texts;
    if (!newsletter.LoadTemplate(path, objects, texts))
        return CantLoadTemplateText;
    // A template comes from the catalogue or from anyone's disk: what it holds is data.
    RemoveActiveContent(newsletter);
    SeparateSharedPicturePaths(newsletter);
    NamePicturesByFormat(newsletter);
    return 0;
}
} // namespace

namespace NewsletterCreation
{
// Only the first refused character is reported. A printable one is shown in quotes; a control
// character is shown by its code, padded to four hex digits and upper-cased, so a tab gives
// "U+0009" and 0x1B gives "U+001B".
QString RefusedCharacterReason(const QString& name)
{
    for (const QChar c : name)
    {
        // The folder separators would put the file elsewhere than the location shown, and a
        // control character is no part of a name a person can see.
        if (c != u'/' && c != u'\\' && c.category() != QChar::Other_Control)
            continue;
        const QString shown = c.isPrint()
                                  ? QStringLiteral("\"%1\"").arg(c)
                                  : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
        return FormatResourceText(LoadAppString(RefusedCharacterText), {shown});
    }
    return {};
}

FetchedTemplate FetchTemplate(CConceptTemplateFile& file)
{
    FetchedTemplate fetched;
    if (file.GetDownloadUrl().startsWith(QLatin1String("file:///")))
    {
        fetched.path = FileUrlToPath(file.GetDownloadUrl());
    }
    else
    {
        // QTemporaryFile replaces the XXXXXX with a unique part, so fetches running at the same
        // time get separate files.
        fetched.download =
            std::make_shared<QTemporaryFile>(GetTempFolder() + QStringLiteral("_ct_tmp_XXXXXX.kvnlt"));
        fetched.failure = FetchFailure(DownloadCatalogueFile(file, 0, MaxTemplateSize, *fetched.download));
        fetched.path = fetched.download->fileName();
    }
    // Localisation is fetched only after a successful download, and only when the template names a
    // source. A failed load clears the map so that a partial one is never applied.
    if (fetched.failure == 0 && !file.GetLocalisationUrl().isEmpty() &&
        !LoadLocalisationData(file.GetLocalisationUrl(), fetched.localisation))
        fetched.localisation.clear();
    return fetched;
}

quint32 LoadTemplate(ndb::CNdbNewsletter& newsletter, const FetchedTemplate& fetched)
{
    // A fetch failure is returned as it is, without trying to read the file.
    const quint32 failure = fetched.failure != 0 ? fetched.failure : ReadTemplate(newsletter, fetched.path);
    // A copy of the answer may still be on its way out of the event queue: the download is of no
    // further use and goes now, not with the last copy.
    if (fetched.download)
        fetched.download->remove();
    return failure;
}

bool ImportPage(CWnd* owner, ndb::CNdbNewsletter& newsletter, const QString& address, QString* closingNote)
{
    // Default styles are ensured first, so that an imported style named like one of them merges
    // into it below instead of being added beside it.
    newsletter.EnsureDefaultStyles();
    WebPageImportResult page;
    const WebPageImportLimits limits;
    // GaveUp returns quietly, while the other failures tell the user why before returning false.
    // An incomplete page is still imported, after an information message.
    switch (ImportWebPage(owner, address, page, limits))
    {
    case WebPageImportOutcome::GaveUp:
        return false;
    case WebPageImportOutcome::Unreadable:
        AfxMessageBox(LoadAppString(CantReadPageText), MB_ICONEXCLAMATION);
        return false;
    case WebPageImportOutcome::NoPage:
        AfxMessageBox(NoPageMessage(address, page.load, limits), MB_ICONEXCLAMATION);
        return false;
    case WebPageImportOutcome::Imported:
        if (page.load.incomplete)
            AfxMessageBox(IncompletePageMessage(address, limits), MB_ICONINFORMATION);
        if (closingNote)
            *closingNote = ImportedPageNote(page, limits);
        break;
    }
    for (auto& resource : page.resources)
        newsletter.Layout().AddResource(std::move(resource));
    for (auto& style : page.styles)
    {
        // The display name becomes the rule name, and it is also the tag under which an existing
        // style is looked up.
        const QString displayName = style->GetString(ndb::StyleDisplayName);
        style->SetField(ndb::StyleRuleName, ndb::CNdbFieldValue(displayName));
        ndb::CNdbStyle* existing = newsletter.FindStyleByTag(displayName);
        if (!existing)
        {
            // A style with no match is added under an empty name.
            newsletter.SetStyle(QString(), std::move(style));
            continue;
        }
        // Kind and display name are read before ReplaceFields, which removes every field of
        // existing, and are written back after it.
        const bool elementStyle = existing->IsElementStyle();
        const QString existingName = existing->GetString(ndb::StyleDisplayName);
        ReplaceFields(*existing, *style);
        existing->SetField(ndb::StyleElementFlag,
                           ndb::CNdbFieldValue(ndb::NdbValueBool, elementStyle ? 1 : 0));
        existing->SetField(ndb::StyleDisplayName, ndb::CNdbFieldValue(existingName));
    }
    // The body is set after the resources and styles it refers to.
    newsletter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(page.body));
    StorePageLook(newsletter.Layout(), page);
    return true;
}

void Localise(ndb::CNdbNewsletter& newsletter, const LocalisationMap& localisation)
{
    // The unknown keys are cleared even when there is no data, so keys left over from an earlier
    // template never remain.
    UnknownLocalisationKeys().clear();
    if (!localisation.empty())
        LocaliseNewsletter(newsletter, localisation);
}

void GiveIdentity(ndb::CNdbNewsletter& newsletter, const QString& projectName, const QString& location)
{
    // A fresh GUID and a cleared template flag make this a new document rather than the template
    // it came from.
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    newsletter.SetField(ndb::NewsletterTemplateFlag, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    newsletter.SetField(ndb::NewsletterName, ndb::CNdbFieldValue(projectName));
    newsletter.SetField(ndb::NewsletterCreated, ndb::CNdbFieldValue(QDateTime::currentDateTime()));
    // location already ends in "/", so a project "Spring" in "/docs/" gets the path
    // "/docs/Spring.kvnl".
    const QString fileName = projectName + QStringLiteral(".kvnl");
    newsletter.SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(location + fileName));
    // When MakeIdentifier gives nothing for the name, the current time is used instead, so the
    // web-view folder never ends in a bare slash.
    QString identifier = MakeIdentifier(projectName);
    if (identifier.isEmpty())
        identifier = TimeIdentifier();
    newsletter.SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(fileName));

    ndb::CNdbSender& sender = newsletter.Sender();
    sender.SetField(SenderWebViewFolder,
                    ndb::CNdbFieldValue(LoadAppString(NewsletterFolderText) + u'/' + identifier));
    // Neither the template's values in these sender fields nor its recipients carry over into the
    // new newsletter.
    for (const int field : SenderUploadFields)
        sender.RemoveField(field);
    newsletter.Users().DeleteAll();
    // Every new newsletter starts with a sender thread count of 5.
    sender.SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 5));
}
} // namespace NewsletterCreation
