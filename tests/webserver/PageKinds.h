#pragma once

#include "webserver/NewsletterPage.h"

#include <utility>

// Every kind of page the generator makes, with the name a failure calls it by.
inline constexpr std::pair<NewsletterPageKind, const char*> PageKinds[] = {{Preview, "preview"},
                                                                           {Edit, "edit"},
                                                                           {WebView, "web view"},
                                                                           {MailEmbedded, "mail"},
                                                                           {MailLinked, "linked mail"}};
