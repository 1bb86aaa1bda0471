#include "mail/Base64Encode.h"

#include <openssl/evp.h>

#include <algorithm>

bool EncodeBase64(const QByteArray& bytes, QString& text)
{
    // OpenSSL counts in int: larger input goes in pieces of whole three-byte groups, whose texts
    // join without fill.
    constexpr qsizetype Piece = 3 << 20;
    QByteArray encoded((bytes.size() + 2) / 3 * 4 + 1, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(encoded.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype length = 0;
    for (qsizetype at = 0; at < bytes.size(); at += Piece)
        length += EVP_EncodeBlock(out + length, in + at, int(std::min(Piece, bytes.size() - at)));
    text = QString::fromLatin1(encoded.constData(), length);
    return true;
}
