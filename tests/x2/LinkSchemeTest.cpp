#include "x2/LinkScheme.h"

#include <gtest/gtest.h>

// Only a web page answers the tracker's redirect: the scheme decides, read as a browser reads the
// markup value, never words elsewhere in the address.
TEST(LinkScheme, OnlyWebLinksAreTracked)
{
    const struct
    {
        const char* markupValue;
        bool trackable;
    } cases[] = {
        {"https://example.com/a?b=c&amp;d=e", true},
        {"http://example.com/", true},
        {"HTTPS://EXAMPLE.COM/SPRING", true},
        {"Http://example.com/", true},
        {" \thttps://example.com/", true},
        {"ht\ntps://example.com/", true},
        {"&#104;ttps://example.com/", true},
        {"mailto:?subject=Look&amp;body=https://example.com/news", false},
        {"MAILTO:editor@example.com", false},
        {"tel:+44-1632-960123", false},
        {"ftp://files.example.com/x.zip", false},
        {"#news", false},
        {"news/https://example.com/", false},
        {"?next=http://example.com/", false},
        {"//example.com/", false},
        {"javascript:location='https://example.com/'", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTrackableLink(QString::fromLatin1(c.markupValue)), c.trackable) << c.markupValue;
}
