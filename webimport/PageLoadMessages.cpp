#include "webimport/PageLoadMessages.h"

#include "platform/core/AppStrings.h"
#include "webimport/WebPageImport.h"

namespace
{
constexpr quint32 PageErrorStatusText = 40317;
constexpr quint32 PageFailedText = 40318;
constexpr quint32 PageSilentText = 40319;
constexpr quint32 NoWebPageText = 40320;
constexpr quint32 PageIncompleteText = 40321;

int Seconds(int milliseconds)
{
    return (milliseconds + 999) / 1000;
}
} // namespace

QString NoPageMessage(const QString& url, const PageLoadNotes& notes, const WebPageImportLimits& limits)
{
    const CPageMarkupLoader::Failure& failure = notes.failure;
    if (failure.httpStatus != 0)
        return LoadAppString(PageErrorStatusText).arg(url).arg(failure.httpStatus);
    if (failure.timedOut)
        return LoadAppString(PageSilentText).arg(url).arg(Seconds(limits.loadMilliseconds));
    if (!failure.reason.isEmpty())
        return LoadAppString(PageFailedText).arg(url, failure.reason);
    return LoadAppString(NoWebPageText).arg(url);
}

QString IncompletePageMessage(const QString& url, const WebPageImportLimits& limits)
{
    return LoadAppString(PageIncompleteText).arg(url).arg(Seconds(limits.loadMilliseconds));
}
