#include "mail/RecipientMerge.h"
#include "ndb/NdbUser.h"

#include <gtest/gtest.h>

namespace
{
// A site address is typed with or without its closing "/", a folder with or without its slashes:
// the recipient's web-view link has exactly one "/" between the site and the page's path.
TEST(WebViewLink, JoinsSiteAndPathWithOneSlash)
{
    const struct
    {
        const char* site;
        const char* folder;
        const char* link;
    } cases[] = {
        {"http://site.test", "", "http://site.test/my-news-1.htm"},
        {"http://site.test/", "", "http://site.test/my-news-1.htm"},
        {" http://site.test// ", "", "http://site.test/my-news-1.htm"},
        {"http://site.test/", "/news/", "http://site.test/news/my-news-1.htm"},
        {"http://site.test", "news", "http://site.test/news/my-news-1.htm"},
    };
    ndb::CNdbUser user;
    user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("asa@example.test")));
    for (const auto& c : cases)
    {
        MergeSource source;
        source.newsletterId = QStringLiteral("{N-1}");
        source.newsletterFileName = QStringLiteral("my news.kvnl");
        source.sender.SetField(ndb::SenderSiteAddress, ndb::CNdbFieldValue(QString::fromLatin1(c.site)));
        source.sender.SetField(ndb::SenderWebViewFolder, ndb::CNdbFieldValue(QString::fromLatin1(c.folder)));
        const CRecipientMerge merge(source);
        EXPECT_EQ(merge.WebViewLink(user).section(u'?', 0, 0).toStdString(), c.link) << c.site << c.folder;
    }
}
} // namespace
