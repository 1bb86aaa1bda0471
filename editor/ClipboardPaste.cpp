/*
 * Pastes the system clipboard into an editable browser page, either as cleaned HTML or as plain
 * text. PasteClipboard takes the copied HTML fragment, or escapes plain text into inline markup,
 * parses it with CX2Validator, fetches referenced pictures relative to the source page's folder,
 * cleans the tree and inserts the result as one undo unit. PasteClipboardAsText turns the
 * clipboard's text into paragraphs and inserts those the same way. The source folder comes from
 * the SourceURL header of "HTML Format", or else from the browsers' own source address formats.
 */
#include "editor/ClipboardPaste.h"

#include "base/AnsiCodePage.h"
#include "editor/PastePictures.h"
#include "ndb/NdbResource.h"
#include "platform/core/AppStrings.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/HtmlDocument.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/UndoUnitScope.h"
#include "platform/ui/WinApp.h"
#include "x2/PasteCleanup.h"
#include "x2/X2Validator.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace
{
// A paste is one user action on outside data: beyond this many characters it is refused.
constexpr qsizetype MaxPasteLength = 8 * 1024 * 1024;
// The header of "HTML Format" lies in its first bytes.
constexpr qsizetype HeaderBytes = 1000;
constexpr quint32 CantReadPastedHtmlText = 15042;

const QString HtmlFormat = QStringLiteral("HTML Format");
// Where the browsers of this desktop leave the address of the page they copied from: Firefox's
// (UTF-16, the title on its second line) and Chromium's (UTF-8).
const QString SourceUrlFormats[] = {QStringLiteral("text/x-moz-url-priv"),
                                    QStringLiteral("chromium/x-source-url")};

const QMimeData* Clipboard()
{
    // The regular clipboard, not the selection; the result may be null, which every caller checks.
    return QApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

QString FirstLineOf(const QByteArray& bytes)
{
    // Written as UTF-16 by some browsers, as UTF-8 by others.
    const QString text =
        bytes.contains('\0')
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            : QString::fromUtf8(bytes);
    // Only the first line is kept because one format puts the title on the second; zero characters
    // left over are removed.
    return text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0)).trimmed();
}

QString SourceAddress(const QMimeData& data)
{
    if (data.hasFormat(HtmlFormat))
    {
        // Only the header bytes are decoded, with the ANSI code page, since SourceURL lies in the
        // header before the markup.
        const QString address = FindHeaderValue(AnsiCodePage::ToText(data.data(HtmlFormat).left(HeaderBytes)),
                                                QStringLiteral("SourceURL:"));
        if (!address.isEmpty())
            return address;
    }
    for (const QString& format : SourceUrlFormats)
    {
        if (!data.hasFormat(format))
            continue;
        const QString address = FirstLineOf(data.data(format).left(HeaderBytes));
        if (!address.isEmpty())
            return address;
    }
    return QString();
}

