/*
 * Builds the texts the import shows a person: why a page gave nothing to import, that its load ran
 * out of time, and the note that closes a finished import. Each text is loaded from the
 * application's strings by its id and filled in with the address, a status, a number of seconds or
 * a count. For a failed load, a nonzero HTTP status is chosen before a timeout, a timeout before
 * the engine's reason, and the plain note that there was no web page comes last.
 */
#include "webimport/PageLoadMessages.h"

#include "platform/core/AppStrings.h"
#include "webimport/PageStyleRules.h"
#include "webimport/WebPageImport.h"

#include <algorithm>

namespace
{
constexpr quint32 PageErrorStatusText = 40317;
constexpr quint32 PageFailedText = 40318;
constexpr quint32 PageSilentText = 40319;
constexpr quint32 NoWebPageText = 40320;
constexpr quint32 PageIncompleteText = 40321;
constexpr quint32 PageNotFoundText = 40322;
constexpr quint32 PageForbiddenText = 40323;
constexpr quint32 ServerFaultText = 40324;
constexpr quint32 BrowserReportedText = 40334;
constexpr quint32 AppearanceAdjustedText = 11607;
constexpr quint32 UntakenPicturesText = 40350;
constexpr quint32 PictureBoundMetText = 40355;
constexpr quint32 MorePicturesText = 40356;
constexpr quint32 PageSheetCutText = 40358;
// A message box taller than the screen helps no one: the rest are counted.
constexpr int ListedPictures = 20;

// Rounds up, so a partial second still counts as one: 1500 ms gives (1500 + 999) / 1000 = 2, and 1
// ms gives 1.
int Seconds(int milliseconds)
{
    return (milliseconds + 999) / 1000;
}

// The reason for an error status a person knows the meaning of; empty for any other.
QString HttpStatusReason(int status)
{
    // Only these statuses get a reason. Any other, such as 400 or 429, gives an empty reason, and
    // NoPageMessage then writes the generic text with the bare status number.
    if (status == 404 || status == 410)
        return LoadAppString(PageNotFoundText).arg(status);
    if (status == 401 || status == 403)
        return LoadAppString(PageForbiddenText).arg(status);
    if (status >= 500)
        return LoadAppString(ServerFaultText).arg(status);
    return {};
}

// The words for each kind of failure the engine reports.
struct KindText
{
    PageLoadFailureKind kind;
    quint32 text;
};
constexpr KindText EngineReasonTexts[] = {
    {PageLoadFailureKind::Refused, 40325},        {PageLoadFailureKind::NameNotFound, 40326},
    {PageLoadFailureKind::NoAnswer, 40327},       {PageLoadFailureKind::ConnectionLost, 40328},
    {PageLoadFailureKind::Unreachable, 40329},    {PageLoadFailureKind::Offline, 40330},
    {PageLoadFailureKind::Certificate, 40331},    {PageLoadFailureKind::TooManyRedirects, 40332},
    {PageLoadFailureKind::InvalidAddress, 40333}, {PageLoadFailureKind::UnsafeRedirect, 40335},
};

// Indexed by the value of UntakenPicture::Reason, so its order must follow that enum: NotFound,
// NotAPicture, OverBound, Placeholder.
constexpr quint32 UntakenReasonTexts[] = {40351, 40352, 40353, 40354};

// The reason the engine gave, in words; its own text only for a failure of no known kind.
QString EngineReason(const CPageMarkupLoader::Failure& failure)
{
    // The first entry of the failure's kind gives the words. A kind not in the table falls through
    // to the engine's own text, or to nothing when that text is empty.
    for (const KindText& entry : EngineReasonTexts)
        if (entry.kind == failure.kind)
            return LoadAppString(entry.text);
    if (failure.reason.isEmpty())
        return {};
    return LoadAppString(BrowserReportedText).arg(failure.reason);
}
} // namespace

QString NoPageMessage(const QString& url, const PageLoadNotes& notes, const WebPageImportLimits& limits)
{
    const CPageMarkupLoader::Failure& failure = notes.failure;
    // A status of zero means the server gave none, so the load failed before any answer came.
    if (failure.httpStatus != 0)
    {
        const QString reason = HttpStatusReason(failure.httpStatus);
        if (reason.isEmpty())
            return LoadAppString(PageErrorStatusText).arg(url).arg(failure.httpStatus);
        return LoadAppString(PageFailedText).arg(url, reason);
    }
    if (failure.timedOut)
        return LoadAppString(PageSilentText).arg(url).arg(Seconds(limits.loadMilliseconds));
    const QString reason = EngineReason(failure);
    if (!reason.isEmpty())
        return LoadAppString(PageFailedText).arg(url, reason);
    return LoadAppString(NoWebPageText).arg(url);
}

QString IncompletePageMessage(const QString& url, const WebPageImportLimits& limits)
{
    return LoadAppString(PageIncompleteText).arg(url).arg(Seconds(limits.loadMilliseconds));
}

QString ImportedPageNote(const WebPageImportResult& result, const WebPageImportLimits& limits)
{
    QString note = LoadAppString(AppearanceAdjustedText);
    // Integer division gives the bound in whole units of 1024 characters, rounded down.
    if (result.pageSheetCut)
        note += QStringLiteral("\n\n") +
                LoadAppString(PageSheetCutText).arg(CPageStyleRules::MaxKeptSheetLength / 1024);
    if (result.untakenPictures.empty())
        return note;
    note += QStringLiteral("\n\n") + LoadAppString(UntakenPicturesText);
    const int count = int(result.untakenPictures.size());
    // At most ListedPictures lines are written: with 25 untaken pictures, 20 are listed and the
    // last line counts the other 5.
    for (int i = 0; i < std::min(count, ListedPictures); ++i)
    {
        const UntakenPicture& picture = result.untakenPictures[size_t(i)];
        note += QStringLiteral("\n") +
                LoadAppString(UntakenReasonTexts[int(picture.reason)]).arg(picture.address);
    }
    if (count > ListedPictures)
        note += QStringLiteral("\n") + LoadAppString(MorePicturesText).arg(count - ListedPictures);
    // Reached only when some picture was left untaken; the bound's note comes after the list of
    // pictures.
    if (result.pictureBoundMet)
        note += QStringLiteral("\n\n") + LoadAppString(PictureBoundMetText).arg(limits.maxImages);
    return note;
}
