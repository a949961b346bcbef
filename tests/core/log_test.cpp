/*
 * Checks that content warnings repeated for the same kind and name count once, and that none count
 * at all when ZULAN_CONTENT_WARNINGS is undefined.
 */
#include "engine/core/log.hpp"

#include <gtest/gtest.h>

TEST(Log, ContentWarningIsLoggedOncePerName) {
    zl::log::set_quiet(true);
    zl::log::reset_counts();
    zl::log::content_warning("object", "txt_coin");
    zl::log::content_warning("object", "txt_coin");
    zl::log::content_warning("object", "bar_petrol");
#ifdef ZULAN_CONTENT_WARNINGS
    EXPECT_EQ(zl::log::count(zl::log::Level::Warn), 2);
#else
    EXPECT_EQ(zl::log::count(zl::log::Level::Warn), 0);
#endif
    zl::log::set_quiet(false);
}
