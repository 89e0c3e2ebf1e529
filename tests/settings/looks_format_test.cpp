// The looks file's text: which entries load as looks, in which order, and why the others are
// skipped; and that reading holds its bounds whatever the file.
#include "settings/looks_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/ini_text.h"
#include "settings/name_encoding.h"
#include "tests/support/test_names.h"

namespace {

// A value of 512 equal positions.
std::string ValueOf(int position, bool lower_case = false) {
  // Forms the digits by hand instead of calling LookValueOf, so that the parser is checked against
  // an independent text. For 0xA0 the high half gives "A" and the low half "0", and the pair is
  // repeated to 1024 characters.
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = lower_case ? kLower : kUpper;
  std::string value;
  for (std::size_t i = 0; i < kLookChannels; ++i) {
    value += digits[position >> 4];
    value += digits[position & 15];
  }
  return value;
}

LookPositions AllAt(int position) {
  LookPositions positions;
  positions.fill(static_cast<std::uint8_t>(position));
  return positions;
}

const std::string kGbkLook1 =
    "\xB3\xA1\xBE\xB0"
    "1";                                                         // 场景1
const std::string kGbkBeforeClear = "\xC7\xE5\xBF\xD5\xC7\xB0";  // 清空前

// Looks are listed by their UTF-8 names with one position for all channels. Skipped entries give
// the line, counted from 1 over the whole file, then the name and the reason.
struct ParseCase {
  const char* what;
  std::string file;
  std::vector<std::pair<std::string, int>> looks;  // name, every position
  std::vector<SkippedLook> skipped;

  friend void PrintTo(const ParseCase& row, std::ostream* out) { *out << row.what; }
};

class ParseLooksTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseLooksTest, LoadsTheLooksAndSkipsTheRest) {
  const ParseCase& row = GetParam();
  const ParsedLooks parsed = ParseLooks(row.file);
  std::vector<Look> expected;
  // Each row's short form is spread out to a full look here, so the comparison covers every
  // channel as well as name and order.
  for (const auto& [name, position] : row.looks) expected.push_back({name, AllAt(position)});
  EXPECT_EQ(parsed.looks, expected);
  EXPECT_EQ(parsed.skipped, row.skipped);
  // No row skips enough entries to overflow the list, so nothing may be left merely counted.
  EXPECT_EQ(parsed.more_skipped, 0u);
}

// The two digits differ in both values, so swapped halves would show: 0x0B would read as 0xB0.
// They stand above the table because it copies them while it is being initialised.
const std::string kA = ValueOf(0xA0);
const std::string kB = ValueOf(0x0B);

