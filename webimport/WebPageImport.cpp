#include "webimport/WebPageImport.h"

#include "webimport/ImportElements.h"
#include "webimport/PageBodyLook.h"
#include "webimport/PagePictures.h"
#include "webimport/PageStyleRules.h"
#include "webimport/ResponsivePictures.h"

#include "controls/DlgBackgroundWait.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbFieldValue.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/PageMarkupLoader.h"
#include "x2/ActiveContentFilter.h"
#include "x2/ConditionalComment.h"
#include "x2/CssWriter.h"
#include "x2/X2TransformIdentity.h"
#include "x2/X2Validator.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>

namespace
{
constexpr quint32 ImportingPageText = 40312;
constexpr quint32 LoadingPageText = 40313;

bool IsElement(const CX2Element* node)
{
    return node->GetKind() == CX2Element::Element;
}

// The rules that swap a picture's other sources in go to the head with the page's; a picture
// whose rules find no room there keeps only the one the newsletter shows, and none of its other
// sources is fetched.
void KeepSwappedPictures(const std::vector<SwappedPicture>& swapped, WebPageImportResult& result)
{
    for (const SwappedPicture& picture : swapped)
    {
        if (!result.pageSheetCut &&
            result.pageSheet.size() + picture.rules.size() <= CPageStyleRules::MaxKeptSheetLength)
        {
            result.pageSheet += picture.rules;
            continue;
        }
        result.pageSheetCut = true;
        for (CX2Element* added : picture.added)
            added->SetKind(CX2Element::Empty);
    }
}
} // namespace

bool ConvertWebPage(const QString& html, const QString& pageAddress, WebPageImportResult& result,
                    const WebPageImportLimits& limits, const std::function<bool()>& stopped)
{
    try
    {
        if (html.size() > limits.maxMarkupLength)
            return false;
        QString text = html;
        text.replace(QChar(0x2018), u'\'').replace(QChar(0x2019), u'\'');
        text.replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
        CX2Validator document;
        // A page read only in part would make a newsletter that ends where the reading stopped.
        if (!document.ParseHtml(text))
            return false;

        const QString base = DocumentBaseAddress(document.GetRoot(), pageAddress);
        ImportDownloader downloader(limits.maxDownloadBytes, limits.maxDownloadMilliseconds, pageAddress,
                                    stopped);
        CPageStyleRules styleRules;
        styleRules.ReadStyleSheets(document, base,
                                   [&](const QString& reference, QString& sheet)
                                   {
                                       ImportRequest request;
                                       if (!ResolveImportUrl(reference, base, request) ||
                                           !downloader.GetText(request, sheet))
                                           return false;
                                       sheet = ResolvePictureUrlsOfSheet(sheet, request.Url());
                                       return true;
                                   });
        CX2Element* body = document.GetRoot().FindElementByName(QStringLiteral("body"));
        // While the elements are still the ones the page's sheets name.
        styleRules.ApplyTo(document.GetRoot(), stopped);
        const OldBodyAttributes oldBodyAttributes = body ? ReadOldBodyAttributes(*body) : OldBodyAttributes();
        std::vector<SwappedPicture> swappedPictures;
        if (body && IsElement(body))
        {
            // While the sets and sources a picture may come from are still there.
            swappedPictures = GiveSourcesToResponsivePictures(*body);
            styleRules.MarkRenamedElements(*body, ImportedElementName);
            KeepLookOfUnknownElements(*body);
            // First, as a browser would read the page: an element that a browser ends at once
            // (an embed) must not take the rest of the page along when the unknown ones go.
            RemoveActiveContent(*body);
        }
        NormalizeImportElements(document.GetRoot());
        styleRules.AddNamedStyles(result.styles);
        if (!body || !IsElement(body))
            return false;
        // Again for what the page's sheets put into style attributes, and before the pictures
        // are collected: an address that the filter refuses is not fetched.
        RemoveActiveContent(*body);
        const CX2Element* html = document.GetRoot().FindElementByName(QStringLiteral("html"));
        CX2Element* bodyPicture = AddBodyPictureStandIn(html, *body);
        // Before the pictures: the pictures its rules name come in with the body's.
        result.pageSheet = styleRules.KeptSheet(result.pageSheetCut);
        KeepSwappedPictures(swappedPictures, result);
        ImportPagePictures(*body, base, limits, downloader, result);
        // After the pictures: a font is none, and stays where the page took it from.
        result.pageSheet += styleRules.KeptFontFaces(
            CPageStyleRules::MaxKeptSheetLength - result.pageSheet.size(), result.pageSheetCut);
        MakeLinksAbsolute(*body, base);
        result.bodyLook = TakeBodyLook(html, *body, bodyPicture, oldBodyAttributes, result.pageSheet);
        // The body's colour of a link being clicked has no field of the page's style.
        if (const QColor active(result.bodyLook.activeLinkColor); active.isValid())
        {
            CX2StyleSheet rule(QStringLiteral("a:active"));
            rule.SetPropertyByName(QStringLiteral("color"), active.name());
            result.pageSheet += WriteCssRule(rule) + u'\n';
        }

        const CX2TransformIdentity identity;
        for (int i = 0; i < body->GetChildCount(); ++i)
            body->GetChild(i)->Write(result.body, identity);
        return true;
    }
    catch (const std::exception&)
    {
        return true;
    }
}

