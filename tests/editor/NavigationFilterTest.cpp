/*
 * Checks DecideNavigation, which sorts each address the editor's browser is asked to open into
 * loading it inside, opening it on the desktop, or cancelling it. It is given the port of the
 * program's server and one address whose host is always cancelled.
 */
#include "editor/NavigationFilter.h"

#include <gtest/gtest.h>

TEST(NavigationFilter, OnlyTheRunningServerLoadsInsideAndOnlyWebAndMailLeave)
{
    constexpr int Port = 4711;
    // Its host is matched whatever the case of its letters, as the upper-case webview address
    // shows.
    const QString Placeholder = QStringLiteral("http://placeholder.invalid/");
    const std::pair<const char*, NavigationDecision> cases[] = {
        {"http://127.0.0.1:4711/spring.kvnl?kvlettermode=edit", NavigationDecision::LoadInside},
        {"http://127.0.0.1:4711/img/logo.png", NavigationDecision::LoadInside},
        {"about:blank", NavigationDecision::LoadInside},
        {"http://127.0.0.1:4711/My Newsletter.kvnl", NavigationDecision::LoadInside},
        // Another server on the machine, another spelling of this machine (which may lead to
        // another account's listener at the port), or the name merely mentioned, is the outside
        // world.
        {"http://localhost:4711/spring.kvnl", NavigationDecision::OpenOnDesktop},
        {"HTTP://LOCALHOST:4711/", NavigationDecision::OpenOnDesktop},
        {"http://[::1]:4711/", NavigationDecision::OpenOnDesktop},
        {"http://127.0.0.2:4711/", NavigationDecision::OpenOnDesktop},
        {"http://127.0.0.1:4712/", NavigationDecision::OpenOnDesktop},
        {"http://localhost:4712/", NavigationDecision::OpenOnDesktop},
        {"https://localhost:4711/", NavigationDecision::OpenOnDesktop},
        {"http://example.org/?next=localhost:4711", NavigationDecision::OpenOnDesktop},
        {"http://example.org/about:blank", NavigationDecision::OpenOnDesktop},
        {"https://example.org/page", NavigationDecision::OpenOnDesktop},
        {"mailto:news@example.org", NavigationDecision::OpenOnDesktop},
        {"http://PLACEHOLDER.invalid/webview", NavigationDecision::Cancel},
        {"about:config", NavigationDecision::Cancel},
        {"file:///etc/passwd", NavigationDecision::Cancel},
        {"javascript:alert(1)", NavigationDecision::Cancel},
        {"ftp://example.org/", NavigationDecision::Cancel},
        {"myapp://do-something", NavigationDecision::Cancel},
        {"mailto:", NavigationDecision::Cancel},
        {"http://", NavigationDecision::Cancel},
    };
    for (const auto& [address, decision] : cases)
        EXPECT_EQ(DecideNavigation(QString::fromLatin1(address), Port, Placeholder), decision) << address;
    EXPECT_EQ(DecideNavigation("http://127.0.0.1:0/", 0, Placeholder), NavigationDecision::OpenOnDesktop)
        << "no server runs";
}
