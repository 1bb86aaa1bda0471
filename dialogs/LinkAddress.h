#pragma once

#include "x2/LinkScheme.h"

#include <QString>

// The addresses a link of a newsletter may carry. A newsletter goes to many readers' mail
// programs, so a link may only open a web page, a file server or a mail message, or point into
// the newsletter itself; any other scheme (script, data and file addresses) is refused.

// Whether a link may carry the address: no scheme, or http, https, ftp or mailto.
bool IsAllowedLinkAddress(const QString& address);
