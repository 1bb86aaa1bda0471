#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// Qt's keyword macros would rename members of GLib's structures that GMime's header brings in.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

// Received mail read through GMime, as a mail program reads it: header fields unfolded and their
// encoded words decoded, bodies freed from their transfer encoding, multiparts and enclosed
// messages as parts of their own. Only for mail that comes in; what we send we write ourselves.
namespace ReceivedMime
{
struct ObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

// A GMime object that gives its reference back when it goes.
template <typename T> using Owned = std::unique_ptr<T, ObjectRelease>;

// The message the bytes hold; null when GMime finds none.
Owned<GMimeMessage> ParseMessage(QByteArrayView bytes);

// The body of a part that holds no parts, its transfer encoding undone.
QByteArray DecodedContent(GMimePart* part);

// The value of the first field of that name (compared case-free), unfolded and decoded; empty
// when there is none.
QByteArray FieldValue(GMimeObject* object, const char* name);

// Blocks of header fields, one after another with blank lines between (the groups of a delivery
// report, the headers of a returned copy), each read with GMime's reader of headers. The number
// of blocks read is bounded: what lies beyond is not read.
class CFieldBlocks
{
public:
    explicit CFieldBlocks(QByteArrayView text);

    // The next block that holds a field; null after the last.
    Owned<GMimeObject> Next();

    static constexpr int MaxBlocks = 200;

private:
    Owned<GMimeStream> m_rest;
    int m_read{0};
};
} // namespace ReceivedMime
