#include "base/Reason.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
using Kind = Reason::Kind;

// Every value a reason carries comes back from its stored form, whatever characters the server
// put into its reply, and the stored form is one line.
TEST(Reason, StoredFormKeepsTheKindAndEveryValue)
{
    const Reason reasons[] = {
        {.kind = Kind::ServerReply, .reply = 550, .text = "550 5.1.1 <ann@x.test>: no such user & more=%41?"},
        {.kind = Kind::Silent, .waitedMs = 120000, .stage = Reason::Stage::Greeting},
        {.kind = Kind::Closed, .stage = Reason::Stage::EndOfMessage},
        {.kind = Kind::Unreachable, .errorNumber = EHOSTUNREACH},
        {.kind = Kind::IPv6Only, .host = "mx.example.org", .domain = "example.org"},
        {.kind = Kind::NameServerSilent, .host = "bücher.example"},
        {.kind = Kind::FtpReply, .text = "530 Login\tincorrect.\r\nBye"},
        {.kind = Kind::FtpFailed},
        {.kind = Kind::ConnectionRefused},
        {.kind = Kind::Stopped, .host = "127.0.0.1", .stage = Reason::Stage::Greeting},
    };
    for (const Reason& reason : reasons)
    {
        const QString stored = reason.ToStored();
        EXPECT_FALSE(stored.contains(u'\n') || stored.contains(u'\r') || stored.contains(u'\t'))
            << stored.toStdString();
        EXPECT_EQ(Reason::FromStored(stored), reason) << stored.toStdString();
    }
}

// A send log written before reasons had kinds, and a returned mail's words, hold plain text: it
// reads back as that text, and is stored again unchanged.
TEST(Reason, TextNotInTheStoredFormStaysAsItStands)
{
    const char* texts[] = {
        "the server refused the connection",
        "550 5.1.1 no such user",
        "Returned by the receiving server: 5.1.1 user unknown",
        "kvreason:a-kind-no-version-writes",
        "kvreason:closed?stage=upside-down",
        "kvreason:closed?colour=blue",
        "kvreason:server-reply?reply=five",
    };
    for (const char* text : texts)
    {
        const Reason reason = Reason::FromStored(QString::fromUtf8(text));
        EXPECT_EQ(reason.kind, Kind::Text) << text;
        EXPECT_EQ(reason.text, QString::fromUtf8(text));
        EXPECT_EQ(reason.ToStored(), QString::fromUtf8(text));
    }
    EXPECT_TRUE(Reason::FromStored(QString()).IsEmpty());
    EXPECT_TRUE(Reason().ToStored().isEmpty());
}
} // namespace
