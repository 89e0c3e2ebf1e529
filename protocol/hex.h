#pragma once
// Hex text conversions through which frames are composed and logged.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A byte string: any value 0..255, zeros included.
using Bytes = std::vector<std::uint8_t>;

// Uppercase digit of each nibble value.
extern const std::array<std::string_view, 16> HexDigits;

// Two uppercase digits of the low 8 bits of value (-1 gives "FF", 256 gives "00").
std::string ByteToHex(int value);

// Four uppercase digits of the low 16 bits of value, high byte first.
std::string WordToHex(int value);

// Reads digit pairs left to right; any non-hex characters separate runs, and a run is cut into
// pairs from its left end (a lone trailing digit is a byte of its own).
Bytes HexTextToBytes(std::string_view text);

// Every byte as two uppercase digits, separated by single spaces.
std::string BytesToHexText(const Bytes& bytes);
