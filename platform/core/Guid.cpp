#include "platform/core/Guid.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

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
// Random bytes from the system's source, taken a block at a time: an import makes a GUID per
// recipient, and one system call per GUID was most of its time. A block serves a thousand.
class RandomBlock
{
public:
    void Take(quint8* bytes, size_t count)
    {
        if (m_used + count > m_bytes.size())
        {
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_bytes.data()),
                                                  qsizetype(m_bytes.size() / sizeof(quint32)));
            m_used = 0;
        }
        std::copy_n(m_bytes.begin() + qsizetype(m_used), count, bytes);
        m_used += count;
    }

private:
    alignas(quint32) std::array<quint8, 16 * 1024> m_bytes{};
    size_t m_used{m_bytes.size()};
};

void AppendHex(char*& out, quint32 value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = Digits[(value >> shift) & 0xF];
}
} // namespace

bool CoCreateGuid(GUID& guid)
{
    thread_local RandomBlock random;
    quint8 bytes[16];
    random.Take(bytes, sizeof bytes);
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
