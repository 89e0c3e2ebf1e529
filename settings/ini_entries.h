#pragma once
// All the entries of one section at once, with where their lines lie: for files that hold many
// entries of one section (the looks), read in one pass and edited line by line. The rules are
// those of settings/ini_text.h: the entries listed are the ones FindStoredValue finds, and a
// name's letter case is folded as it compares.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "settings/name_encoding.h"

namespace ini {

struct EntryLine {
  std::string_view key;        // trimmed, as stored
  std::string_view value;      // trimmed, as stored (quotes kept)
  std::size_t line_begin = 0;  // offset of the line's first byte
  std::size_t line_end = 0;    // offset after its line end (LF, CR LF or CR), or the file's end
  std::size_t key_begin = 0;   // offset of the key's first byte
  int line_number = 0;         // counted from 1
};

// Hands visit each entry of the first section named section (trimmed, in the file's encoding),
// in file order, duplicates included; none when there is no such section. Holds nothing but the
// entry at hand, whatever the file.
void ForEachEntry(std::string_view file, std::string_view section,
                  const std::function<void(const EntryLine&)>& visit);

// A stored name with its ASCII letters in lower case, GBK double-byte characters left as they
// are: two names compare equal as the file's names do when their folded forms are equal.
std::string FoldedName(std::string_view stored, Encoding encoding);

}  // namespace ini
