#include "mail/ReceivedMime.h"

#include <algorithm>
#include <mutex>

namespace ReceivedMime
{
namespace
{
// GMime sets up its tables once for the whole program; bounce checks run on worker threads.
void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

Owned<GMimeStream> StreamOf(QByteArrayView bytes)
{
    InitializeOnce();
    return Owned<GMimeStream>(g_mime_stream_mem_new_with_buffer(bytes.data(), size_t(bytes.size())));
}

// What follows a block of fields: the body GMime found after it, still as it stands.
Owned<GMimeStream> RestAfter(GMimeObject* block)
{
    GMimeDataWrapper* content = GMIME_IS_PART(block) ? g_mime_part_get_content(GMIME_PART(block)) : nullptr;
    GMimeStream* rest = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!rest)
        return nullptr;
    g_object_ref(rest);
    g_mime_stream_reset(rest);
    return Owned<GMimeStream>(rest);
}
} // namespace

Owned<GMimeMessage> ParseMessage(QByteArrayView bytes)
{
    const Owned<GMimeStream> stream = StreamOf(bytes);
    const Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return Owned<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

QByteArray DecodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    const Owned<GMimeStream> decoded(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0)
        return {};
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

QByteArray FieldValue(GMimeObject* object, const char* name)
{
    QByteArray value(g_mime_object_get_header(object, name));
    // A field is one line, whatever line breaks or other control characters its encoded words
    // decode to.
    std::replace_if(
        value.begin(), value.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; }, ' ');
    return value.trimmed();
}

CFieldBlocks::CFieldBlocks(QByteArrayView text) : m_rest(StreamOf(text)) {}

Owned<GMimeObject> CFieldBlocks::Next()
{
    while (m_rest && m_read < MaxBlocks)
    {
        ++m_read;
        // GMime reads a block of fields as the header of a part whose body is all the rest.
        const Owned<GMimeParser> parser(g_mime_parser_new_with_stream(m_rest.get()));
        Owned<GMimeObject> block(g_mime_parser_construct_part(parser.get(), nullptr));
        m_rest = block ? RestAfter(block.get()) : nullptr;
        // Blank lines between blocks come as blocks without fields.
        if (block && g_mime_header_list_get_count(g_mime_object_get_header_list(block.get())) > 0)
            return block;
    }
    return nullptr;
}
} // namespace ReceivedMime
