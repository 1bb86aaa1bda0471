#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class BackgroundProgress;
class CWnd;
struct PasteContext;
namespace ndb
{
class CNdbResource;
} // namespace ndb

// The pictures a pasted fragment names, fetched beside the window before the fragment goes in:
// a few at a time through the one fetcher of outside pictures, under one deadline and one byte
// budget for the whole paste (those of a send's pictures), with their progress in a wait window
// whose Abort ends the paste at once. A slow or silent server never holds the editor.
namespace PastePictures
{
// By the address as the fragment names it; null for one that gave no picture.
using Fetched = std::map<QString, std::shared_ptr<const ndb::CNdbResource>>;

// How many pictures are fetched side by side.
constexpr int FetchesAtATime = 4;

// The addresses the clean-up takes pictures from, in the fragment's order, each once: a dry run
// of the clean-up that fetches nothing and adds nothing to the newsletter.
QStringList ReferencesOf(const QString& html, const QString& baseAddress, const PasteContext& context);

// Fetches them on the calling thread and a few more; stops at once when the progress is aborted.
Fetched FetchAll(const QStringList& references, const QString& baseAddress, BackgroundProgress& progress);

// FetchAll under a wait window over the parent; none when the person aborted.
std::shared_ptr<const Fetched> FetchUnderWaitWindow(CWnd* parent, const QStringList& references,
                                                    const QString& baseAddress);
} // namespace PastePictures
