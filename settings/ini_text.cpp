#include "settings/ini_text.h"

#include "settings/ini_characters.h"
#include "settings/ini_entries.h"

namespace ini {
namespace {

// Names are the same name when they fold alike: the one rule every reader of names follows.
bool NamesEqual(std::string_view stored, std::string_view wanted, Encoding encoding) {
  return stored.size() == wanted.size() &&
         FoldedName(stored, encoding) == FoldedName(wanted, encoding);
}

// What one pass over the file found for the wanted section and key. Offsets are into the file.
struct Findings {
  bool section_found = false;
  bool key_found = false;
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
  // The last non-blank line of the section (its header at least), and of the file: where its
  // content ends and where the next line starts; kNone when there is none.
  std::size_t section_last_line_end = kNone;
  // Equals section_last_line_end when that line has no line end; WithValue then adds one before
  // its own text.
  std::size_t section_after_last_line = kNone;
  std::size_t file_last_line_end = kNone;
  std::size_t file_after_last_line = kNone;
};

// Stops at the key, or at the end of the section when the section is there without the key.
// The lines above the first header are the section with the empty name.
Findings Scan(std::string_view file, std::string_view section, std::string_view key) {
  const Encoding encoding = EncodingOf(file);
  Findings found;
  bool in_section = section.empty();
  found.section_found = in_section;
  // Left in the first line, the byte-order mark would hide a "[" that follows it.
  std::size_t line_begin = encoding == Encoding::kUtf8 ? kUtf8Bom.size() : 0;
  while (line_begin < file.size()) {
    const LineSpan span = LineAt(file, line_begin);
    const std::string_view line = file.substr(line_begin, span.content_end - line_begin);
    const std::string_view body = TrimBlanks(line);
    if (body.empty()) {
      line_begin = span.next_line;
      continue;
    }
    // Blank lines never get here, so a new section goes above the blank lines that end the file.
    found.file_last_line_end = span.content_end;
    found.file_after_last_line = span.next_line;

    if (body.front() == '[') {
      const std::size_t close = LastCloseBracket(body, encoding);
      if (close != kNone) {
        // The file_ fields cover only the lines up to this header, which does no harm: WithValue
        // uses the section_ fields once the section is found.
        if (in_section) return found;  // the section ended without the key
        if (!found.section_found &&
            NamesEqual(TrimBlanks(body.substr(1, close - 1)), section, encoding)) {
          found.section_found = true;
          in_section = true;
          found.section_last_line_end = span.content_end;
          found.section_after_last_line = span.next_line;
        }
        line_begin = span.next_line;
        continue;
      }
    }

    if (in_section) {
      found.section_last_line_end = span.content_end;
      found.section_after_last_line = span.next_line;
      const std::size_t equals = body.find('=');
      if (equals != kNone && NamesEqual(TrimBlanks(body.substr(0, equals)), key, encoding)) {
        std::size_t value_begin = equals + 1;
        while (value_begin < body.size() && IsBlank(body[value_begin])) ++value_begin;
        // Turns positions in body into offsets in file. For "  Key = 12" at offset 100, body
        // starts at 102 and the value at 6 within it, so the value spans 108 to 110. An empty
        // value gives two equal offsets, where WithValue inserts the new text.
        const std::size_t body_offset =
            line_begin + static_cast<std::size_t>(body.data() - line.data());
        found.key_found = true;
        found.value_begin = body_offset + value_begin;
        found.value_end = body_offset + body.size();
        return found;
      }
    }
    line_begin = span.next_line;
  }
  return found;
}

}  // namespace

Encoding EncodingOf(std::string_view file) {
  return file.starts_with(kUtf8Bom) ? Encoding::kUtf8 : Encoding::kGbk;
}

// Only narrows the view, so the result still points into text; Scan and ForEachEntry subtract
// data() pointers to get offsets and depend on this.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsStorableSection(std::string_view section) {
  // The length 3 is given because a view made from the bare literal would stop before the NUL. An
  // empty name passes, as it stands for the lines above the first header.
  return section.find_first_of(std::string_view("\r\n\0", 3)) == kNone;
}

bool IsStorableKey(std::string_view key) {
  // A leading "[" is refused because the line could read as a header: key "[a" with value "b]"
  // would give "[a=b]".
  return !key.empty() && IsStorableSection(key) && key.front() != '[' && key.find('=') == kNone;
}

std::optional<std::string_view> FindStoredValue(std::string_view file, std::string_view section,
                                                std::string_view key) {
  const Findings found = Scan(file, section, key);
  if (!found.key_found) return std::nullopt;
  return file.substr(found.value_begin, found.value_end - found.value_begin);
}

std::string_view ProfileStringOf(std::string_view stored_value) {
  std::string_view text = stored_value;
  // The size test keeps a lone quote from counting as both ends. Just one pair is taken off, and
  // the cut to kMaxValueLength comes after it, so the quotes do not use up any of that length.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text.substr(0, kMaxValueLength);
}

std::optional<std::string> WithValue(std::string_view file, std::string_view section,
                                     std::string_view key, std::string_view value) {
  const Findings found = Scan(file, section, key);
  std::string result;
  if (found.key_found) {
    const std::size_t stored_length = found.value_end - found.value_begin;
    if (file.substr(found.value_begin, stored_length) == value) return std::nullopt;
    result.reserve(file.size() - stored_length + value.size());
    result.append(file.substr(0, found.value_begin));
    result.append(value);
    result.append(file.substr(found.value_end));
    return result;
  }

  std::string added;
  if (!found.section_found) {
    added.append("[").append(section).append("]\r\n");
  }
  added.append(key).append("=").append(value).append("\r\n");

  const std::size_t last_line_end =
      found.section_found ? found.section_last_line_end : found.file_last_line_end;
  const std::size_t after_last_line =
      found.section_found ? found.section_after_last_line : found.file_after_last_line;
  std::size_t insert_at = 0;
  std::string_view line_break;
  // The insertion point lies past the byte-order mark, since text put before it would make
  // EncodingOf take the file for GBK.
  if (last_line_end == kNone) {
    // The empty-named section with no line above the first header, or a file of blank lines.
    insert_at = EncodingOf(file) == Encoding::kUtf8 ? kUtf8Bom.size() : 0;
  } else {
    insert_at = after_last_line;
    // In "[a]", LF, "x=1" without a final line end both offsets are 7, so CR LF goes in first;
    // otherwise the new key would run on from "x=1".
    if (after_last_line == last_line_end) line_break = "\r\n";  // the file's last line, unended
  }
  result.reserve(file.size() + line_break.size() + added.size());
  result.append(file.substr(0, insert_at));
  result.append(line_break);
  result.append(added);
  result.append(file.substr(insert_at));
  return result;
}

}  // namespace ini
