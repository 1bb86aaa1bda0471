#pragma once

#include <QString>

#include <vector>

class CX2Element;
class ImportDownloader;
struct WebPageImportLimits;
struct WebPageImportResult;

// A picture of the page that the import could not take, and why. It keeps its whole web address
// in the newsletter, so the mail still shows it from there.
struct UntakenPicture
{
    enum class Reason
    {
        NotFound,    // no answer with it, or an error status
        NotAPicture, // the answer was no GIF, JPEG, PNG or other picture
        OverBound,   // the page shows more pictures than one import takes
        Placeholder, // a template's field ("{{logo}}"), filled by whatever sent the page
    };
    QString address;
    Reason reason;
};

// A template's field in place of an address ("{{logo}}", "*|IMAGE|*", "%%img%%", "${src}"): whatever
// sent the page fills it, no server has a file there.
bool IsTemplateField(const QString& address);

// Takes the pictures the page's body shows, and those that the result's sheet for the
// newsletter's head names, into the result as the newsletter's files, each address fetched once,
// and ties the elements that show them to their files. The page's references resolve against its
// address, as the browser resolved them. Each picture then names its file, or where it could not
// be taken its whole web address.
void ImportPagePictures(CX2Element& body, const QString& pageAddress, const WebPageImportLimits& limits,
                        ImportDownloader& downloader, WebPageImportResult& result);
