#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

class CPSArchive;

namespace ndb
{
struct NdbArenaBlock;

// The text of a record field, kept as UTF-8 in a shared block with a reference count. A large
// recipient list holds millions of short texts: as QStrings each would be a heap object of its
// own, twice the size in UTF-16. Texts made while a CNdbArena is open share the arena's
// blocks; every other text has a block to itself. The bytes never change, so copies share them,
// also across threads.
class CNdbText
{
public:
    CNdbText() = default;
    // The UTF-8 that an archive writes for the text: a lone surrogate becomes '?'.
    explicit CNdbText(const QString& text);
    // Bytes that are UTF-8 already, kept as they are.
    static CNdbText FromUtf8(QByteArrayView utf8);
    // The same as CNdbText(QString) for a view, written straight into its block when it is ASCII:
    // an import makes a text per cell.
    static CNdbText FromText(QStringView text);
    CNdbText(const CNdbText& other) noexcept;
    CNdbText(CNdbText&& other) noexcept;
    CNdbText& operator=(const CNdbText& other) noexcept;
    CNdbText& operator=(CNdbText&& other) noexcept;
    ~CNdbText() { Release(); }

    // A stored text, kept as the UTF-8 of the text that ArchiveReadString gives, so that Write
    // puts it back as ArchiveWriteString would put that text. Plain ASCII is kept as it lies.
    static CNdbText Read(CPSArchive& archive);
    void Write(CPSArchive& archive) const;

    QString ToString() const { return QString::fromUtf8(Utf8()); }
    QByteArrayView Utf8() const;
    // The bytes from offset on, size of them, sharing this text's block instead of a copy.
    CNdbText Slice(qint32 offset, qint32 size) const;

private:
    void Release() noexcept;
    // Gives this empty text room for its bytes: in the arena open on this thread, else in a
    // block of its own.
    char* MakeRoom(qint32 size);

    // Sixteen bytes: a field value holds one in a union with its other payloads.
    NdbArenaBlock* m_block{nullptr};
    qint32 m_offset{0};
    qint32 m_size{0};
};

// Orders texts as QString orders them, by UTF-16 code unit, so that a map keyed by texts lists
// its keys, and writes them, in the order of one keyed by QStrings. Looks up by UTF-8 bytes too.
struct CNdbTextOrder
{
    using is_transparent = void;

    static bool Less(QByteArrayView left, QByteArrayView right);
    bool operator()(const CNdbText& left, const CNdbText& right) const
    {
        return Less(left.Utf8(), right.Utf8());
    }
    bool operator()(const CNdbText& left, QByteArrayView right) const { return Less(left.Utf8(), right); }
    bool operator()(QByteArrayView left, const CNdbText& right) const { return Less(left, right.Utf8()); }
};

// The UTF-8 of a text to look a CNdbText up by, the same bytes as CNdbText(text) holds. A short
// one is kept on the stack: windows look up an address per recipient.
class CNdbUtf8Key
{
public:
    explicit CNdbUtf8Key(QStringView text);

    QByteArrayView View() const { return {m_bytes.constData(), m_bytes.size()}; }

private:
    QVarLengthArray<char, 256> m_bytes;
};

// The key of an object map as a text (see ArchiveReadObjectMap).
void ArchiveReadMapKey(CPSArchive& archive, CNdbText& key);
void ArchiveWriteMapKey(CPSArchive& archive, const CNdbText& key);

} // namespace ndb
