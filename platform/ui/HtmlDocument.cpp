/*
 * Reads and edits a web page through synchronous C++ calls: each query becomes a script run in the
 * application world, and WaitForAnswer keeps the caller waiting in a CNestedWait until the answer
 * comes or the timeout passes. ReadText wraps an expression so that the page itself refuses
 * non-strings and over-long text. Call sends library calls with JSON arguments and first sets the
 * editing library up on the page when it is not there yet. The element and undo methods are thin
 * wrappers over Call, turning its answers into CHtmlElement values, strings or booleans.
 */
#include "platform/ui/HtmlDocument.h"

#include "platform/ui/EditingLibrary.h"
#include "platform/ui/NestedWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

namespace
{
// What a call answers on a page without the editing library: a key none of its answers has.
const QString NoLibraryKey = QStringLiteral("kvNoLibrary");

bool IsNoLibraryAnswer(const QVariant& answer)
{
    return answer.toMap().contains(NoLibraryKey);
}

// What a script's answer and the wait share; the answer may come after the wait gave up.
struct PendingAnswer
{
    bool done{false};
    QVariant value;
    CNestedWait* wait{nullptr};
};

// Returns false on timeout, leaving result as an invalid QVariant. The shared state outlives this
// frame, so an answer that arrives after the wait gave up writes only into it and finds wait null
// instead of a destroyed object. An answer delivered during start itself skips the wait entirely.
template <class Start> bool WaitForAnswer(int timeoutMs, QVariant& result, Start start)
{
    auto pending = std::make_shared<PendingAnswer>();
    CNestedWait wait;
    pending->wait = &wait;
    start(
        [pending](const QVariant& value)
        {
            pending->value = value;
            pending->done = true;
            if (pending->wait)
                pending->wait->Quit();
        });
    if (!pending->done)
        wait.Run(timeoutMs);
    pending->wait = nullptr;
    result = pending->value;
    return pending->done;
}
} // namespace

CHtmlDocument::CHtmlDocument(QWebEnginePage* page, int timeoutMs) : m_page(page), m_timeoutMs(timeoutMs) {}

bool CHtmlDocument::Evaluate(const QString& script, QVariant& result) const
{
    if (!m_page)
        return false;
    QPointer<QWebEnginePage> page = m_page;
    // Runs in the application world, the same world the editing library's script is installed in.
    return WaitForAnswer(m_timeoutMs, result,
                         [&](const std::function<void(const QVariant&)>& answer)
                         { page->runJavaScript(script, QWebEngineScript::ApplicationWorld, answer); });
}

// Fails when the expression yields anything other than a string of at most maxLength characters,
// since the page then answers null; e.g. GetReadyState allows 64 characters.
bool CHtmlDocument::ReadText(const QString& expression, QString& text, qsizetype maxLength) const
{
    // The length is checked in the page, so an over-long document is never copied across.
    const QString script = QStringLiteral("(function () { var t = %1; "
                                          "return (typeof t === 'string' && t.length <= %2) ? t : null; })()")
                               .arg(expression)
                               .arg(maxLength);
    QVariant result;
    if (!Evaluate(script, result) || result.typeId() != QMetaType::QString)
        return false;
    text = result.toString();
    return true;
}

bool CHtmlDocument::GetContentType(QString& type) const
{
    return ReadText(QStringLiteral("document.contentType"), type, 256);
}

bool CHtmlDocument::GetUrl(QString& url) const
{
    return ReadText(QStringLiteral("document.URL"), url, 64 * 1024);
}

bool CHtmlDocument::GetReadyState(QString& state) const
{
    return ReadText(QStringLiteral("document.readyState"), state, 64);
}

bool CHtmlDocument::GetCompatMode(QString& mode) const
{
    return ReadText(QStringLiteral("document.compatMode"), mode, 64);
}

bool CHtmlDocument::GetHtmlOuterHtml(QString& markup, qsizetype maxLength) const
{
    return ReadText(QStringLiteral("(function () { var e = document.getElementsByTagName('html')[0]; "
                                   "return e ? e.outerHTML : null; })()"),
                    markup, maxLength);
}

bool CHtmlDocument::GetBodyInnerHtml(QString& markup, qsizetype maxLength) const
{
    // Prefers the library's own body markup and falls back to the raw innerHTML when the library
    // is not on the page.
    return ReadText(QStringLiteral("(typeof kvEditing === 'object' ? kvEditing.bodyMarkup() "
                                   ": (document.body ? document.body.innerHTML : null))"),
                    markup, maxLength);
}

// Unlike ReadText, the whole serialized page crosses over before its length is checked; an empty
// page also counts as failure.
bool CHtmlDocument::GetSource(QString& markup, qsizetype maxLength) const
{
    if (!m_page)
        return false;
    QPointer<QWebEnginePage> page = m_page;
    QVariant result;
    if (!WaitForAnswer(m_timeoutMs, result,
                       [&](const std::function<void(const QVariant&)>& answer)
                       { page->toHtml([answer](const QString& html) { answer(html); }); }))
        return false;
    const QString html = result.toString();
    if (html.isEmpty() || html.size() > maxLength)
        return false;
    markup = html;
    return true;
}

