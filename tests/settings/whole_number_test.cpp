// The baud selector's text and a stored decimal value, read as a whole number.
#include "settings/whole_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// No value in expected means that the text must be refused.
struct Case {
  std::string_view text;
  std::optional<std::int32_t> expected;
};

class WholeNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(WholeNumberTest, ReadsOnlyOptionallySignedDecimalsWithin32Bits) {
  EXPECT_EQ(ParseWholeNumber(GetParam().text), GetParam().expected) << GetParam().text;
}

// The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
// before the minus is applied. Both limits are paired with the number just past them, which must
// give no value instead of wrapping round. Blanks and hexadecimal are refused here, although
// ReadInteger accepts them. The last text gives its length, since a plain literal would end at the
// NUL and read as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeNumberTest,
    ::testing::Values(Case{"9600", 9600}, Case{"0", 0}, Case{"+5", 5}, Case{"-5", -5},
                      Case{"007", 7}, Case{"2147483647", 2147483647},
                      Case{"-2147483648", -2147483647 - 1}, Case{"2147483648", std::nullopt},
                      Case{"-2147483649", std::nullopt}, Case{"99999999999999999999", std::nullopt},
                      Case{"", std::nullopt}, Case{"+", std::nullopt}, Case{"-", std::nullopt},
                      Case{"输入", std::nullopt}, Case{" 9600", std::nullopt},
                      Case{"9600 ", std::nullopt}, Case{"96 00", std::nullopt},
                      Case{"0x10", std::nullopt}, Case{"$10", std::nullopt},
                      Case{"1.5", std::nullopt}, Case{"+-1", std::nullopt},
                      Case{"１２", std::nullopt},  // full-width digits are not decimal digits here
                      Case{std::string_view("1\0", 2), std::nullopt}));

}  // namespace