// The pasted part of the clipboard's HTML: between the fragment marks a copy leaves, else the
// body's content, else all of it.
QString FragmentOf(const QString& html)
{
    // DotMatchesEverything lets the fragment span lines, and the greedy capture runs to the last
    // EndFragment mark.
    static const QRegularExpression marked(
        QStringLiteral("<!--\\s*StartFragment\\s*-->(.*)<!--\\s*EndFragment\\s*-->"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The alternative with $ lets a body without a closing tag run to the end of the text.
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)(</body>|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch match = marked.match(html);
    if (match.hasMatch())
        return match.captured(1);
    match = body.match(html);
    return match.hasMatch() ? match.captured(1) : html;
}

QString ClipboardText(const QMimeData& data)
{
    if (data.hasText())
        return data.text();
    // HTML is turned into text only when the clipboard has no plain text, and then only its
    // fragment.
    return data.hasHtml() ? QTextDocumentFragment::fromHtml(FragmentOf(data.html())).toPlainText()
                          : QString();
}

// Fetches the fragment's pictures beside the window, and hands them to the clean-up; false when
// the person aborted, and then nothing is pasted.
bool TakePicturesBeside(CIEBrowser& browser, const QString& html, const QString& base, PasteContext& context)
{
    const QStringList references = PastePictures::ReferencesOf(html, base, context);
    // Without picture references no wait window is shown and the clean-up gets no fetcher.
    if (references.isEmpty())
        return true;
    const std::shared_ptr<const PastePictures::Fetched> fetched =
        PastePictures::FetchUnderWaitWindow(&browser, references, base);
    if (!fetched)
        return false;
    // The map is shared into the callback, so it lives as long as the context keeps the callback;
    // a reference not fetched, or fetched without data, gives a null resource, and each call
    // returns its own copy.
    context.fetchImage = [fetched](const QString& reference, const QString&)
    {
        const auto found = fetched->find(reference);
        return found == fetched->end() || !found->second
                   ? std::unique_ptr<ndb::CNdbResource>()
                   : std::make_unique<ndb::CNdbResource>(*found->second);
    };
    return true;
}

bool InsertAsUnit(CIEBrowser& browser, const QString& title, const QString& html)
{
    std::unique_ptr<CHtmlDocument> document;
    // Without a DHTML document nothing is inserted; the undo scope spans the insert, so one undo
    // takes the whole paste back.
    if (!browser.GetDHtmlDocument(document))
        return false;
    CUndoUnitScope scope(*document, title);
    return CIEBrowser::InsertHtml(browser, html);
}
} // namespace

QString FindHeaderValue(const QString& text, const QString& key)
{
    const qsizetype found = text.indexOf(key, 0, Qt::CaseInsensitive);
    // The key is found without regard to case, and an empty key finds nothing. Example:
    // "SourceURL: x" followed by CR LF, with key "SourceURL:", gives "x", since the value ends at
    // the first CR or LF after the key and is trimmed.
    if (found < 0 || key.isEmpty())
        return QString();
    const qsizetype start = found + key.size();
    qsizetype end = text.size();
    for (const QChar stop : {QChar(u'\r'), QChar(u'\n')})
    {
        const qsizetype at = text.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    return text.mid(start, end - start).trimmed();
}

QString GetClipboardSourceBase()
{
    const QMimeData* data = Clipboard();
    if (!data)
        return QString();
    const QString address = SourceAddress(*data);
    // Backslashes count as separators only while finding the last one; the returned text keeps
    // them. "dir\page.htm" gives "dir\", and an address without a separator is returned whole.
    const qsizetype last =
        QString(address).replace(QLatin1Char('\\'), QLatin1Char('/')).lastIndexOf(QLatin1Char('/'));
    return last < 0 ? address : address.left(last + 1);
}

namespace
{
QString EscapedText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}
} // namespace

QString PlainTextToParagraphs(const QString& text)
{
    QString escaped = EscapedText(text);
    // With a CR in the text, LF is dropped and each CR ends a paragraph, so CR LF and a lone CR
    // split once; otherwise each LF does. Example: "a", CR LF, CR LF, "b" becomes the paragraphs
    // "a", a blank one and "b".
    if (escaped.contains(QLatin1Char('\r')))
        escaped.remove(QLatin1Char('\n')).replace(QLatin1Char('\r'), QLatin1String("</p>\r\n<p>"));
    else
        escaped.replace(QLatin1Char('\n'), QLatin1String("</p><p>"));
    // An empty paragraph gets a non-breaking space, so the blank line is not an empty element.
    escaped.replace(QLatin1String("<p></p>"), QLatin1String("<p>&nbsp;</p>"));
    return QLatin1String("<p>") + escaped + QLatin1String("</p>\r\n");
}

QString PlainTextToInline(const QString& text)
{
    QString lines = text;
    // All line ends become LF first, so one trailing end is dropped whatever its form.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The line end that a copied line brings along would only push the rest of the sentence down.
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    // Escaping comes before the breaks are inserted, so the <br> tags stay markup.
    return EscapedText(lines).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

bool PasteClipboard(CIEBrowser& browser, PasteContext& context)
{
    if (!browser.GetEditFlag())
        return false;
    const QMimeData* data = Clipboard();
    if (!data)
        return false;
    // The size limit is checked on the raw HTML or text, before any parsing.
    const QString pasted = data->hasHtml() ? data->html() : data->text();
    if (pasted.size() > MaxPasteLength)
        return false;
    const QString html = data->hasHtml() ? FragmentOf(pasted) : PlainTextToInline(pasted);
    // Markup that is only white space, or an empty clipboard text, pastes nothing.
    if (html.trimmed().isEmpty() || pasted.isEmpty())
        return false;
    const QString base = GetClipboardSourceBase();
    CX2Validator document;
    // Markup read only in part is not pasted half: the page stays as it was.
    if (!document.ParseHtml(html))
    {
        AfxMessageBox(LoadAppString(CantReadPastedHtmlText), MB_ICONEXCLAMATION);
        return false;
    }
    // A context that already has an image fetcher skips fetching; otherwise an abort at the wait
    // window cancels the paste.
    if (!context.fetchImage && !TakePicturesBeside(browser, html, base, context))
        return false;
    CleanPastedHtml(base, document, context);
    QString cleaned;
    document.WriteHtml(cleaned);
    return InsertAsUnit(browser, QStringLiteral("Edit Paste"), cleaned);
}

bool PasteClipboardAsText(CIEBrowser& browser)
{
    if (!browser.GetEditFlag())
        return false;
    // The wait cursor lasts until return, covering the conversion of HTML to text and the insert.
    WaitCursor wait;
    const QMimeData* data = Clipboard();
    if (!data)
        return false;
    const QString text = ClipboardText(*data);
    if (text.isEmpty() || text.size() > MaxPasteLength)
        return false;
    return InsertAsUnit(browser, QStringLiteral("Edit Paste as text"), PlainTextToParagraphs(text));
}
