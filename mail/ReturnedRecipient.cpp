#include "mail/ReturnedRecipient.h"

#include "base/TextHelpers.h"
#include "mail/BounceChecker.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{
// A report may spell an address in its transport's encoding: "+2B" for a plus in the xtext of an
// rfc822 address, "\x{E9}" for a character beyond ASCII in a utf-8 address.
QString DecodeAddressEscapes(const QString& address)
{
    static const QRegularExpression escape(QStringLiteral("\\+([0-9A-F]{2})|\\\\x\\{([0-9A-Fa-f]{1,6})\\}"));
    QString decoded;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(address); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        const QString hex = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        const char32_t point = hex.toUInt(nullptr, 16);
        decoded += address.mid(from, match.capturedStart() - from);
        decoded += point > 0 && point <= 0x10FFFF ? QString::fromUcs4(&point, 1) : match.captured(0);
        from = match.capturedEnd();
    }
    return decoded + address.mid(from);
}

// The forms an address may take in a report: as written, its escapes decoded, and each with its
// domain in ASCII form, all in lower case.
QStringList AddressForms(const QString& field)
{
    QString address = field.section(u';', -1).trimmed();
    if (address.startsWith(u'<') && address.endsWith(u'>'))
        address = address.mid(1, address.size() - 2).trimmed();
    QStringList forms;
    for (const QString& form : {address, DecodeAddressEscapes(address)})
        forms << form.toLower() << EmailAddressToAce(form).toLower();
    forms.removeDuplicates();
    forms.removeAll(QString());
    return forms;
}
} // namespace

void ReturnedRecipient::ReadStatus(const QString& statusField)
{
    static const QRegularExpression enhanced(QStringLiteral("\\b([245])\\.\\d{1,3}\\.\\d{1,3}\\b"));
    static const QRegularExpression reply(QStringLiteral("\\b([245]\\d\\d)\\b"));
    status = statusField.section(u' ', 0, 0, QString::SectionSkipEmpty);
    code = 0;
    if (!status.isEmpty())
    {
        code = CBounceChecker::ReadStatusCode(status);
        return;
    }
    if (const QRegularExpressionMatch match = enhanced.match(diagnostic); match.hasMatch())
    {
        status = match.captured(0);
        code = match.captured(1).toInt();
    }
    else if (const QRegularExpressionMatch number = reply.match(diagnostic); number.hasMatch())
        code = number.captured(1).toInt();
}

bool ReturnedRecipient::SameAddress(const QString& field, const QString& address)
{
    const QStringList named = AddressForms(field);
    for (const QString& form : AddressForms(address))
    {
        if (named.contains(form))
            return true;
    }
    return false;
}
