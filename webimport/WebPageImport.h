#pragma once

#include "platform/ui/PageMarkupLoader.h"
#include "webimport/ImportDownloads.h"
#include "webimport/PageBodyLook.h"
#include "webimport/PagePictures.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CWnd;

namespace ndb
{
class CNdbLayout;
class CNdbResource;
class CNdbStyle;
} // namespace ndb

// The page is outside input: these bound what one import may read and fetch.
struct WebPageImportLimits
{
    // Longer markup is refused whole rather than parsed.
    qsizetype maxMarkupLength{8 * 1024 * 1024};
    // Distinct image addresses fetched; later images keep their web address and are named.
    int maxImages{1000};
    // Bytes of style sheets and images together; once spent, nothing more is downloaded.
    qsizetype maxDownloadBytes{32 * 1024 * 1024};
    // Time for all downloads together: each request has the HTTP client's own time-out, but a
    // page of many slow images must not hold the program for the sum of them.
    int maxDownloadMilliseconds{120000};
    // Time the page has to load in the hidden browser.
    int loadMilliseconds{30000};
};

// How the load of a page ended, besides its markup.
struct PageLoadNotes
{
    // Why the page gave no markup.
    CPageMarkupLoader::Failure failure;
    // The page was still arriving at the time-out: its markup is what had come, maybe not all.
    bool incomplete{false};
    // Where the browser took the markup from, after the server's redirects.
    QString pageAddress;
    // The time-out ended the load, with or without all of the page's markup.
    bool endedByTimeOut{false};
};

// What the import keeps of a page.
struct WebPageImportResult
{
    QString body;
    std::vector<std::unique_ptr<ndb::CNdbResource>> resources;
    std::vector<std::unique_ptr<ndb::CNdbStyle>> styles;
    // In the order the page shows them, each address once.
    std::vector<UntakenPicture> untakenPictures;
    // The page showed more pictures than one import takes.
    bool pictureBoundMet{false};
    // The look of the page's body, for the newsletter's page.
    PageBodyLook bodyLook;
    // The page's rules that hold only in some windows (a phone's), and its web fonts, for the
    // newsletter's head.
    QString pageSheet;
    // The page had more of them than the head takes.
    bool pageSheetCut{false};
    PageLoadNotes load;
};

// Loads the page at the URL in a hidden browser, so that it is resolved as a browser would, and
// gives its markup for ConvertWebPage. The page loads under a wait window over the owner, which keeps
// answering; the window's Abort, Escape or close box give up at once. Nothing when the person
// gave up, else whether the page gave markup in time; the notes tell why not, or that the markup
// may be incomplete.
std::optional<bool> LoadWebPageMarkup(CWnd* owner, const QString& url, QString& markup,
                                      const WebPageImportLimits& limits = {}, PageLoadNotes* notes = nullptr);

// Reduces the page to the editor's element set, downloads its style sheets and images (references
// resolved against the page's base, as a browser resolves them: its <base>, else its address; an
// image given only by candidates or a lazy-loading address from the one the newsletter shows),
// writes its relative links as whole addresses and turns its simple CSS rules into named styles. False, with
// nothing to take, for markup that cannot be read to its end or holds no body. Once stopped answers true, the
// download that runs ends and nothing more is fetched.
bool ConvertWebPage(const QString& html, const QString& pageAddress, WebPageImportResult& result,
                    const WebPageImportLimits& limits = {}, const std::function<bool()>& stopped = {});

// Gives the layout what the import keeps of the page besides its body and pictures: its text
// keeps the look its cells give it, its body's colours, font and picture go to the layout's page
// style, and its phone rules to the head of the view and the mail.
void StorePageLook(ndb::CNdbLayout& layout, const WebPageImportResult& page);

// How a whole import ended.
enum class WebPageImportOutcome
{
    GaveUp,     // the person gave up while the page loaded or converted
    NoPage,     // the page gave no markup in time: nothing to take
    Unreadable, // the markup cannot be read to its end or holds no body
    Imported,
};

// The whole import: the page loads under its wait window over the owner, then ConvertWebPage
// runs on a worker under the window captioned "Please wait", since the page's style sheets and
// pictures come from servers that may be slow or silent; Abort there ends the download that
// runs. The result is filled only when imported, its load notes always.
WebPageImportOutcome ImportWebPage(CWnd* owner, const QString& url, WebPageImportResult& result,
                                   const WebPageImportLimits& limits = {});
