#pragma once

#include "services/TemplateLocalisation.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>

class CConceptTemplateFile;
class CWnd;

namespace ndb
{
class CNdbNewsletter;
}

// What the Create Newsletter dialog chose: a template of the catalogue or a web page, and the
// name and folder of the new file.
struct NewsletterStart
{
    bool webPageMode{false};
    CConceptTemplateFile* selectedTemplate{nullptr}; // owned by the catalogue
    QString webAddress;
    QString projectName;
    QString location; // ends in "/"
    // The newsletter the web page was imported into while the dialog was still open; null when
    // the chooser left the import to the creation.
    std::shared_ptr<ndb::CNdbNewsletter> imported;
};

// The steps that fill a new newsletter from its start. Each answers 0 or the string id of the
// message that tells the user why it failed.
namespace NewsletterCreation
{
// The folder the last newsletter was created in, where the next one is proposed.
inline const QString FolderSetting = QStringLiteral("SavePath_Create");
// The message that a newsletter file could not be created; the path follows it.
constexpr quint32 CantCreateText = 12915;
// Why a newsletter cannot be named so: the first character of the name that a file name here
// cannot hold, worded; empty when every character can stand in a file name.
QString RefusedCharacterReason(const QString& name);
// Downloads are bounded: a template is a few megabytes at most.
constexpr qint64 MaxTemplateSize = qint64(64) * 1024 * 1024;

// What a template needs from the network, fetched on any thread: a store template confirmed by
// the store, downloaded to a temporary file of its own (removed with the last copy of this),
// checked against the size and digest the store states; and its localisation data.
struct FetchedTemplate
{
    quint32 failure{0};
    QString path; // the local template, or the download
    std::shared_ptr<QTemporaryFile> download;
    LocalisationMap localisation;
};
FetchedTemplate FetchTemplate(CConceptTemplateFile& file);
// Loads the fetched template into the newsletter; 0 or why it failed.
quint32 LoadTemplate(ndb::CNdbNewsletter& newsletter, const FetchedTemplate& fetched);
// Brings in the page's body, pictures and styles; styles of the same rule name take the
// imported values but keep their kind and display name. Says why when the page gave nothing;
// the note that closes an import (the look adjusted, the pictures not taken) goes to closingNote.
// False when the page gave nothing or the person gave up while it loaded or its files were
// downloaded.
bool ImportPage(CWnd* owner, ndb::CNdbNewsletter& newsletter, const QString& address,
                QString* closingNote = nullptr);
// Localises with the template's data, when it has any; the unknown keys are collected afresh.
void Localise(ndb::CNdbNewsletter& newsletter, const LocalisationMap& localisation);
// Identity, file name, path and web-view folder of a new newsletter; recipients and upload
// settings of the template are dropped.
void GiveIdentity(ndb::CNdbNewsletter& newsletter, const QString& projectName, const QString& location);
} // namespace NewsletterCreation
