// libFuzzer target: the looks file's text on arbitrary bytes. Parsing holds its bounds; every
// look read is what the profile rules read for its name, under a name that can be stored and
// that no other look has; and a look stored into the bytes reads back after the others, which
// stay as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"
#include "settings/look_names.h"
#include "settings/looks_format.h"
#include "settings/name_encoding.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// Whether look is the look the profile rules read for its name in file.
bool ReadsAsItsEntry(std::string_view file, const Look& look) {
  const std::optional<std::string> key = ini::EncodeName(look.name, ini::EncodingOf(file));
  if (!key) return false;
  const std::optional<std::string_view> stored = ini::FindStoredValue(file, kLooksSection, *key);
  return stored && PositionsOf(*stored) == look.positions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const ParsedLooks parsed = ParseLooks(file);
  Check(parsed.looks.size() <= kMaxLooks, "more looks than the most");
  Check(parsed.skipped.size() <= kMaxSkippedListed, "more skipped looks listed than the most");
  for (std::size_t i = 0; i < parsed.looks.size(); ++i) {
    const Look& look = parsed.looks[i];
    Check(IsStorableLookName(look.name), "a look under a name that cannot be stored");
    Check(ReadsAsItsEntry(file, look), "a look that is not what its entry reads");
    for (std::size_t j = 0; j < i; ++j) {
      Check(!SameLookName(parsed.looks[j].name, look.name), "two looks of one name");
    }
  }

  // A new look, named and filled from the input so that both vary.
  const std::string name = NextDefaultLookName([&parsed] {
    std::vector<std::string> names;
    for (const Look& look : parsed.looks) names.push_back(look.name);
    return names;
  }());
  LookPositions positions;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = size == 0 ? 0 : data[i % size];
  }
  const std::optional<std::string> key = ini::EncodeName(name, ini::EncodingOf(file));
  Check(key.has_value(), "a default name the file cannot hold");
  const std::optional<std::string> stored =
      ini::WithValue(file, kLooksSection, *key, LookValueOf(positions));
  Check(stored.has_value(), "a new look changed nothing");
  const ParsedLooks after = ParseLooks(*stored);
  // A name no entry had goes after the last entry: if it loads (the looks' limits may keep it
  // out), it is the last look, behind the others as they were.
  const bool had_entry = ini::FindStoredValue(file, kLooksSection, *key).has_value();
  const bool loads = std::any_of(after.looks.begin(), after.looks.end(),
                                 [&name](const Look& look) { return look.name == name; });
  Check(loads || had_entry || parsed.looks.size() == kMaxLooks ||
            parsed.skipped.size() + parsed.more_skipped + parsed.looks.size() >= kMaxLookEntries,
        "a new look within the limits did not load");
  if (loads && !had_entry) {
    Check(after.looks.size() == parsed.looks.size() + 1, "a look came or went with the new one");
    for (std::size_t i = 0; i < parsed.looks.size(); ++i) {
      Check(after.looks[i] == parsed.looks[i], "a look changed with the new one");
    }
    Check(after.looks.back() == (Look{name, positions}), "the new look is not last as stored");
  }
  return 0;
}
