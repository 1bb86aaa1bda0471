#pragma once

#include "gre/GreProject.h"
#include "ndb/NdbFieldBase.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbRecipientWord.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSender.h"
#include "ndb/NdbStyle.h"
#include "ndb/NdbUserList.h"

#include <QDateTime>

#include <map>
#include <memory>

class CPSStream;

namespace ndb
{
enum NEWSLETTERFIELDS
{
    NewsletterId = 100, // GUID text; the envelope sender of every message carries it
    NewsletterFileName = 110,
    NewsletterPath = 120,
    NewsletterName = 140,       // also the subject of the e-mail
    NewsletterImportance = 160, // int code: 0 normal, 1 high, 2 low
    NewsletterCreated = 190,
    NewsletterTime200 = 200,
    NewsletterTemplateFlag = 500,
    NewsletterFlag510 = 510,
    NewsletterHandledBounces = 530, // text: the handled bounce messages' ids, one a line
    // While a send's log is not in the file: the file name of its journal and the send's start.
    NewsletterSendJournal = 540,
    NewsletterSendStarted = 550,
    NewsletterLastClassStyle = 999, // class styles are named "c" and this number plus 1
};

// The document of the program: one newsletter with its page, styles, palette, recipients, send
// log, sender profile and image project. Every id the table does not name takes a text.
class CNdbNewsletter : public CNdbFieldBase<NEWSLETTERFIELDS>
{
    KV_PERSISTENT_CLASS()
    using StyleMap = std::map<QString, std::unique_ptr<CNdbStyle>>;
    // The extras that follow the newsletter in a template file; the shell's template processing
    // gives them their meaning.
    using ObjectMap = std::map<QString, std::unique_ptr<CPSBase>>;
    using TextMap = std::map<QString, QString>;

    static inline const QString FileTypeTag = QStringLiteral("KVN");
    static inline const QString TemplateTypeTag = QStringLiteral("KVNLT");
    static constexpr int FileMajorVersion = 2007;
    static constexpr int FileMinorVersion = 2;

    // The name goes into field 140 when it is not empty. No style exists yet.
    explicit CNdbNewsletter(const QString& name = {});
    CNdbNewsletter(const CNdbNewsletter&) = delete;
    CNdbNewsletter& operator=(const CNdbNewsletter&) = delete;

    // Fields, image project, palette, layout, styles, recipients, send log, and from format
    // 2007.1 on the sender profile. Reading the styles brings back missing default styles.
    void Serialize(CPSArchive& archive) override;
    bool IsValidFieldValue(int id, const CNdbFieldValue& value) const override;
    // The file path, field 120.
    QString GetPath() const override;

    // A newsletter file of format 2007.2 or older, whatever its type tag. A file that cannot be
    // read leaves this newsletter as it was.
    bool Load(const QString& path);
    // The same from a stream positioned at the archive's magic.
    bool LoadFromStream(CPSStream& stream);
    // Replaces the file only when the whole newsletter was written; the old file survives any
    // failure. Saved to its own path, the newsletter first takes in its send journal, which
    // then goes.
    bool Save(const QString& path, const QString& creator, int creatorMajor, int creatorMinor);
    // Marks the newsletter file at the path, as it is on disk, with the send that started then
    // (its journal's start), so that the file tells of the send also when its journal is lost; a
    // save of the newsletter with the send's log drops the mark. The file keeps its header's
    // creator. A path without a file has nothing to mark. False when the file could not be read
    // or rewritten. Reads and writes the whole file: not for the window's thread.
    // A send of a new issue (StartNewIssue) makes the file that issue too: its identifier, and no
    // send log of the issue before.
    static bool MarkSendStarted(const QString& path, const QDateTime& started = QDateTime::currentDateTime(),
                                const QString& issueId = {});
    // A mark at most this long after its journal's start names that journal's send.
    static constexpr qint64 MarkDelayMs = 60000;
    // The send whose mark this newsletter holds: its log is missing from the file, and so is the
    // journal that held it (missing, empty, cut, foreign or unreadable), or the newsletter would
    // have taken it in and dropped the mark when it was loaded. Empty when there is none.
    QString UnfinishedSendJournal() const { return GetString(NewsletterSendJournal); }
    QDateTime UnfinishedSendStart() const;
    // The recipients that the send of the mark could have mailed (neither blocked nor already
    // answered for) become unknown, so that nobody of them is mailed again unasked; the mark goes.
    // Where the issue's record holds that send, those it never handed a message stay as they are.
    // The number of them. A reading of the record stopped (see CNdbSendRecord) knows no such
    // send: all of them become unknown.
    int TakeUnfinishedSendAsUnknown(const std::atomic<bool>* stop = nullptr);
    // A new issue of the newsletter: an identifier of its own, no send log and no returned mail
    // handled, so that its Send mails everyone.
    void StartNewIssue();

