// The number rules of ReadInteger, one row per stored text, read through ReadInteger.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "scratch_dir.h"
#include "settings/ini_file.h"

namespace {

constexpr int kDefault = -77;

struct NumberCase {
  std::string stored;  // the text after "k=" in the file
  int expected;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << "k=" << Escaped(c.stored); }

const NumberCase kNumberCases[] = {
    // Decimal, optionally signed, in the 32-bit range
    {"0", 0},
    {"255", 255},
    {"-1", -1},
    {"+5", 5},
    {"-0", 0},
    {"007", 7},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"2147483648", kDefault},
    {"-2147483649", kDefault},
    {"99999999999999999999", kDefault},
    // "0x" / "0X" with more after it: hexadecimal
    {"0x1F", 31},
    {"0X1f", 31},
    {"0x0", 0},
    {"0x000000001F", 31},
    {"0x7FFFFFFF", INT_MAX},
    {"0x80000000", INT_MIN},  // 32-bit patterns above 7FFFFFFF read as negative
    {"0xFFFFFFFF", -1},
    {"0x100000000", kDefault},
    {"0x", kDefault},
    {"0X", kDefault},
    {"0xG", kDefault},
    {"0x1G", kDefault},
    {"0x-1", kDefault},
    {"0x+1", kDefault},
    {"0x 1", kDefault},
    // "$": hexadecimal
    {"$1F", 31},
    {"$1f", 31},
    {"$ff", 255},
    {"$FFFFFFFF", -1},
    {"$100000000", kDefault},
    {"$", kDefault},
    {"$-1", kDefault},
    {"$ 1", kDefault},
    // No sign before hexadecimal
    {"-0x10", kDefault},
    {"+0x10", kDefault},
    {"-$10", kDefault},
    {"+$10", kDefault},
    // Not whole numbers
    {"", kDefault},
    {"abc", kDefault},
    {"5abc", kDefault},
    {"5.0", kDefault},
    {"1e3", kDefault},
    {"x1F", kDefault},
    {"1F", kDefault},
    {"00x1F", kDefault},
    {"+", kDefault},
    {"-", kDefault},
    {"--1", kDefault},
    {"- 5", kDefault},
    {"5 5", kDefault},
    {"5,0", kDefault},
    {"\xA3\xB5", kDefault},             // full-width 5 in GBK
    {std::string("5\0", 2), kDefault},  // NUL after the digit
    // Blanks around the text are not part of it; inside quotes they are
    {"  12  ", 12},
    {"\t12\t", 12},
    {"\"12\"", 12},
    {"'0x1F'", 31},
    {"\" 12\"", kDefault},
    {"\"12 \"", kDefault},
};

class NumberRules : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberRules, ReadsStoredText) {
  const NumberCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "[S]\r\nk=" + c.stored + "\r\n");
  EXPECT_EQ(IniFile(file).ReadInteger("S", "k", kDefault), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberRules, testing::ValuesIn(kNumberCases));

TEST(NumberRules, MissingEntryGivesTheDefaultItWasGiven) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "[S]\r\nother=1\r\n");
  const IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 0), 0);
  EXPECT_EQ(ini.ReadInteger("S", "k", INT_MIN), INT_MIN);
  EXPECT_EQ(ini.ReadInteger("S", "k", INT_MAX), INT_MAX);
}

TEST(NumberRules, EveryWrittenValueReadsBack) {
  ScratchDir dir;
  IniFile ini(dir / "Config.ini");
  for (const int value : {0, 1, -1, 255, 256, 1000000, INT_MAX, INT_MIN, INT_MIN + 1}) {
    ini.WriteSettings({{"S", "k", value}});
    EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), value);
  }
}

}  // namespace
