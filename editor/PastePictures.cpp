/*
 * Finds the picture addresses of a pasted fragment by running the paste clean-up with a fetch hook
 * that only records them. It then fetches those pictures on several threads from one shared
 * fetcher, behind a wait window. The result is a map from each address to its resource, null where
 * nothing was fetched.
 */
#include "editor/PastePictures.h"

#include "controls/DlgBackgroundWait.h"
#include "mail/VexaMail.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbResource.h"
#include "ndb/OutsidePictureFetcher.h"
#include "platform/core/AppStrings.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr quint32 FetchingPastedPicturesText = 15044;
} // namespace

namespace PastePictures
{
QStringList ReferencesOf(const QString& html, const QString& baseAddress, const PasteContext& context)
{
    CX2Validator document;
    // A fragment that fails to parse yields no addresses.
    if (!document.ParseHtml(html))
        return {};
    QStringList references;
    // The copy drops the document lock and replaces the fetch with one that records the address
    // and returns no resource, so the run takes no lock and stores no picture.
    PasteContext dryRun = context;
    dryRun.lockDocument = {};
    dryRun.fetchImage = [&references](const QString& reference, const QString&)
    {
        references << reference;
        return std::unique_ptr<ndb::CNdbResource>();
    };
    CleanPastedHtml(baseAddress, document, dryRun);
    return references;
}

Fetched FetchAll(const QStringList& references, const QString& baseAddress, BackgroundProgress& progress)
{
    ndb::COutsidePictureFetcher fetcher(CVexaMail::MaxDownloadBytes, CVexaMail::DownloadTimeBudgetMs,
                                        [&progress] { return progress.IsAborted(); });
    const qsizetype count = references.size();
    progress.SetRange(count);
    std::vector<std::shared_ptr<const ndb::CNdbResource>> pictures(static_cast<size_t>(count));
    // next hands out each index once across all threads. done counts finished fetches for the
    // progress, in the order they finish.
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    const auto fetchInTurn = [&]
    {
        // Each thread writes only its own slot of the preallocated vector. After an abort the
        // loops stop, and the slots not yet fetched stay null.
        for (qsizetype i = next++; i < count && !progress.IsAborted(); i = next++)
        {
            pictures[size_t(i)] = ndb::FetchImageResource(references[i], baseAddress, fetcher);
            progress.SetPosition(++done);
        }
    };
    std::vector<std::thread> others;
    // The calling thread counts as one of the FetchesAtATime workers: 10 references start 3 more
    // threads, while one reference or none starts no extra thread.
    for (qsizetype i = 1; i < std::min<qsizetype>(FetchesAtATime, count); ++i)
        others.emplace_back(fetchInTurn);
    fetchInTurn();
    for (std::thread& other : others)
        other.join();
    Fetched fetched;
    // The map's emplace keeps the first entry when an address repeats.
    for (qsizetype i = 0; i < count; ++i)
        fetched.emplace(references[i], std::move(pictures[size_t(i)]));
    return fetched;
}

std::shared_ptr<const Fetched> FetchUnderWaitWindow(CWnd* parent, const QStringList& references,
                                                    const QString& baseAddress)
{
    CDlgBackgroundWait wait(parent, CDlgBackgroundWait::PleaseWaitCaption(),
                            LoadAppString(FetchingPastedPicturesText));
    // Run's result is empty when the person aborted, and that becomes null.
    return wait
        .Run<std::shared_ptr<const Fetched>>(
            [references, baseAddress](BackgroundProgress& progress)
            { return std::make_shared<const Fetched>(FetchAll(references, baseAddress, progress)); })
        .value_or(nullptr);
}
} // namespace PastePictures
