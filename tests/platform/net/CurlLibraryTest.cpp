#include "platform/net/CurlLibrary.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{
bool IsCurlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
}
} // namespace

// The program starts without libcurl and what it pulls in; the first transfer handle opens it.
TEST(CurlLibrary, OpensWithTheFirstHandleNotAtStart)
{
    EXPECT_FALSE(IsCurlMapped());
    CURL* handle = NewCurlHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(IsCurlMapped());
    EXPECT_EQ(Curl().easySetopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    Curl().easyCleanup(handle);
}
