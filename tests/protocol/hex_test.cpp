// The hex text codec, as tables of vectors and edge cases.
#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(HexDigits, AreTheSixteenUppercaseDigitsInNibbleOrder) {
  const std::string_view expected = "0123456789ABCDEF";
  // Checked first with ASSERT because substr throws once i is past the end of the sixteen expected
  // digits.
  ASSERT_EQ(HexDigits.size(), 16u);
  for (std::size_t i = 0; i < HexDigits.size(); ++i) {
    EXPECT_EQ(HexDigits[i], expected.substr(i, 1)) << "nibble " << i;
  }
}

struct IntToText {
  int value;
  const char* text;
};

// Negative input is taken by its two's complement bits: -255 ends in 01, and INT_MIN + 0xAC ends
// in AC. 155 is 9 * 16 + 11, hence 9B.
TEST(ByteToHex, KeepsTheLowEightBitsAsTwoUppercaseDigits) {
  const IntToText cases[] = {
      // Reference vectors.
      {17, "11"},
      {-1, "FF"},
      {256, "00"},
      // More.
      {0, "00"},
      {1, "01"},
      {15, "0F"},
      {16, "10"},
      {155, "9B"},
      {171, "AB"},
      {255, "FF"},
      {257, "01"},
      {-256, "00"},
      {-255, "01"},
      {0x1234, "34"},
      {INT_MAX, "FF"},
      {INT_MIN, "00"},
      {INT_MIN + 0xAC, "AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteToHex(c.value), c.text) << "value " << c.value;
}

TEST(ByteToHex, EveryByteValue) {
  for (int v = 0; v < 256; ++v) {
    const std::string text = ByteToHex(v);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(std::stoi(text, nullptr, 16), v);
    // For v = 155 the halves are 155 >> 4 = 9 and 155 & 15 = 11, so the text must be the table
    // entries 9 and B; this ties ByteToHex to HexDigits.
    EXPECT_EQ(text, std::string(HexDigits[v >> 4]) + std::string(HexDigits[v & 15]));
  }
}

// 74565 is 0x12345, so the leading 1 is dropped and 2345 remains; -65536 has sixteen zero low bits
// and reads 0000.
TEST(WordToHex, KeepsTheLowSixteenBitsHighByteFirst) {
  const IntToText cases[] = {
      // Reference vectors.
      {512, "0200"},
      {19, "0013"},
      {74565, "2345"},
      // More.
      {0, "0000"},
      {1, "0001"},
      {13, "000D"},
      {255, "00FF"},
      {256, "0100"},
      {0xAC25, "AC25"},
      {65535, "FFFF"},
      {65536, "0000"},
      {-1, "FFFF"},
      {-2, "FFFE"},
      {-65536, "0000"},
      {INT_MAX, "FFFF"},
      {INT_MIN, "0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(WordToHex(c.value), c.text) << "value " << c.value;
}

// text is a std::string, not a char pointer, so that rows with an embedded NUL keep their full
// length.
struct TextToBytes {
  std::string text;
  Bytes bytes;
};

TEST(HexTextToBytes, Vectors) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs at which a plain literal would be cut off. Some literals are split
  // in two because a hex escape takes in every hex digit after it: written together, 9A and B
  // would be one escape. In 0x1F the x ends the run, which leaves 0 as a byte of its own.
  const TextToBytes cases[] = {
      // Reference vectors.
      {"AC 25 26 0A 00139B0D", {0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D}},
      {"ac25", {0xAC, 0x25}},
      {"ABC", {0xAB, 0x0C}},
      {"A 5", {0x0A, 0x05}},
      {"", {}},
      {" ", {}},
      {"     ", {}},
      {"xyz", {}},
      // The frame templates, with and without spaces.
      {"AC 25 26 0C 0D", {0xAC, 0x25, 0x26, 0x0C, 0x0D}},
      {"AC 25 26 0B010D", {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D}},
      {"AC 25 26 0E 0D0D", {0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}},
      {"AC25260C0D", {0xAC, 0x25, 0x26, 0x0C, 0x0D}},
      // Lower and mixed case read like upper case.
      {"aBcD", {0xAB, 0xCD}},
      {"ff 0a", {0xFF, 0x0A}},
      // A run is cut into pairs from its left end; a lone last digit is a byte of its own.
      {"A", {0x0A}},
      {"ABCDE", {0xAB, 0xCD, 0x0E}},
      {"ABC D", {0xAB, 0x0C, 0x0D}},
      {"ABCxD", {0xAB, 0x0C, 0x0D}},
      {"1 2 3", {0x01, 0x02, 0x03}},
      // Pairing starts afresh after every run of non-hex characters, of any kind and length.
      {"AxB", {0x0A, 0x0B}},
      {"A--B", {0x0A, 0x0B}},
      {"0x1F", {0x00, 0x1F}},
      {"G1", {0x01}},
      {"  AC\t25\r\n26,0C;0D  ", {0xAC, 0x25, 0x26, 0x0C, 0x0D}},
      {"ghij", {}},
      {"A\0B"s, {0x0A, 0x0B}},
      {"\0\0"s, {}},
      {"A\xE9\x80\x9A"
       "B",
       {0x0A, 0x0B}},  // UTF-8 of a Chinese character as separator
      {"\xFF"
       "12\x80",
       {0x12}},
      // A single digit followed by a separator: the advance by 2 skips exactly that separator.
      {"1 23", {0x01, 0x23}},
      {"1 2 34", {0x01, 0x02, 0x34}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexTextToBytes(c.text), c.bytes) << "text \"" << c.text << "\"";
  }
}

TEST(HexTextToBytes, EveryByteFromItsUpperAndLowerCaseText) {
  for (int v = 0; v < 256; ++v) {
    // The braces make a list of one byte with the value v, not v bytes.
    const Bytes expected = {static_cast<std::uint8_t>(v)};
    std::string text = ByteToHex(v);
    EXPECT_EQ(HexTextToBytes(text), expected);
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(HexTextToBytes(text), expected);
  }
}

TEST(HexTextToBytes, EveryNonHexCharacterIsASeparator) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool hex =
        (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
    if (hex) continue;
    // With '-' this is A-B--CD-, which covers one separator, two in a row and one at the end; A
    // and B stay single digits, so 0A 0B CD must come out.
    const std::string text = std::string("A") + ch + "B" + ch + ch + "CD" + ch;
    EXPECT_EQ(HexTextToBytes(text), (Bytes{0x0A, 0x0B, 0xCD})) << "character " << c;
    EXPECT_EQ(HexTextToBytes(std::string(3, ch)), Bytes{}) << "character " << c;
  }
}

TEST(BytesToHexText, Vectors) {
  const struct {
    Bytes bytes;
    const char* text;
  } cases[] = {
      {{0xAC, 0x25, 0x26, 0x0C, 0x0D}, "AC 25 26 0C 0D"},  // reference vectors
      {{0x00}, "00"},
      {{}, ""},
      {{0xFF}, "FF"},
      {{0x00, 0x00}, "00 00"},
      {{0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D}, "AC 25 26 0A 00 13 9B 0D"},
      {{0x0A, 0xBC, 0xDE, 0xF0}, "0A BC DE F0"},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesToHexText(c.bytes), c.text);
}

TEST(BytesToHexText, RoundTripsThroughHexTextToBytes) {
  Bytes all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(v));
  const std::string text = BytesToHexText(all);
  // Two digits per byte and a space between neighbours: 512 + 255 = 767, with no space at the end.
  EXPECT_EQ(text.size(), 256u * 3 - 1);
  EXPECT_EQ(text.substr(0, 14), "00 01 02 03 04");
  EXPECT_EQ(text.substr(text.size() - 5), "FE FF");
  EXPECT_EQ(HexTextToBytes(text), all);
  // This direction holds only because text is already in the spaced uppercase form; ac25 would
  // come back as AC 25.
  EXPECT_EQ(BytesToHexText(HexTextToBytes(text)), text);
}

}  // namespace
