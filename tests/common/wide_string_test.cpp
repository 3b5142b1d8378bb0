#include "common/wide_string.h"

#include <gtest/gtest.h>

namespace {

TEST(WideString, RoundTripsEveryEncodingLength) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  const std::optional<std::u16string> wide = common::utf8_to_utf16(text);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(*wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF}));
  EXPECT_EQ(common::utf16_to_utf8(*wide), text);
}

TEST(WideString, EmptyStaysEmpty) {
  EXPECT_EQ(common::utf8_to_utf16(""), std::u16string());
  EXPECT_EQ(common::utf16_to_utf8(u""), std::string());
}

TEST(WideString, RejectsInvalidUtf8) {
  EXPECT_FALSE(common::utf8_to_utf16("a\xED\xA0\x80").has_value());
  EXPECT_FALSE(common::utf8_to_utf16("\xC0\x80").has_value());
}

TEST(WideString, RejectsUnpairedSurrogates) {
  const std::u16string lone_high{u'a', 0xD800};
  const std::u16string lone_low{0xDC00, u'a'};
  const std::u16string reversed{0xDC00, 0xD800};
  const std::u16string high_then_letter{0xD800, u'a'};
  EXPECT_FALSE(common::utf16_to_utf8(lone_high).has_value());
  EXPECT_FALSE(common::utf16_to_utf8(lone_low).has_value());
  EXPECT_FALSE(common::utf16_to_utf8(reversed).has_value());
  EXPECT_FALSE(common::utf16_to_utf8(high_then_letter).has_value());
}

}  // namespace
