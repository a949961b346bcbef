// libcurl loaded on demand: a library that is missing or is not libcurl is refused with a logged
// error instead of a crash, and the real one answers.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/net/curl_api.hpp"

TEST(CurlApi, AMissingOrWrongLibraryIsRefusedAndTheRealOneLoads) {
#ifndef ZULAN_CURL_LINKED
    zl::log::set_quiet(true);
    zl::log::reset_counts();
    EXPECT_EQ(zl::net::load_curl_api("libzulan-no-such-library.so.4"), nullptr);
    // A real library with none of libcurl's calls.
    EXPECT_EQ(zl::net::load_curl_api("libm.so.6"), nullptr);
    EXPECT_EQ(zl::log::count(zl::log::Level::Error), 2);
    zl::log::set_quiet(false);
#endif
    const zl::net::CurlApi* api = zl::net::curl_api();
    ASSERT_NE(api, nullptr);
    EXPECT_TRUE(zl::net::curl_loaded());
    EXPECT_STREQ(api->easy_strerror(CURLE_OK), "No error");
}