namespace
{
// The browser does not tell the status of a page whose load the time-out ended: the server is
// asked again, so that an error page it was still sending is not taken for the page. Nothing when
// the person gave up.
std::optional<int> AnswerStatusOfUnendedPage(CWnd* owner, const QString& pageAddress,
                                             const WebPageImportLimits& limits)
{
    CDlgBackgroundWait wait(owner, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(LoadingPageText));
    return wait.Run<int>(
        [pageAddress, limits](BackgroundProgress& progress)
        {
            return PageAnswerStatus(pageAddress, limits.loadMilliseconds,
                                    [&progress] { return progress.IsAborted(); });
        });
}
} // namespace

void StorePageLook(ndb::CNdbLayout& layout, const WebPageImportResult& page)
{
    layout.SetField(ndb::LayoutPageTextLook, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    if (!page.pageSheet.isEmpty())
        layout.SetField(ndb::LayoutPageSheet, ndb::CNdbFieldValue(page.pageSheet));
    ndb::CNdbStyle& pageStyle = layout.PageStyle();
    if (!page.bodyLook.pictureId.isEmpty())
        pageStyle.SetField(ndb::StyleBackgroundImage, ndb::CNdbFieldValue(page.bodyLook.pictureId));
    if (!page.bodyLook.css.isEmpty())
        pageStyle.SetField(ndb::StyleFreeCss, ndb::CNdbFieldValue(page.bodyLook.css));
    if (!page.bodyLook.language.isEmpty())
        layout.SetField(ndb::LayoutPageLanguage, ndb::CNdbFieldValue(page.bodyLook.language));
    if (!page.bodyLook.colorScheme.isEmpty())
        layout.SetField(ndb::LayoutPageColorScheme, ndb::CNdbFieldValue(page.bodyLook.colorScheme));
    if (!page.bodyLook.classes.isEmpty())
        layout.SetField(ndb::LayoutPageClasses, ndb::CNdbFieldValue(page.bodyLook.classes));
    const std::pair<const QString&, ndb::STYLEFIELDS> links[] = {
        {page.bodyLook.linkColor, ndb::StyleLinkColor},
        {page.bodyLook.visitedLinkColor, ndb::StyleVisitedLinkColor}};
    for (const auto& [text, field] : links)
    {
        if (const QColor colour(text); colour.isValid())
            pageStyle.SetField(
                field, ndb::CNdbFieldValue(ndb::CNdbColor(quint8(colour.red()), quint8(colour.green()),
                                                          quint8(colour.blue()))));
    }
}

std::optional<bool> LoadWebPageMarkup(CWnd* owner, const QString& url, QString& markup,
                                      const WebPageImportLimits& limits, PageLoadNotes* notes)
{
    // The page is read after the wait window has gone, so the loader outlives it, and with it
    // every call of its done.
    CPageMarkupLoader loader;
    std::optional<QString> loaded;
    CDlgBackgroundWait wait(owner, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(LoadingPageText));
    const bool waited = wait.Await(
        [&](const std::function<void()>& finish)
        {
            const bool started = loader.Start(url, limits.loadMilliseconds, limits.maxMarkupLength,
                                              [&loaded, finish](std::optional<QString> page)
                                              {
                                                  loaded = std::move(page);
                                                  finish();
                                              });
            if (!started)
                finish();
        });
    if (!waited)
        return std::nullopt;
    if (notes)
        *notes = {loader.GetFailure(), loader.IsIncomplete(), loader.GetPageAddress(),
                  loader.EndedByTimeOut()};
    if (!loaded)
        return false;
    markup = *loaded;
    return true;
}

WebPageImportOutcome ImportWebPage(CWnd* owner, const QString& url, WebPageImportResult& result,
                                   const WebPageImportLimits& limits)
{
    QString markup;
    PageLoadNotes notes;
    const std::optional<bool> loaded = LoadWebPageMarkup(owner, url, markup, limits, &notes);
    result.load = notes;
    if (!loaded)
        return WebPageImportOutcome::GaveUp;
    if (!*loaded)
        return WebPageImportOutcome::NoPage;
    if (notes.endedByTimeOut)
    {
        const std::optional<int> status = AnswerStatusOfUnendedPage(owner, notes.pageAddress, limits);
        if (!status)
            return WebPageImportOutcome::GaveUp;
        if (*status >= 400)
        {
            result.load.incomplete = false;
            result.load.failure.kind = PageLoadFailureKind::HttpStatus;
            result.load.failure.httpStatus = *status;
            return WebPageImportOutcome::NoPage;
        }
    }
    // The worker fills its result even after the person gave up, so it owns it.
    const auto imported = std::make_shared<WebPageImportResult>();
    CDlgBackgroundWait wait(owner, CDlgBackgroundWait::PleaseWaitCaption(), LoadAppString(ImportingPageText));
    const std::optional<bool> converted = wait.Run<bool>(
        [markup, pageAddress = notes.pageAddress, imported, limits](BackgroundProgress& progress)
        {
            return ConvertWebPage(markup, pageAddress, *imported, limits,
                                  [&progress] { return progress.IsAborted(); });
        });
    if (!converted)
        return WebPageImportOutcome::GaveUp;
    if (!*converted)
        return WebPageImportOutcome::Unreadable;
    result = std::move(*imported);
    result.load = notes;
    return WebPageImportOutcome::Imported;
}
