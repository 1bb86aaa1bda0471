#include "mail/BounceChecker.h"

#include "base/AnsiCodePage.h"
#include "base/BlockingSocketException.h"
#include "mail/ReturnedMail.h"
#include "mail/VexaPop3.h"
#include "ndb/NdbNewsletter.h"

#include <QRegularExpression>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

struct CBounceChecker::State
{
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    QString newsletterId;
    QString server;
    QString domain;
    QString user;
    QString password;
    int port{110};
    CBounceChecker::AddressMap addresses;
    mutable std::mutex mutex;
    SeenMap seen;
    ResultMap results;
    Reason failure;
    std::function<void()> done;
};

namespace
{
// A status code longer than this is not a number a server would send.
constexpr int MaxCodeDigits = 9;
constexpr qsizetype MaxDiagnosticLength = 160;

// The server's reply as a person reads it: without the diagnostic type ("smtp;"), on one line,
// and a reply of several lines without the code that starts each of them again.
QString CleanDiagnostic(const QString& field)
{
    static const QRegularExpression type(QStringLiteral("^[A-Za-z0-9-]+\\s*;\\s*"));
    static const QRegularExpression lead(QStringLiteral("^(\\d{3})[ -]((?:\\d\\.\\d{1,3}\\.\\d{1,3} )?)"));
    QString text = field;
    text.remove(type);
    text = text.simplified();
    const QRegularExpressionMatch match = lead.match(text);
    // Only a reply code with its enhanced status is told apart from a number in the text.
    if (match.hasMatch() && !match.captured(2).isEmpty())
    {
        const QRegularExpression again(
            QStringLiteral("(^| )%1[ -]%2")
                .arg(match.captured(1), QRegularExpression::escape(match.captured(2))));
        QString rest = text.mid(match.capturedEnd());
        rest.replace(again, QStringLiteral("\\1"));
        text = (match.captured(1) + u' ' + match.captured(2) + rest).simplified();
    }
    if (text.size() > MaxDiagnosticLength)
        text = text.left(MaxDiagnosticLength - 3) + QStringLiteral("...");
    return text;
}

void Examine(CBounceChecker::State& state, CVexaPop3& pop3, int number, const QString& id)
{
    QString text;
    const int retrieved = pop3.Retrieve(number, text);
    // A message that could not be downloaded stays unseen and is tried again next time; one past
    // the bound would be past it again, and is never asked for again.
    if (retrieved != CVexaPop3::Success && retrieved != CVexaPop3::TooLarge)
        return;
    QString key;
    CBounceChecker::Bounce bounce;
    if (retrieved == CVexaPop3::Success)
        CBounceChecker::ScanMessage(text, state.newsletterId, state.addresses, key, bounce);
    const std::lock_guard lock(state.mutex);
    state.seen[id] = key;
    if (key.isEmpty())
        return;
    // A delay reported after the message failed does not bring the recipient back.
    const auto [result, added] = state.results.try_emplace(key, bounce);
    if (!added && !(bounce.IsDelayed() && !result->second.IsDelayed()))
        result->second = bounce;
}

void CheckMailbox(CBounceChecker::State& state)
{
    CVexaPop3 pop3;
    if (pop3.Login(state.server, state.domain, state.user, state.password, CVexaPop3::Automatic,
                   state.port) != CVexaPop3::Success)
    {
        Reason failure = pop3.GetLoginFailure();
        if (failure.IsEmpty())
            failure.kind = Reason::Kind::LoginRefused;
        const std::lock_guard lock(state.mutex);
        state.failure = failure;
        return;
    }
    QMap<int, QString> ids;
    pop3.ListUniqueIds(ids);
    for (auto it = ids.cbegin(); it != ids.cend() && !state.stop; ++it)
    {
        bool seen = false;
        {
            const std::lock_guard lock(state.mutex);
            seen = state.seen.count(it.value()) > 0;
        }
        if (!seen)
            Examine(state, pop3, it.key(), it.value());
    }
    pop3.Close();
}

void BounceCheckWorker(std::shared_ptr<CBounceChecker::State> state)
{
    try
    {
        CheckMailbox(*state);
    }
    catch (CBlockingSocketException* error)
    {
        delete error;
    }
    catch (...)
    {
    }
    // Under the lock with the word to the owner: whoever sees the check ended and then reads its
    // results knows that the word is on its way.
    const std::lock_guard lock(state->mutex);
    state->running = false;
    if (state->done)
        state->done();
}
} // namespace

CBounceChecker::CBounceChecker() : m_state(std::make_shared<State>()) {}

