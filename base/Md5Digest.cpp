/*
 * Feeds values into a running MD5 hash and turns it into a hex digest. Each Add method turns its
 * value into text, AddString converts that text to ANSI code page bytes, and Update passes the
 * bytes to the hash. Finish fixes the digest that GetDigest returns, so it must come after the
 * last Add or Update.
 */
#include "base/Md5Digest.h"

#include "base/AnsiCodePage.h"

#include <charconv>

CMd5Digest::CMd5Digest() = default;

CMd5Digest::CMd5Digest(const void* bytes, int length)
{
    Update(bytes, length);
    Finish();
}

void CMd5Digest::Update(const void* bytes, int length)
{
    // A null pointer or a length of zero or less adds nothing.
    if (bytes && length > 0)
        m_hash.addData(QByteArrayView(static_cast<const char*>(bytes), length));
}

void CMd5Digest::AddString(const QString& text)
{
    QByteArray bytes = AnsiCodePage::FromText(text);
    // Text after the first NUL character is not digested, so "a\0b" digests the same bytes as "a".
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    Update(bytes.constData(), int(bytes.size()));
}

void CMd5Digest::AddBool(bool value)
{
    AddString(value ? QStringLiteral("1") : QStringLiteral("0"));
}

void CMd5Digest::AddInt(int value)
{
    AddString(QString::number(value));
}

void CMd5Digest::AddFloat(float value)
{
    // to_chars never looks at the locale, unlike printf.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // For example, 2.25f is fed as 2,250000.
    text.replace(u'.', u',');
    AddString(text);
}

void CMd5Digest::AddRect(int left, int top, int right, int bottom)
{
    AddString(QStringLiteral("%1;%2;%3;%4").arg(left).arg(top).arg(right).arg(bottom));
}

void CMd5Digest::AddRect(const QRect& rect)
{
    AddRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

void CMd5Digest::Finish()
{
    m_digest = QString::fromLatin1(m_hash.result().toHex());
}
