#pragma once

#include "ndb/NdbResource.h"

#include <QString>

#include <memory>
#include <optional>

namespace ndb
{
class COutsidePictureFetcher;

// Reads one file into a new embedded-file record: payload, identifier, "img/" path for bytes
// that ReadPictureFormat reads (named by their format, with the picture's width and height and its
// type) and "files/" path for any other (type by extension, a picture's type only for a picture),
// file name, byte count and the path as given. None when the file is not a regular file, is empty
// or larger than a download may be, or cannot be read whole.
std::unique_ptr<ndb::CNdbResource> LoadImageResource(const QString& path);

// Loads the image a pasted fragment refers to into a new embedded-file record: payload,
// identifier, "img/" path, file name, MIME type, byte count and the reference as given. A
// reference without a scheme is joined to the base address first. A web address goes through the
// one fetcher of outside pictures (COutsidePictureFetcher: http and https, never the program's own
// server); a "file:" address is read only for a fragment of this machine: without a base address
// (a word processor's) a file of this account in the temporary folder, where such a program
// leaves the pictures it copied; with a base that is a "file:" address itself, a file below its
// folder; a fragment copied from the web reads nothing from disk.
// None when the file name has no .gif, .jpg, .jpeg or .png ending, when the picture cannot be
// downloaded (status other than 200, the HTTP client's time-out or size limit, a certificate
// that is not trusted), or when the bytes are not a GIF, JPEG or PNG picture. Blocks the
// calling thread, with the wait cursor up when the program has a GUI.
std::unique_ptr<ndb::CNdbResource> FetchImageResource(const QString& reference, const QString& baseAddress);
// The same through the fetcher given, whose deadline, byte budget and stop the caller shares
// among the pictures of one paste; may run on any thread, beside other calls on that fetcher.
std::unique_ptr<ndb::CNdbResource> FetchImageResource(const QString& reference, const QString& baseAddress,
                                                      COutsidePictureFetcher& fetcher);

// A raster picture's format as its bytes tell it.
struct PictureFormat
{
    QString mimeType;
    // Without the dot: "png", "gif", "jpg", "webp", "bmp", "ico".
    QString extension;
};
// The one reader of picture bytes, for the web-page import and the send alike: the format of
// PNG, GIF, JPEG, WebP, BMP or ICO bytes that decode into a picture; none for anything else (an
// HTML page, JSON, an SVG drawing), whatever the server or the file name called it.
std::optional<PictureFormat> ReadPictureFormat(const QByteArray& bytes);
// Whether ReadPictureFormat reads pictures of the MIME type ("image/webp"): what a page offers in
// another type ("image/avif") could not be stored.
bool IsReadPictureType(const QString& mimeType);
// The MIME type of ReadPictureFormat; empty for bytes that are no picture.
QString PictureMimeType(const QByteArray& bytes);

// A stored file's name cut to what a file system holds (a web page may name a picture in
// hundreds of characters; a file system takes 255 bytes, and the upload's temporary name and the
// number that keeps two paths apart need room beside it), its ending kept, no character cut in
// half; a path with each of its parts cut alike.
QString BoundedFileName(const QString& name);
QString BoundedFilePath(const QString& path);

// A picture's file name as it is stored and published: its extension is the format's, in place of
// the one it had or added to a name without one, and no part of the name before it is one that a
// web server runs or reads as its settings ("shell.php.png" becomes "shell_php.png", ".htaccess"
// becomes "htaccess.png"), and no ";" or ":" at which a server would cut it ("x.asp;.png" becomes
// "x.asp_.png"), so that the file is served as the picture it is; cut as BoundedFileName cuts.
QString PictureFileName(const QString& name, const PictureFormat& format);
// Whether a web server would run a file of that name, or read it as its settings: its extension
// is one of a server's (".php", ".aspx", ".html", ".htaccess", ".svg"...) or it has none.
bool IsServerFileName(const QString& name);
// The same for the last part of a stored path ("img/shell.php" -> "img/shell.png"), its other
// parts cut as BoundedFilePath cuts.
QString PicturePath(const QString& path, const PictureFormat& format);
} // namespace ndb