    using RecipientWord = ndb::RecipientWord;
    // The one way a word about recipients reaches the send log and the record of the issue's
    // sends (CNdbSendRecord): the log takes it at once; the record takes the person's and the
    // returned mail's states it keeps (cleared, pending, failed for good) with the next save of
    // the newsletter, or when a send from it begins, so that a word thrown away with the document
    // never mails anyone. The caller holds the document's lock for writing.
    void TellRecipients(const std::vector<RecipientWord>& words);
    // The states told and not yet in the record, in the order told.
    const QList<QPair<QString, int>>& UnrecordedStates() const { return m_unrecorded; }
    // Writes them into the record: 0 then, else the system's error number, and they wait for the
    // next save. Save does it once the file is written.
    int RecordStates();
    // A copy that goes on with the send keeps what the original has not recorded yet.
    void KeepUnrecordedOf(const CNdbNewsletter& original) { m_unrecorded = original.m_unrecorded; }
    // What the last save's RecordStates returned.
    int RecordFailure() const { return m_recordFailure; }
    // Takes the journal beside the newsletter file at the path into the log: the lines of this
    // issue and of its recipients' addresses. The number of statuses set.
    int TakeInJournal(const QString& path, CNdbSendJournal::Reading* reading = nullptr);
    // A template file: tag "KVNLT", format 2007.2 or older, field 500 true. Its extras are added
    // to objects and texts; keys already there keep their entries.
    bool LoadTemplate(const QString& path, ObjectMap& objects, TextMap& texts);
    bool SaveTemplate(const QString& path, const ObjectMap& objects, const TextMap& texts,
                      const QString& creator);

    bool IsTemplate() const { return GetBool(NewsletterTemplateFlag, false); }

    // Adds each of the seven default styles that is missing; present ones keep their changes.
    void EnsureDefaultStyles();
    CNdbStyle* FindStyleByKey(const QString& key) const;
    // The first style in key order whose rule name (field 110) equals text exactly.
    CNdbStyle* FindStyleByTag(const QString& text) const;
    // Replaces a style stored under the key; an empty key stands for a new GUID key.
    void SetStyle(const QString& key, std::unique_ptr<CNdbStyle> style);
    // False when the style is not one of this newsletter's.
    bool RemoveStyle(const CNdbStyle* style);
    void DeleteAllStyles() { m_styles.clear(); }
    const StyleMap& Styles() const { return m_styles; }

    gre::CGreProject& Project() { return m_project; }
    const gre::CGreProject& Project() const { return m_project; }
    CNdbLayout& Layout() { return m_layout; }
    const CNdbLayout& Layout() const { return m_layout; }
    CNdbPalette& Palette() { return m_palette; }
    const CNdbPalette& Palette() const { return m_palette; }
    CNdbUserList& Users() { return m_users; }
    const CNdbUserList& Users() const { return m_users; }
    CNdbLog& Log() { return m_log; }
    const CNdbLog& Log() const { return m_log; }
    // POP3 message ids of returned mail the bounce check has handled; saved with the newsletter,
    // so returned mail already taken in is not offered again.
    std::map<QString, bool>& HandledBounces() { return m_handledBounces; }
    CNdbSender& Sender() { return m_sender; }
    const CNdbSender& Sender() const { return m_sender; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    bool ReadDocument(CPSStream& stream, bool asTemplate, ObjectMap* objects, TextMap* texts);
    bool WriteDocument(const QString& path, const QString& typeTag, const QString& creator, int creatorMajor,
                       int creatorMinor, const ObjectMap* objects, const TextMap* texts);
    void TakeContentOf(CNdbNewsletter& other);
    void DropSendMark();
    // Whether the journal read holds the send of this newsletter's mark.
    bool HoldsMarkedSend(const CNdbSendJournal::Reading& reading) const;
    // Whether the send that started then is the one of this newsletter's mark.
    bool IsMarkedSend(qint64 started) const;

    gre::CGreProject m_project;
    CNdbLayout m_layout;
    StyleMap m_styles;
    CNdbPalette m_palette;
    CNdbUserList m_users;
    CNdbLog m_log;
    std::map<QString, bool> m_handledBounces;
    CNdbSender m_sender;
    bool m_modified{false};
    QList<QPair<QString, int>> m_unrecorded;
    int m_recordFailure{0};
};
} // namespace ndb
