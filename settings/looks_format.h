#pragma once
// The looks file's text: stored stage pictures, each a name and the fader positions of the 512
// channels. An INI file of the same kind as Config.ini (settings/ini_text.h has the rules; GBK
// names, or UTF-8 in a file that starts with a UTF-8 byte-order mark), one entry per look in
// section "Looks", in the order they were made:
//
//   [Looks]
//   场景1=FFFFFF00...
//
// The key is the look's name (settings/look_names.h), the value the positions of channels 1..512
// in that order, each as two hexadecimal digits: 1024 digits, upper case when written, either
// case read. Positions, as Config.ini stores them: 0 is the top of the fader (full), 255 the
// bottom. Lines and sections other than these entries are no looks, and every change of a look
// leaves them as they are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kLooksSection = "Looks";
// The DMX universe, as the console's channel layout has it.
inline constexpr std::size_t kLookChannels = 512;
inline constexpr std::size_t kLookValueLength = 2 * kLookChannels;
// Far more than a show needs; the file the most looks make stays below a megabyte and a half.
inline constexpr std::size_t kMaxLooks = 1000;
// A larger file is none the console wrote: it is not read, nor replaced.
inline constexpr std::size_t kMaxLooksFileBytes = std::size_t{4} << 20;
// Skipped looks listed by name; of any beyond, only how many.
inline constexpr std::size_t kMaxSkippedListed = 100;
// Entries of the section beyond these are skipped unread (kTooMany), so that reading holds no
// more than this many names whatever the file.
inline constexpr std::size_t kMaxLookEntries = kMaxLooks + kMaxSkippedListed;

using LookPositions = std::array<std::uint8_t, kLookChannels>;

struct Look {
  std::string name;  // UTF-8
  LookPositions positions{};

  friend bool operator==(const Look&, const Look&) = default;
};

// Why an entry of the section is no look.
enum class LookSkip {
  kBadName,        // a key that is no look name (settings/look_names.h) or not in the encoding
  kDuplicateName,  // a name an entry above already has
  kBadLength,      // not 1024 characters
  kBadDigits,      // a character that is no hexadecimal digit
  kTooMany,        // kMaxLooks looks, or kMaxLookEntries entries, above it
};

struct SkippedLook {
  int line = 0;      // in the file, counted from 1
  std::string name;  // UTF-8; empty for kBadName
  LookSkip reason = LookSkip::kBadName;

  friend bool operator==(const SkippedLook&, const SkippedLook&) = default;
};

struct ParsedLooks {
  std::vector<Look> looks;           // at most kMaxLooks
  std::vector<SkippedLook> skipped;  // at most kMaxSkippedListed, in file order
  std::size_t more_skipped = 0;      // skipped entries beyond those listed
};

// The looks of a file's bytes; entries that are no look are skipped, the others load. Takes time
// in proportion to the bytes, and bounded memory.
ParsedLooks ParseLooks(std::string_view file);

// The value that stores positions: 1024 upper-case hex digits.
std::string LookValueOf(const LookPositions& positions);
// The positions a stored value holds, or nothing (with the reason) when it holds none.
std::optional<LookPositions> PositionsOf(std::string_view value, LookSkip* reason = nullptr);
