// Feeds arbitrary returned mail to the bounce scan: the first line is the newsletter id sought,
// the second a recipient id and the address its copy was sent to, separated by a blank, the rest
// the message as the mailbox gave it.

#include "mail/BounceChecker.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(u'\n');
    const QString newsletterId = lines.size() > 1 ? lines[0] : QString();
    const QString recipient = lines.size() > 2 ? lines[1] : QString();
    const qsizetype blank = recipient.indexOf(u' ');
    const CBounceChecker::AddressMap addresses = {{recipient.left(blank), recipient.mid(blank + 1)}};
    const QString message = lines.mid(2).join(u'\n');
    QString key;
    CBounceChecker::Bounce bounce;
    CBounceChecker::ScanMessage(message, newsletterId, addresses, key, bounce);
    // A recipient id is the piece of a tracking id between the newsletter id and its "@", and
    // only one the newsletter has.
    if (key.contains(u'@') || key.contains(u'\n') || (!key.isEmpty() && !addresses.count(key)))
        __builtin_trap();
    if (bounce.diagnostic.size() > 160)
        __builtin_trap();
    return 0;
}