// Length is judged before digits. The quoted value has 1026 characters and so fails by length,
// while 1023 digits and a "G", or 1020 digits and four GBK bytes, make the full 1024 and fail by
// digit. An entry that is skipped still claims its name, so a good one below it counts as a
// duplicate. A bad name is reported as empty, leaving the line number to find it by.
const ParseCase kParseCases[] = {
    {"empty file", "", {}, {}},
    {"no looks section", "[Other]\r\nA=" + kA + "\r\n", {}, {}},
    {"section without entries", "[Looks]\r\n", {}, {}},
    {"GBK names",
     "[Looks]\r\n" + kGbkLook1 + "=" + kA + "\r\n" + kGbkBeforeClear + "=" + kB,
     {{"场景1", 0xA0}, {"清空前", 0x0B}},
     {}},
    {"file order, not name order",
     "[Looks]\r\nB=" + kB + "\r\nA=" + kA + "\r\n",
     {{"B", 0x0B}, {"A", 0xA0}},
     {}},
    {"lower case digits and section name",
     "[looks]\r\nA=" + ValueOf(0xAB, true) + "\r\n",
     {{"A", 0xAB}},
     {}},
    {"blanks around name and value",
     "[Looks]\r\n  Wash A \t=  " + kA + " \t\r\n",
     {{"Wash A", 0xA0}},
     {}},
    {"UTF-8 file with its mark",
     "\xEF\xBB\xBF[Looks]\r\n场景1=" + kA + "\r\n",
     {{"场景1", 0xA0}},
     {}},
    {"lone CR and LF line ends", "[Looks]\rA=" + kA + "\nB=" + kB, {{"A", 0xA0}, {"B", 0x0B}}, {}},
    {"short value skipped, the next loads",
     "[Looks]\r\nA=" + kA.substr(2) + "\r\nB=" + kB + "\r\n",
     {{"B", 0x0B}},
     {{2, "A", LookSkip::kBadLength}}},
    {"long value", "[Looks]\r\nA=" + kA + "00\r\n", {}, {{2, "A", LookSkip::kBadLength}}},
    {"empty value", "[Looks]\r\nA=\r\n", {}, {{2, "A", LookSkip::kBadLength}}},
    {"quoted value", "[Looks]\r\nA=\"" + kA + "\"\r\n", {}, {{2, "A", LookSkip::kBadLength}}},
    {"no hex digit",
     "[Looks]\r\nA=" + kA.substr(0, 1023) + "G\r\n",
     {},
     {{2, "A", LookSkip::kBadDigits}}},
    {"GBK bytes in the value",
     "[Looks]\r\nA=" + kA.substr(0, 1020) + kGbkLook1.substr(0, 4),
     {},
     {{2, "A", LookSkip::kBadDigits}}},
    {"same name in other case",
     "[Looks]\r\nwash=" + kA + "\r\nWASH=" + kB + "\r\n",
     {{"wash", 0xA0}},
     {{3, "WASH", LookSkip::kDuplicateName}}},
    {"a bad look hides a later one of its name",
     "[Looks]\r\nA=0\r\nA=" + kA + "\r\n",
     {},
     {{2, "A", LookSkip::kBadLength}, {3, "A", LookSkip::kDuplicateName}}},
    {"key not GBK",
     "[Looks]\r\n\xFF\xFF=" + kA + "\r\nB=" + kB,
     {{"B", 0x0B}},
     {{2, "", LookSkip::kBadName}}},
    {"key too long",
     "[Looks]\r\n" + std::string(65, 'x') + "=" + kA + "\r\n",
     {},
     {{2, "", LookSkip::kBadName}}},
    {"empty key", "[Looks]\r\n=" + kA + "\r\n", {}, {{2, "", LookSkip::kBadName}}},
    {"key starting with a bracket",
     "[Looks]\r\n[x=" + kA + "\r\n",
     {},
     {{2, "", LookSkip::kBadName}}},
    {"control character in the key",
     "[Looks]\r\na\x01=" + kA + "\r\n",
     {},
     {{2, "", LookSkip::kBadName}}},
    {"lines without equals and comments are no looks",
     "; notes\r\n[Looks]\r\njust text\r\nA=" + kA + "\r\n",
     {{"A", 0xA0}},
     {}},
    {"a later section of the same name is unseen",
     "[Looks]\r\nA=" + kA + "\r\n[Other]\r\n[LOOKS]\r\nB=" + kB + "\r\n",
     {{"A", 0xA0}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Files, ParseLooksTest, testing::ValuesIn(kParseCases), NameFromWhat());

// The names are all different, so none is skipped as a duplicate. Entry Li stands on line i + 2,
// below the section line.
std::string ManyLooks(std::size_t count, const std::string& value) {
  std::string file = "[Looks]\r\n";
  for (std::size_t i = 0; i < count; ++i) file += "L" + std::to_string(i) + "=" + value + "\r\n";
  return file;
}

TEST(ParseLooksLimits, LooksBeyondTheMostAreSkipped) {
  const ParsedLooks parsed = ParseLooks(ManyLooks(kMaxLooks + 3, kA));
  ASSERT_EQ(parsed.looks.size(), kMaxLooks);
  EXPECT_EQ(parsed.looks.back().name, "L" + std::to_string(kMaxLooks - 1));
  ASSERT_EQ(parsed.skipped.size(), 3u);
  EXPECT_EQ(parsed.skipped[0], (SkippedLook{static_cast<int>(kMaxLooks) + 2,
                                            "L" + std::to_string(kMaxLooks), LookSkip::kTooMany}));
}

// The value "0" is too short, so every entry is skipped. The list stops at its limit and the other
// 50 are only counted.
TEST(ParseLooksLimits, SkippedLooksBeyondTheListAreCounted) {
  const ParsedLooks parsed = ParseLooks(ManyLooks(kMaxSkippedListed + 50, "0"));
  EXPECT_TRUE(parsed.looks.empty());
  EXPECT_EQ(parsed.skipped.size(), kMaxSkippedListed);
  EXPECT_EQ(parsed.more_skipped, 50u);
}

// A file as large as may be read, of nothing but entries: the names held stay bounded, and
// every entry is accounted for.
TEST(ParseLooksLimits, HugeFileOfEntries) {
  std::string file = "[Looks]\n";
  std::size_t entries = 0;
  // Each entry is 3 bytes, so the check for 4 keeps the finished text below the limit. With no
  // value, none of the entries can load, whatever reason each is given.
  while (file.size() + 4 < kMaxLooksFileBytes) {
    file += "a=\n";
    ++entries;
  }
  const ParsedLooks parsed = ParseLooks(file);
  EXPECT_TRUE(parsed.looks.empty());
  EXPECT_EQ(parsed.skipped.size(), kMaxSkippedListed);
  EXPECT_EQ(parsed.skipped.size() + parsed.more_skipped, entries);
}

// Late has a good value but comes after kMaxLookEntries others, so it is not loaded. It still
// counts: kMaxLookEntries + 1 entries are skipped in all, less those that are listed.
TEST(ParseLooksLimits, GoodLooksAmongManyBadEntriesBeyondTheEntryLimit) {
  std::string file = ManyLooks(kMaxLookEntries, "0");
  file += "Late=" + kA + "\r\n";
  const ParsedLooks parsed = ParseLooks(file);
  EXPECT_TRUE(parsed.looks.empty());
  EXPECT_EQ(parsed.more_skipped, kMaxLookEntries + 1 - kMaxSkippedListed);
}

// Every look read is what the profile rules read for its name: one reading of the file.
TEST(ParseLooksAgreement, EachLookIsWhatItsEntryReads) {
  // In GBK, \x81\x5D is one character whose second byte equals "]". The line "[\x81\x5D" therefore
  // has no closing bracket and must not end the section, or B and c would be lost. The A in [x]
  // and the D in [after] lie outside, which leaves three looks, with CR LF, CR and LF line ends
  // among them.
  const std::string file = "\r\n[x]\r\nA=" + kB + "\r\n[Looks]\r\n\x81\x5D=" + kA +
                           "\r\n[\x81\x5D\r\n  B =" + kB + "\rc=" + kA + "\n[after]\r\nD=" + kA;
  const ParsedLooks parsed = ParseLooks(file);
  ASSERT_EQ(parsed.looks.size(), 3u);
  for (const Look& look : parsed.looks) {
    // Looks carry UTF-8 names while the lookup compares stored bytes, so the name has to go back
    // to GBK first.
    const std::optional<std::string> key = ini::EncodeName(look.name, ini::Encoding::kGbk);
    ASSERT_TRUE(key);
    const std::optional<std::string_view> stored = ini::FindStoredValue(file, kLooksSection, *key);
    ASSERT_TRUE(stored) << look.name;
    EXPECT_EQ(PositionsOf(*stored), look.positions) << look.name;
  }
}

// Channel i takes the two digits from offset 2 * i. 0x0D keeps its leading zero, so the value
// starts "FF0D00", and offset 1020 is channel 510, still 0, followed by 0x7A for channel 511.
TEST(LookValue, HoldsEachPositionAsTwoDigits) {
  LookPositions positions = AllAt(0);
  positions[0] = 0xFF;
  positions[1] = 0x0D;
  positions[511] = 0x7A;
  const std::string value = LookValueOf(positions);
  ASSERT_EQ(value.size(), kLookValueLength);
  EXPECT_EQ(value.substr(0, 6), "FF0D00");
  EXPECT_EQ(value.substr(1020), "007A");
  EXPECT_EQ(PositionsOf(value), positions);
}

}  // namespace