// Answers false when the script fails or times out, when the library cannot be set up, or when the
// answer is invalid. An undefined result is turned into null inside the page.
bool CHtmlDocument::Call(const QString& function, const QVariantList& args, QVariant& result) const
{
    // The arguments travel as JSON, so no text of a document or a user is ever read as script.
    const QString json =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(args)).toJson(QJsonDocument::Compact));
    const QString script =
        QStringLiteral("(function () { if (typeof kvEditing !== 'object') return {%1: true}; "
                       "var r = kvEditing.call('%2', %3); return r === undefined ? null : r; })()")
            .arg(NoLibraryKey, function, json);
    QVariant answer;
    if (!Evaluate(script, answer))
        return false;
    // The page sets the library up once it has loaded; a call that comes first does it itself.
    if (IsNoLibraryAnswer(answer))
    {
        QVariant ignored;
        // Injects the library source once and repeats the call; a second no-library answer means
        // that setup failed.
        if (!Evaluate(EditingLibrarySource(), ignored) || !Evaluate(script, answer) ||
            IsNoLibraryAnswer(answer))
            return false;
    }
    if (!answer.isValid())
        return false;
    result = answer;
    return true;
}

std::optional<CHtmlElement> CHtmlDocument::ElementOf(const QVariant& ref) const
{
    return CHtmlElement::FromAnswer(m_page, ref, m_timeoutMs);
}

// References that yield no element are dropped, so the list can be shorter than the answer.
std::vector<CHtmlElement> CHtmlDocument::ElementsOf(const QVariant& refs) const
{
    std::vector<CHtmlElement> elements;
    for (const QVariant& ref : refs.toList())
        if (auto element = ElementOf(ref))
            elements.push_back(*element);
    return elements;
}

std::optional<CHtmlElement> CHtmlDocument::GetBody() const
{
    QVariant result;
    // A failed call gives nullopt; otherwise the answer is resolved by ElementOf.
    return Call(QStringLiteral("body"), {}, result) ? ElementOf(result) : std::nullopt;
}

std::vector<CHtmlElement> CHtmlDocument::GetElementsByTagName(const QString& tagName) const
{
    QVariant result;
    return Call(QStringLiteral("byTag"), {tagName}, result) ? ElementsOf(result)
                                                            : std::vector<CHtmlElement>();
}

std::optional<CHtmlElement> CHtmlDocument::GetElementById(const QString& id) const
{
    QVariant result;
    return Call(QStringLiteral("byId"), {id}, result) ? ElementOf(result) : std::nullopt;
}

std::optional<CHtmlElement> CHtmlDocument::ElementFromPoint(int x, int y) const
{
    QVariant result;
    return Call(QStringLiteral("fromPoint"), {x, y}, result) ? ElementOf(result) : std::nullopt;
}

QString CHtmlDocument::GetSelectionType() const
{
    QVariant result;
    // A failed call gives an empty string.
    return Call(QStringLiteral("selectionType"), {}, result) ? result.toString() : QString();
}

std::optional<CHtmlElement> CHtmlDocument::GetSelectionParentElement() const
{
    QVariant result;
    return Call(QStringLiteral("selectionParent"), {}, result) ? ElementOf(result) : std::nullopt;
}

std::optional<CHtmlElement> CHtmlDocument::GetSelectedObject() const
{
    QVariant result;
    return Call(QStringLiteral("selectedObject"), {}, result) ? ElementOf(result) : std::nullopt;
}

std::vector<CHtmlElement> CHtmlDocument::GetSelectedElements(const QString& tagName) const
{
    QVariant result;
    return Call(QStringLiteral("selectedElements"), {tagName}, result) ? ElementsOf(result)
                                                                       : std::vector<CHtmlElement>();
}

bool CHtmlDocument::SelectObject(const CHtmlElement& element) const
{
    QVariant result;
    // True only when the call succeeded and the library answered true.
    return Call(QStringLiteral("selectObject"), {element.GetRef()}, result) && result.toBool();
}

QStringList CHtmlDocument::GetUndoTitles() const
{
    QVariant result;
    // A failed call gives an empty list, the same as a library that has no titles.
    return Call(QStringLiteral("undoTitles"), {}, result) ? result.toStringList() : QStringList();
}

QStringList CHtmlDocument::GetRedoTitles() const
{
    QVariant result;
    return Call(QStringLiteral("redoTitles"), {}, result) ? result.toStringList() : QStringList();
}

bool CHtmlDocument::BeginUndoUnit(const QString& title) const
{
    QVariant result;
    // Like SelectObject, success needs both the call and a true answer from the library.
    return Call(QStringLiteral("beginUnit"), {title}, result) && result.toBool();
}

bool CHtmlDocument::EndUndoUnit() const
{
    QVariant result;
    return Call(QStringLiteral("endUnit"), {}, result) && result.toBool();
}
