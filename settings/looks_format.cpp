/*
 * Converts between the looks file's text and looks in memory. ParseLooks walks the section's
 * entries once, checking the number of entries, the name, duplicates, the value and the number of
 * looks in that order; the first check that fails gives the reason passed to Skip. LookValueOf and
 * PositionsOf are each other's inverse for a single value.
 */
#include "settings/looks_format.h"

#include <unordered_set>

#include "settings/ini_entries.h"
#include "settings/ini_text.h"
#include "settings/look_names.h"
#include "settings/name_encoding.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void Skip(ParsedLooks& parsed, int line, std::string name, LookSkip reason) {
  if (parsed.skipped.size() < kMaxSkippedListed) {
    parsed.skipped.push_back({line, std::move(name), reason});
  } else {
    ++parsed.more_skipped;
  }
}

}  // namespace

std::string LookValueOf(const LookPositions& positions) {
  std::string value;
  value.reserve(kLookValueLength);
  for (const std::uint8_t position : positions) {
    // The high digit comes first: position 200 is 12 * 16 + 8 and becomes "C8".
    value += kHexDigits[position >> 4];
    value += kHexDigits[position & 15];
  }
  return value;
}

std::optional<LookPositions> PositionsOf(std::string_view value, LookSkip* reason) {
  LookSkip why = LookSkip::kBadLength;
  std::optional<LookPositions> positions;
  if (value.size() == kLookValueLength) {
    positions.emplace();
    for (std::size_t i = 0; i < kLookChannels; ++i) {
      const int high = DigitValue(value[2 * i]);
      const int low = DigitValue(value[2 * i + 1]);
      if (high < 0 || low < 0) {
        // One bad digit voids the whole value, so that no half-read positions get out.
        positions.reset();
        why = LookSkip::kBadDigits;
        break;
      }
      (*positions)[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
  }
  if (!positions && reason) *reason = why;
  return positions;
}

ParsedLooks ParseLooks(std::string_view file) {
  const ini::Encoding encoding = ini::EncodingOf(file);
  ParsedLooks parsed;
  std::unordered_set<std::string> names_seen;
  std::size_t entries = 0;
  ini::ForEachEntry(file, kLooksSection, [&](const ini::EntryLine& entry) {
    // Counts good and bad entries alike, before any decoding or storing of names.
    if (++entries > kMaxLookEntries) {
      Skip(parsed, entry.line_number, std::string(), LookSkip::kTooMany);
      return;
    }
    // A UTF-8 file spends up to three bytes on a character that GBK stores in two.
    std::optional<std::string> name;
    if (entry.key.size() <= 2 * kMaxLookNameBytes) name = ini::DecodeText(entry.key, encoding);
    if (!name || !IsStorableLookName(*name)) {
      Skip(parsed, entry.line_number, std::string(), LookSkip::kBadName);
      return;
    }
    // The name is taken before its value is checked: if the first entry has bad digits, a later
    // good one of that name is still a duplicate.
    if (!names_seen.insert(ini::FoldedName(entry.key, encoding)).second) {
      Skip(parsed, entry.line_number, std::move(*name), LookSkip::kDuplicateName);
      return;
    }
    LookSkip reason = LookSkip::kBadLength;
    const std::optional<LookPositions> positions = PositionsOf(entry.value, &reason);
    if (!positions) {
      Skip(parsed, entry.line_number, std::move(*name), reason);
    } else if (parsed.looks.size() >= kMaxLooks) {
      // Tested after the value, so a damaged entry is reported with its own reason even when the
      // looks are full.
      Skip(parsed, entry.line_number, std::move(*name), LookSkip::kTooMany);
    } else {
      parsed.looks.push_back({std::move(*name), *positions});
    }
  });
  return parsed;
}
