/*
 * Runs the generator twice into separate folders and compares the two results file by file, by
 * relative path and content.
 */
#include <gtest/gtest.h>

#include "generated_show.h"

namespace {

TEST(ContentGenerator, WritesTheSameBytesOnEveryRun) {
    const std::string first = showtest::generateInto("first");
    const std::string second = showtest::generateInto("second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const auto a = showtest::filesBelow(first);
    const auto b = showtest::filesBelow(second);
    ASSERT_FALSE(a.empty());
    // With equal counts, finding every path of the first run in the second also proves the second
    // has no extra files.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a) {
        SCOPED_TRACE(path);
        auto other = b.find(path);
        ASSERT_NE(other, b.end());
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == other->second);
    }
}

}  // namespace
