/*
 * Reads and writes the settings text: "[key path]" sections, each followed by "name=value" lines
 * whose values are typed by an "sz:", "dword:" or "hex:" prefix. Parse rebuilds m_keys from the
 * text, skipping every line it cannot read; Serialize writes them back, percent-escaping what
 * would otherwise change a line's meaning. Key paths are normalised to backslash-separated parts
 * with no empty ones, and keys and names are matched case-insensitively, so each key holds a name
 * at most once.
 */
#include "platform/core/SettingsFile.h"

#include <QtEndian>

#include <cctype>
#include <cstring>

namespace
{
constexpr char Hex[] = "0123456789ABCDEF";

// Percent-escapes control bytes, '%' and the characters that carry meaning in a line of the
// given kind; everything else, UTF-8 included, stays readable.
QByteArray Escape(const QString& text, const char* special)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Works on UTF-8 bytes, so only ASCII characters can be special; a NUL byte would also
        // match strchr's terminator, but it is escaped as a control byte anyway. Example: "a=b"
        // with "=[#" gives "a%3Db".
        if (byte < 0x20 || byte == 0x7F || c == '%' || std::strchr(special, c))
        {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
        else
        {
            out += c;
        }
    }
    return out;
}

QString PercentUnescape(QByteArrayView text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

bool ParseDword(QByteArrayView text, quint32& number)
{
    // Ten digits at most keep the quint64 sum from overflowing; "4294967296" passes this test but
    // fails the range check. No sign or spaces are allowed.
    if (text.isEmpty() || text.size() > 10)
        return false;
    quint64 value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + quint64(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    number = quint32(value);
    return true;
}

bool ParseHex(QByteArrayView text, QByteArray& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    // Every character is checked first because QByteArray::fromHex skips invalid characters
    // silently. An empty text gives empty bytes and succeeds.
    for (char c : text)
    {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    bytes = QByteArray::fromHex(text.toByteArray());
    return true;
}

bool ParseValue(QByteArrayView text, RegValue& value)
{
    if (text.startsWith("sz:"))
    {
        value = RegValue::FromText(PercentUnescape(text.sliced(3)));
        return true;
    }
    if (text.startsWith("dword:"))
    {
        quint32 number = 0;
        if (!ParseDword(text.sliced(6), number))
            return false;
        value = RegValue::FromDword(number);
        return true;
    }
    if (text.startsWith("hex:"))
    {
        value.type = REG_BINARY;
        return ParseHex(text.sliced(4), value.data);
    }
    return false;
}

QByteArray FormatValue(const RegValue& value)
{
    // Text only when the data has an even byte count; no extra special characters, since a value
    // runs to the end of its line.
    if (value.type == REG_SZ && value.data.size() % 2 == 0)
        return "sz:" + Escape(value.WholeText(), "");
    if (value.type == REG_DWORD && value.data.size() == 4)
        return "dword:" + QByteArray::number(qFromLittleEndian<quint32>(value.data.constData()));
    // Anything that does not have the shape of its type is kept as bytes, never lost.
    return "hex:" + value.data.toHex();
}
} // namespace

QString CSettingsFile::NormalizeKey(const QString& subkey)
{
    QString path = subkey;
    // Example: "/Software//Kelvora/" becomes "Software\Kelvora".
    path.replace(u'/', u'\\');
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

bool CSettingsFile::Parse(const QByteArray& text)
{
    m_keys.clear();
    // The keys are cleared first, so an oversized text leaves the file empty as well as false.
    if (text.size() > MaxFileSize)
        return false;
    Key* current = nullptr;
    for (const QByteArray& lineBytes : text.split('\n'))
    {
        QByteArrayView line(lineBytes);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('['))
        {
            // A header without its closing bracket drops the lines after it rather than adding
            // them to the previous key.
            current = nullptr;
            if (!line.endsWith(']'))
                continue;
            // A second header with the same path, in any case, adds to the key already read.
            const QString path = NormalizeKey(PercentUnescape(line.sliced(1, line.size() - 2)));
            current = FindKey(path);
            if (!current)
            {
                m_keys.append(Key{path, {}});
                current = &m_keys.last();
            }
            continue;
        }
        // The first '=' splits the line, since Serialize escapes '=' in names; values may hold it.
        // Lines before any section, without '=' or with an unreadable value are skipped.
        const qsizetype equals = line.indexOf('=');
        RegValue value;
        if (!current || equals < 0 || !ParseValue(line.sliced(equals + 1), value))
            continue;
        const QString name = PercentUnescape(line.first(equals));
        // A name that appears twice keeps its first value, as a lookup would have found it.
        if (!Find(current->path, name))
            current->values.append(Entry{name, value});
    }
    // True for any text within the size limit, even one with no readable line.
    return true;
}

QByteArray CSettingsFile::Serialize() const
{
    QByteArray out = "# Kelvora settings\n";
    for (const Key& key : m_keys)
    {
        // An escaped ']' keeps the closing bracket last; in names '=' would split the line, '['
        // would start a section and '#' a comment.
        out += '[' + Escape(key.path, "[]") + "]\n";
        for (const Entry& entry : key.values)
            out += Escape(entry.name, "=[#") + '=' + FormatValue(entry.value) + '\n';
    }
    return out;
}

CSettingsFile::Key* CSettingsFile::FindKey(const QString& normalizedPath)
{
    for (Key& key : m_keys)
    {
        if (key.path.compare(normalizedPath, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

const CSettingsFile::Key* CSettingsFile::FindKey(const QString& normalizedPath) const
{
    // The const overload reuses the other, which only reads m_keys.
    return const_cast<CSettingsFile*>(this)->FindKey(normalizedPath);
}

bool CSettingsFile::HasKey(const QString& subkey) const
{
    return FindKey(NormalizeKey(subkey)) != nullptr;
}

const RegValue* CSettingsFile::Find(const QString& subkey, const QString& name) const
{
    const Key* key = FindKey(NormalizeKey(subkey));
    if (!key)
        return nullptr;
    for (const Entry& entry : key->values)
    {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry.value;
    }
    return nullptr;
}

void CSettingsFile::Set(const QString& subkey, const QString& name, const RegValue& value)
{
    const QString path = NormalizeKey(subkey);
    Key* key = FindKey(path);
    if (!key)
    {
        m_keys.append(Key{path, {}});
        key = &m_keys.last();
    }
    for (Entry& entry : key->values)
    {
        // The stored name keeps its first spelling; only the value is replaced.
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
        {
            entry.value = value;
            return;
        }
    }
    key->values.append(Entry{name, value});
}

bool CSettingsFile::Remove(const QString& subkey, const QString& name)
{
    Key* key = FindKey(NormalizeKey(subkey));
    if (!key)
        return false;
    for (qsizetype i = 0; i < key->values.size(); ++i)
    {
        if (key->values[i].name.compare(name, Qt::CaseInsensitive) == 0)
        {
            // Parse and Set keep names unique per key, so one removal suffices; a key left without
            // values stays and is still written as an empty section.
            key->values.removeAt(i);
            return true;
        }
    }
    return false;
}