CBounceChecker::~CBounceChecker()
{
    {
        // The owner is going away: whatever the worker does from now on reports nothing.
        const std::lock_guard lock(m_state->mutex);
        m_state->done = nullptr;
    }
    Stop(300);
}

bool CBounceChecker::Stop(int tries)
{
    if (!m_state->running)
        return true;
    m_state->stop = true;
    for (int i = 0; i < tries && m_state->running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !m_state->running;
}

QString CBounceChecker::GetNewsletterId() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->newsletterId;
}

bool CBounceChecker::Start(ndb::CNdbNewsletter& newsletter, std::function<void()> done)
{
    const ndb::CNdbSender& sender = newsletter.Sender();
    if (!sender.GetBool(ndb::SenderBounceEnabled, false) || m_state->running)
        return false;
    State& state = *m_state;
    {
        const std::lock_guard lock(state.mutex);
        state.newsletterId = newsletter.GetString(ndb::NewsletterId);
        state.server = sender.GetString(ndb::SenderPop3Server);
        state.domain = sender.GetString(ndb::SenderPop3Setting);
        state.user = sender.GetString(ndb::SenderPop3User);
        state.password = sender.GetString(ndb::SenderPop3Password);
        state.port = sender.GetInt(ndb::SenderPop3Port, 110);
        state.addresses.clear();
        for (const auto& user : newsletter.Users().GetUsers())
            state.addresses.emplace(user->GetString(ndb::UserId), user->GetString(ndb::UserEmail));
        state.done = std::move(done);
        state.seen.clear();
        for (const auto& [id, handled] : newsletter.HandledBounces())
            state.seen.emplace(id, QString());
        state.results.clear();
        state.failure = {};
    }
    state.stop = false;
    // Running from here on, so a second start in the moment before the thread runs is refused.
    state.running = true;
    try
    {
        std::thread(BounceCheckWorker, m_state).detach();
    }
    catch (const std::system_error&)
    {
        state.running = false;
        return false;
    }
    return true;
}

bool CBounceChecker::IsRunning() const
{
    return m_state->running;
}

CBounceChecker::SeenMap CBounceChecker::GetSeenMessages() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->seen;
}

CBounceChecker::ResultMap CBounceChecker::GetResults() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->results;
}

Reason CBounceChecker::GetFailure() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

void CBounceChecker::ScanMessage(const QString& text, const QString& newsletterId,
                                 const AddressMap& addresses, QString& key, Bounce& bounce)
{
    key.clear();
    bounce = {};
    // An empty id would be found everywhere and name any recipient of any newsletter.
    if (newsletterId.isEmpty())
        return;
    const CReturnedMail returned(AnsiCodePage::FromText(text));
    // The copy's tracking id: the newsletter id, three underscores, the recipient id, "@".
    const QString trackingId = QString::fromUtf8(returned.TrackingId());
    const qsizetype at = trackingId.indexOf(newsletterId + QLatin1String("___"));
    if (!returned.IsReport() || at < 0)
        return;
    const qsizetype start = at + newsletterId.size() + 3;
    const qsizetype sign = trackingId.indexOf(u'@', start);
    if (sign <= start)
        return;
    const QString recipientId = trackingId.mid(start, sign - start);
    // A report may speak of several recipients (an alias's targets, others of the same domain):
    // only what it says of the copy's own recipient is news about that recipient.
    const auto address = addresses.find(recipientId);
    const ReturnedRecipient* said =
        address == addresses.end() ? nullptr : returned.RecipientFor(address->second);
    if (!said)
        return;
    bounce.code = said->code;
    bounce.status = said->status;
    bounce.diagnostic = CleanDiagnostic(said->diagnostic);
    // Only a failure or a delay is news about the recipient; a report that the message went on,
    // or one whose status says nothing, changes nobody.
    if (said->action == QLatin1String("delayed"))
        bounce.action = Action::Delayed;
    else if (said->action != QLatin1String("failed") || !(bounce.IsTemporary() || bounce.IsPermanent()))
    {
        bounce = {};
        return;
    }
    key = recipientId;
}

int CBounceChecker::ReadStatusCode(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    const bool negative = trimmed.startsWith(u'-');
    if (negative || trimmed.startsWith(u'+'))
        i = 1;
    int value = 0;
    for (int digits = 0;
         i < trimmed.size() && trimmed[i].isDigit() && trimmed[i].unicode() < 128 && digits < MaxCodeDigits;
         ++i, ++digits)
        value = value * 10 + (trimmed[i].unicode() - '0');
    return negative ? -value : value;
}
