// Reading as the Windows profile API does: which line an entry comes from, and which do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/test_names.h"

namespace {

// Checks which line of an INI file a read takes its number from, and when it falls back to the
// default. Most of the rules are rows of one table, each run through a single read and a batch
// read that must agree. The tests after it cover what a row cannot show: a missing file, a file
// that changes between reads of one object, and the length at which a value is cut. No row stores
// 77, so that result can only be the default.
constexpr int kDefault = 77;

// GBK characters whose trail byte is an ASCII letter or bracket:
// 丄 = 81 41 ('A'), 乤 = 81 61 ('a'), 乚 = 81 5D (']'), 乕 = 81 5B ('[').
struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  // kDefault stands both for an entry that is not found and for one whose value is not a number,
  // so a row's name has to say which is meant.
  int expected;
};

// GoogleTest finds this overload by the argument's type, so it must stay in the namespace of
// ReadCase; without it a failing row would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Asked names are UTF-8, while the file's bytes are GBK unless it starts with a byte-order mark.
// Literals are split where a digit follows a hex escape, since \xC019 would be taken as one
// escape. In the trail byte rows, folding case byte by byte would turn 81 41 into 81 61 and mix up
// two different characters. In k==5 the first "=" splits, which leaves "=5", not a number, so the
// default comes back.
const ReadCase kReadCases[] = {
    // Letter case
    {"SectionAndKeyIgnoreAsciiCase", "[dmxCONTROL]\r\nCHANNEL=3\r\n", "DMXControl", "channel", 3},
    {"MixedAsciiAndGbkKeyIgnoresAsciiCase",
     "[DMXConnect]\r\nMARK AFTER BREAK\xCA\xB1\xBC\xE4=6\r\n", "dmxconnect", "Mark After Break时间",
     6},
    {"InnerBlanksOfKeyCount", "[DMXConnect]\r\nMarkAfterBreak\xCA\xB1\xBC\xE4=6\r\n", "DMXConnect",
     "Mark After Break时间", kDefault},
    {"GbkKeyMatchesItsBytes",
     "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
     "19=100\r\n",
     "DMXControl", "通道19", 100},
    {"GbkKeyOtherDigitsIsOtherKey",
     "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
     "190=100\r\n",
     "DMXControl", "通道19", kDefault},
    {"Utf8BytesInGbkFileAreOtherKey", "[DMXControl]\r\n通道19=100\r\n", "DMXControl", "通道19",
     kDefault},
    // GBK double-byte characters
    {"TrailByteLetterMatchesExactly", "[S]\r\n\x81\x41=1\r\n", "S", "丄", 1},
    {"TrailByteLetterNotCaseFolded", "[S]\r\n\x81\x41=1\r\n", "S", "乤", kDefault},
    {"TrailByteLetterNotCaseFoldedOtherWay", "[S]\r\n\x81\x61=1\r\n", "S", "丄", kDefault},
    {"TrailByteBracketIsNoSectionEnd", "[\x81\x5D]\r\nk=1\r\n", "乚", "k", 1},
    {"KeyStartingWithBracketCannotBeAsked", "[S]\r\n[a\x81\x5D=2\r\n", "S", "[a乚", kDefault},
    {"LineWithOnlyTrailBracketStaysInSection", "[S]\r\n[\x81\x5D\r\nk=1\r\n", "S", "k", 1},
    {"TrailByteOpenBracketInKey", "[S]\r\n\x81\x5Bk=4\r\n", "S", "乕k", 4},
    {"SectionWithTrailByteLetters", "[\x81\x41\x81\x61]\r\nk=5\r\n", "丄乤", "k", 5},
    {"SectionWithTrailByteLettersOtherCase", "[\x81\x41\x81\x61]\r\nk=5\r\n", "乤丄", "k",
     kDefault},
    // Blanks, "=" and quotes
    {"BlanksAndTabsAroundEverything", " \t[ S \t]\t \r\n \t k \t = \t 5 \t \r\n", "S", "k", 5},
    {"NamesAskedWithBlanksAreTrimmed", "[S]\r\nk=5\r\n", "  S\t", "\tk  ", 5},
    {"OnlyFirstEqualsSplits", "[S]\r\nk==5\r\n", "S", "k", kDefault},
    {"KeyWithEqualsCannotBeAsked", "[S]\r\nk=x=5\r\n", "S", "k=x", kDefault},
    {"DoubleQuotesStripped", "[S]\r\nk=\"5\"\r\n", "S", "k", 5},
    {"SingleQuotesStripped", "[S]\r\nk='5'\r\n", "S", "k", 5},
    {"UnmatchedQuotesKept", "[S]\r\nk=\"5'\r\n", "S", "k", kDefault},
    {"OpeningQuoteOnlyKept", "[S]\r\nk=\"5\r\n", "S", "k", kDefault},
    {"BlanksInsideQuotesKept", "[S]\r\nk=\" 5\"\r\n", "S", "k", kDefault},
    {"EmptyQuotes", "[S]\r\nk=\"\"\r\n", "S", "k", kDefault},
    // Duplicates
    {"FirstDuplicateKeyWins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", 1},
    {"FirstDuplicateSectionWins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", 1},
    {"KeysOfLaterDuplicateSectionUnseen", "[S]\r\na=1\r\n[S]\r\nk=2\r\n", "S", "k", kDefault},
    {"FirstKeyWinsEvenIfNotANumber", "[S]\r\nk=abc\r\nk=2\r\n", "S", "k", kDefault},
    // Lines that are no entry
    {"LineWithoutEqualsIsNoEntry", "[S]\r\nk\r\nk=3\r\n", "S", "k", 3},
    {"CommentLineIsNoEntryOfThatKey", "[S]\r\n;k=3\r\n", "S", "k", kDefault},
    {"KeyAboveFirstHeaderIsNotOfIt", "k=1\r\n[S]\r\n", "S", "k", kDefault},
    {"KeyInOtherSection", "[T]\r\nk=1\r\n[S]\r\n", "S", "k", kDefault},
    {"HeaderWithoutBracketIsNoHeader", "[T]\r\nk=1\r\n[S\r\nk=2\r\n", "S", "k", kDefault},
    {"HeaderWithoutBracketKeepsSectionOpen", "[T]\r\n[S\r\nk=2\r\n", "T", "k", 2},
    {"HeaderUpToLastBracket", "[a]b]\r\nk=1\r\n", "a]b", "k", 1},
    {"TextAfterHeaderIgnored", "[S] ; comment\r\nk=1\r\n", "S", "k", 1},
    // The section with the empty name: the lines above the first header
    {"KeyAboveFirstHeaderIsOfTheEmptyName", "; old\r\nk=1\r\n[S]\r\nk=2\r\n", "", "k", 1},
    {"EmptyNameEndsAtFirstHeader", "a=1\r\n[S]\r\nk=2\r\n", "", "k", kDefault},
    {"EmptyNameAfterBom", "\xEF\xBB\xBFk=3\r\n[S]\r\n", "", "k", 3},
    {"EmptyNameAskedWithBlanks", "k=4\r\n", " \t", "k", 4},
    {"BracketsHeaderIsALaterDuplicate", "[]\r\nk=1\r\n", "", "k", kDefault},
    {"BracketsHeaderIsALaterDuplicateOfLines", "a=1\r\n[]\r\nk=1\r\n", "", "k", kDefault},
    {"EmptyKeyName", "[S]\r\n=1\r\n", "S", "", kDefault},
    // Line endings
    {"Lf", "[S]\nk=1\n", "S", "k", 1},
    {"Crlf", "[S]\r\nk=1\r\n", "S", "k", 1},
    {"NoFinalNewline", "[S]\r\nk=1", "S", "k", 1},
    {"ExtraCrBeforeLf", "[S]\r\r\nk=1\r\r\n", "S", "k", 1},
    {"MixedEndings", "[A]\na=1\r\n[S]\r\nk=1\nz=2", "S", "z", 2},
    {"ClassicMacFile", "[A]\ra=1\r[S]\rk=5\rz=2\r", "S", "z", 2},
    {"ClassicMacFileFirstKey", "[S]\rk=5\r", "S", "k", 5},
    {"ClassicMacSectionsStaySeparate", "[A]\ra=1\r[S]\rk=5\r", "A", "k", kDefault},
    {"LoneCrEndsLineAmongCrlf", "[S]\r\nk=1\rz=2\r\n", "S", "k", 1},
    {"LoneCrEndsValue", "[S]\nk=7\r", "S", "k", 7},
    {"LoneCrEndsHeader", "[T]\r\n[S]\rk=1\r\n", "S", "k", 1},
    {"LoneCrSplitsHeaderWithoutBracket", "[T]\r\n[S\r]\r\nk=1\r\n", "T", "k", 1},
    {"CrCrLfIsTwoLineEnds", "[S]\r\r\nk=1\r\r\nz=2", "S", "z", 2},
    // Byte-order mark
    {"Utf8BomFileUtf8Names", "\xEF\xBB\xBF[DMXControl]\r\n通道19=100\r\n", "DMXControl", "通道19",
     100},
    {"Utf8BomFileGbkBytesAreOtherKey",
     "\xEF\xBB\xBF[DMXControl]\r\n\xCD\xA8\xB5\xC0"
     "19=100\r\n",
     "DMXControl", "通道19", kDefault},
    {"Utf8BomFileFirstLine", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", 1},
    {"BomLaterInFileIsText", "[S]\r\n\xEF\xBB\xBFk=1\r\n", "S", "k", kDefault},
    // Names that cannot be in a GBK file
    {"NameWithoutGbkCharacter", "[S]\r\n?=1\r\n", "S", "\xF0\x9F\x98\x80", kDefault},
    {"InvalidUtf8Name", "[S]\r\n\xFF=1\r\n", "S", "\xFF", kDefault},
};

// Holds no state: the folder is made in the test body, so each row starts with an empty one.
class ReadRules : public testing::TestWithParam<ReadCase> {};

// The batch asks for a missing key first and then for the row's key twice. Results must therefore
// come back in the order asked, a miss must not stop the later lookups, and a repeated key must be
// answered both times.
TEST_P(ReadRules, FindsTheEntry) {
  const ReadCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, c.file);
  EXPECT_EQ(IniFile(file).ReadInteger(c.section, c.key, kDefault), c.expected);
  // Many keys from one reading: each as its own read finds it.
  EXPECT_EQ(IniFile(file).ReadIntegers(c.section, {"no such key", c.key, c.key}, kDefault),
            (std::vector<int>{kDefault, c.expected, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadRules, testing::ValuesIn(kReadCases), NameFromName());

// Building the object and reading need no file. The defaults 0, 4 and 255 differ, so one fixed
// fallback value could not pass.
TEST(IniRead, MissingFileGivesEveryDefault) {
  ScratchDir dir;
  const IniFile ini(dir / "Config.ini");
  EXPECT_EQ(ini.ReadInteger("Connect", "电脑串口", 0), 0);
  EXPECT_EQ(ini.ReadInteger("Connect", "波特率", 4), 4);
  EXPECT_EQ(ini.ReadInteger("DMXControl", "通道512", 255), 255);
  EXPECT_TRUE(dir.Names().empty()) << "a read created something";
}

// One object lives through four states of the file: missing, k=1, k=2 and removed. Contents kept
// from an earlier read would give a wrong answer at the next step, so a change made by another
// program is seen at once.
TEST(IniRead, EveryReadGoesToTheFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), kDefault);
  WriteBytes(file, "[S]\r\nk=1\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 1);
  WriteBytes(file, "[S]\r\nk=2\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 2);
  fs::remove(file);
  // The default again, not the 2 that was read last.
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), kDefault);
}

// Leading zeros make the length visible in the number: the whole text reads as 5, while the text
// without its last digit reads as 0. Both differ from kDefault, so a cut value is told apart from
// one that was refused.
TEST(IniRead, ValueCutAt2047Bytes) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const IniFile ini(file);
  // 2046 zeros and a 5: 2047 bytes, whole.
  WriteBytes(file, "[S]\r\nk=" + std::string(2046, '0') + "5\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 5);
  // 2047 zeros and a 5: the 5 is cut off.
  WriteBytes(file, "[S]\r\nk=" + std::string(2047, '0') + "5\r\n");
  // The result is 0 and not kDefault: a value that is too long is shortened and still counts as a
  // number.
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 0);
  // 2047 zeros and junk beyond the cut: the junk is never seen.
  WriteBytes(file, "[S]\r\nk=" + std::string(2047, '0') + "junk\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 0);
  // Quotes are taken off before the cut.
  WriteBytes(file, "[S]\r\nk=\"" + std::string(2046, '0') + "7\"\r\n");
  // The stored text is 2049 bytes with its quotes and 2047 without them. Cutting first would drop
  // the 7 and the closing quote, and an opening quote alone is kept as text, which is not a number
  // and would give kDefault.
  EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 7);
}

}  // namespace
