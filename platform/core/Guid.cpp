#include "platform/core/Guid.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

bool IsNullGuid(const GUID& guid)
{
    if (guid.Data1 != 0 || guid.Data2 != 0 || guid.Data3 != 0)
        return false;
    for (quint8 byte : guid.Data4)
    {
        if (byte != 0)
            return false;
    }
    return true;
}

namespace
{
// Random bits from a generator of this thread, seeded once from the system's source: an import
// makes a GUID per recipient, and the system's source, even asked for a block at a time, took a
// large part of its time. With a seed of 256 bits, two generators never meet on one sequence in
// practice.
QRandomGenerator64& ThreadGenerator()
{
    thread_local QRandomGenerator64 generator = []
    {
        std::array<quint32, 8> seed{};
        QRandomGenerator::system()->fillRange(seed.data(), qsizetype(seed.size()));
        return QRandomGenerator64(seed.data(), qsizetype(seed.size()));
    }();
    return generator;
}

void AppendHex(char*& out, quint32 value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = Digits[(value >> shift) & 0xF];
}
} // namespace

bool CoCreateGuid(GUID& guid)
{
    quint32 words[4];
    ThreadGenerator().fillRange(words);
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    guid = GUID{};
    guid.Data1 = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    guid.Data2 = quint16(bytes[4] << 8 | bytes[5]);
    // Version 4 (random) and the standard variant, as every random UUID carries them.
    guid.Data3 = quint16((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    guid.Data4[0] = quint8((guid.Data4[0] & 0x3F) | 0x80);
    return !IsNullGuid(guid);
}

QString FormatGuid(const GUID& guid)
{
    char text[GuidTextLength];
    FormatGuid(guid, text);
    return QString::fromLatin1(text, GuidTextLength);
}

void FormatGuid(const GUID& guid, char (&text)[GuidTextLength])
{
    char* out = text;
    *out++ = '{';
    AppendHex(out, guid.Data1, 8);
    *out++ = '-';
    AppendHex(out, guid.Data2, 4);
    *out++ = '-';
    AppendHex(out, guid.Data3, 4);
    *out++ = '-';
    for (int i = 0; i < 8; ++i)
    {
        if (i == 2)
            *out++ = '-';
        AppendHex(out, guid.Data4[i], 2);
    }
    *out = '}';
}
