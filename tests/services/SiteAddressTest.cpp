#include "services/SiteAddress.h"

#include <gtest/gtest.h>

TEST(SiteAddress, UrlPathsRunFromTheRootToTheAddressesFolder)
{
    struct Case
    {
        QString address;
        QString host;
        int port;
        bool secure;
        QStringList paths;
    };
    const Case cases[] = {
        {"http://example.com/news/2008/", "example.com", 0, false, {"/", "/news", "/news/2008"}},
        {"example.com/news/2008", "example.com", 0, false, {"/", "/news", "/news/2008"}},
        {"www.example.com", "www.example.com", 0, false, {"/"}},
        // The site is fetched where its address says: its port and its scheme.
        {"127.0.0.1:8080/a/", "127.0.0.1", 8080, false, {"/", "/a"}},
        {"https://example.com:8443/", "example.com", 8443, true, {"/"}},
    };
    for (const Case& c : cases)
    {
        const CSiteAddress site(c.address);
        EXPECT_TRUE(site.IsValid()) << c.address.toStdString();
        EXPECT_EQ(site.GetHost(), c.host) << c.address.toStdString();
        EXPECT_EQ(site.GetPort(), c.port) << c.address.toStdString();
        EXPECT_EQ(site.IsSecure(), c.secure) << c.address.toStdString();
        EXPECT_EQ(site.GetUrlPaths(), c.paths) << c.address.toStdString();
    }
    EXPECT_FALSE(CSiteAddress("ftp://example.com/").IsValid());
    EXPECT_FALSE(CSiteAddress("http://user:pass@example.com/").IsValid());
}
