#pragma once

#include <QString>
#include <QStringList>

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

// Run's answer when there is nobody to ask: no recipient, no sender's domain, no configured
// server.
constexpr int NothingToAsk = -1;

Plan MakePlan(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients);
// The servers of the test, each once, in the order of the plan's domains.
QStringList ChooseServers(const Plan& plan);
// The first of them; empty when no mail exchanger was found.
QString ChooseServer(const Plan& plan);
QString ChooseServer(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients);
// 0 when a server took the sender; else the result of CVexaMail::TestServer of the first that
// failed, 1 also when no server was found; NothingToAsk without domains and server.
int Run(const Plan& plan);
int Run(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients);
} // namespace DirectDeliveryTest
