#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace ndb
{
class CNdbSender;
class CNdbUserList;
} // namespace ndb

// Whether this computer may talk SMTP to mail servers outside: the exchange up to MAIL FROM,
// without authentication and without a recipient, with mail exchangers the user's own mail
// will reach anyway: those of the first enabled recipient's domain, of the sender's domain and
// of a few more recipients' domains, asked side by side; one that takes the sender is enough. Machine
// settings override the server and its port ("DirectTestServer", "DirectTestPort") and the EHLO domain
// ("DirectTestEhloDomain").
//
// A server that is silent or refuses to talk says nothing about this computer: only servers that
// could not even be connected to, all of them, show that port 25 is blocked on the way out.
namespace DirectDeliveryTest
{
// What a test needs of the document and the settings, taken on the thread that owns them; the
// test itself may then run on any thread.
struct Plan
{
    // The configured server; empty to look up the mail exchanger of the domains in turn.
    QString server;
    QStringList domains;
    QString ehloDomain;
    int port{25};
};

// One server the check asks, as far as it has got.
struct Probe
{
    enum class State
    {
        Connecting,
        // Connected, waiting for its greeting or its answers.
        Connected,
        Accepted,
        // Connected, but it refused to greet or to take the sender, or hung up.
        Refused,
        // No connection within the limit.
        Unreachable,
        // Connected, and no answer within the limit.
        Silent,
    };
    // The domain whose exchanger it is; empty for the configured server.
    QString domain;
    QString host;
    State state{State::Connecting};
    // Its greeting's last line, once heard.
    QString greeting;

    bool HasAnswered() const { return state != State::Connecting && state != State::Connected; }
};

enum class Verdict
{
    // A server took the sender.
    Allowed,
    // Not one server could be connected to.
    Blocked,
    // Servers were reached but none took the sender, or none was found: this computer's port 25
    // is open; the send tells each recipient's outcome.
    Unproven,
    // No recipient, no sender's domain, no configured server.
    NothingToAsk,
};

// What the check has found so far, for a window to show while it runs; read from any thread.
class Progress
{
public:
    std::vector<Probe> Probes() const;
    void SetProbes(std::vector<Probe> probes);
    void SetProbe(size_t index, const Probe& probe);

private:
    mutable std::mutex m_mutex;
    std::vector<Probe> m_probes;
};

// How long each server may take from the connection to its greeting and its answers.
std::chrono::milliseconds GreetingLimit();
// Tests of silent servers shorten it; zero restores the 30 seconds.
void SetGreetingLimitForTesting(std::chrono::milliseconds limit);

Plan MakePlan(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients);
// The servers of the test, each once, in the order of the plan's domains.
QStringList ChooseServers(const Plan& plan);
// The first of them; empty when no mail exchanger was found.
QString ChooseServer(const Plan& plan);
QString ChooseServer(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients);
// Asks the servers side by side, each within the greeting limit, and stops at the first that
// takes the sender. The progress, when given, follows every step.
Verdict Check(const Plan& plan, const std::shared_ptr<Progress>& progress = nullptr);
} // namespace DirectDeliveryTest
