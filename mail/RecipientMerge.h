#pragma once

#include "mail/EncodedHtmlRun.h"
#include "ndb/NdbSender.h"

#include <QString>

#include <map>
#include <vector>

namespace ndb
{
class CNdbUser;
}

// What every recipient's copy of a send job shares: the newsletter's values, its sender
// profile and the HTML body with the merge tokens. Copied when the job starts, so the copies
// are made without touching the document.
struct MergeSource
{
    QString newsletterId;
    QString newsletterFileName;
    QString subject;
    int importance{0};
    QString plainTextBody;
    ndb::CNdbSender sender;
    QString htmlTemplate;
    // Merge field code -> merged; codes mapped to false stay as they are.
    std::map<int, bool> fieldCodes;
    QString unsubscribeAddress;
};

// Makes one recipient's HTML body out of the job's template: fills the merge fields and the
// recipient's web-view and unsubscribe links into their tokens. The template is split into its
// runs of text and its tokens once, when the merge is made; the source must outlive it.
class CRecipientMerge
{
public:
    explicit CRecipientMerge(const MergeSource& source);

    // The body of the recipient. The template is read from left to right and each token is
    // replaced where it stands: a recipient's value is inserted HTML-escaped and is never read
    // again as a token. Inside a link's or picture's address (an href or src value, after its
    // start) the value is percent-encoded as UTF-8 first: the open picture's and the tracked
    // links' "u=" carry the address exactly as it was sent.
    QString Merge(const ndb::CNdbUser& user) const;
    // The body of the recipient as the HTML part carries it in quoted-printable: the runs of the
    // template between tokens were encoded once, only the recipient's values are encoded here.
    // Its bytes decode to those of QuotedPrintable::AppendHtmlBody of Merge, and are the same
    // unless a run's first line is long (it then starts after a soft break).
    void AppendEncodedBody(QByteArray& output, const ndb::CNdbUser& user) const;

    QString WebViewLink(const ndb::CNdbUser& user) const;
    QString UnsubscribeLink(const ndb::CNdbUser& user, const QString& webViewLink) const;

    // "<newsletter id>___<recipient id>@<EHLO domain>", the id returned mail is matched by.
    static QString TrackingId(const QString& newsletterId, const QString& userId, const QString& ehloDomain);
    // The newsletter's page on the site: the file name's letters and digits of any script, each
    // run of other characters one "-", then "-" and the first eight hexadecimal digits of the
    // newsletter's identifier, so that two newsletters (a copy made by Save As, "a b" and "a-b")
    // never share a page; ".asp", ".php" or ".htm" by the site type (exact, case-sensitive). It
    // never starts with a dot. Links carry it percent-encoded as UTF-8.
    static QString WebViewFileName(const QString& newsletterFileName, const QString& newsletterId,
                                   const QString& siteType);
    // The one rule of the summary and the sender: the web view is published only when the
    // newsletter asks for it and its site offers it; otherwise the mail goes out without it.
    static bool PublishesWebView(const ndb::CNdbSender& sender);
    // Likewise links are tracked only when the newsletter asks for it and its site has statistics.
    static bool TracksLinks(const ndb::CNdbSender& sender);
    // The web-view folder of the links: "/" for "\", no leading "/", a final "/"; empty stays empty.
    static QString WebViewFolder(const QString& folder);

private:
    enum class PieceKind
    {
        Text,
        WebViewLink,
        UnsubscribeLink,
        UserEmail,
        Field
    };

    // A run of the template's text or a token. The index is that of a run's encoded form in
    // m_runs, or a merge field's code. A token in an address takes its value percent-encoded.
    struct Piece
    {
        PieceKind kind;
        QStringView text;
        int index;
        bool inAddress;
    };

    // The kind and field code of the token name; false when the name is not one of ours.
    bool TokenNamed(QStringView name, Piece& token) const;
    void AddText(QStringView text);
    // Each piece of the recipient's body in turn: a run of the template, or a token's value.
    template <typename TakeRun, typename TakeValue>
    void ForEachPiece(const ndb::CNdbUser& user, TakeRun takeRun, TakeValue takeValue) const;
    // The merge fields as "&fc_<code>=<value>" pairs.
    QString MergeQuery(const ndb::CNdbUser& user) const;

    const MergeSource& m_source;
    std::vector<Piece> m_pieces;
    std::vector<CEncodedHtmlRun> m_runs;
    bool m_linksWebView{false};
};
