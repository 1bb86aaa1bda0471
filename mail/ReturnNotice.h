#pragma once

#include "mail/ReturnedRecipient.h"

#include <QString>

#include <optional>
#include <vector>

// The classic notices of returned mail that carry no delivery report, read from their decoded
// text by the fixed lines their mail systems write and nothing else:
// - qmail's and Yahoo's: "<address>:" and the receiving server's reply for each recipient, the
//   copy after "--- Below this line is a copy of the message.";
// - Exim's: the addresses after "The following address(es) failed:", each with its details
//   indented below it, the copy after "------ This is a copy of the message, ...", and the
//   message's X-Failed-Recipients field;
// - Exchange's in plain text: the recipients after "Delivery has failed to these recipients or
//   groups:", their replies under "Diagnostic information for administrators:", the copy's
//   headers after "Original message headers:".
// Each says that the mail system has given up on its recipients. A text that only quotes such a
// notice, or mentions its words, is none.
struct ReturnNotice
{
    std::vector<ReturnedRecipient> recipients;
    // The returned copy, or its headers, as the notice gives it.
    QString copy;
};

// failedRecipients: the message's X-Failed-Recipients field, empty when it has none.
std::optional<ReturnNotice> ReadReturnNotice(const QString& text, const QString& failedRecipients);
