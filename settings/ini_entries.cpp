/*
 * Walks the file once and hands out the entries of one section as views into the caller's bytes,
 * so those bytes must outlive any view that visit keeps. ForEachEntry finds the header by
 * comparing folded names and stops at the next header. Keys are passed on unfolded; a caller that
 * matches them folds them with FoldedName.
 */
#include "settings/ini_entries.h"

#include "settings/ini_characters.h"
#include "settings/ini_text.h"

namespace ini {

std::string FoldedName(std::string_view stored, Encoding encoding) {
  std::string folded(stored);
  for (std::size_t i = 0; i < folded.size();) {
    // Steps over a GBK pair as a whole: in C4 41 the trail byte 41 stays, though alone it would be
    // an "A" and become 61.
    const std::size_t length = CharLength(folded, i, encoding);
    if (length == 1 && folded[i] >= 'A' && folded[i] <= 'Z') {
      folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
    }
    i += length;
  }
  return folded;
}

void ForEachEntry(std::string_view file, std::string_view section,
                  const std::function<void(const EntryLine&)>& visit) {
  const Encoding encoding = EncodingOf(file);
  const std::string wanted = FoldedName(section, encoding);
  // The empty name needs no header: its entries start at the top and the first header ends them.
  bool in_section = section.empty();
  bool section_seen = in_section;
  int line_number = 0;
  std::size_t line_begin = encoding == Encoding::kUtf8 ? kUtf8Bom.size() : 0;
  while (line_begin < file.size()) {
    ++line_number;
    const LineSpan span = LineAt(file, line_begin);
    const std::size_t content_end = span.content_end;
    const std::size_t next_line = span.next_line;
    const std::string_view line = file.substr(line_begin, content_end - line_begin);
    const std::string_view body = TrimBlanks(line);
    const std::size_t this_line = line_begin;
    // Moved on before the tests below, so that every continue reaches the next line.
    line_begin = next_line;
    if (body.empty()) continue;
    if (body.front() == '[') {
      const std::size_t close = LastCloseBracket(body, encoding);
      if (close != kNone) {
        if (in_section) break;  // the section ended
        if (!section_seen &&
            FoldedName(TrimBlanks(body.substr(1, close - 1)), encoding) == wanted) {
          section_seen = true;
          in_section = true;
        }
        continue;
      }
    }
    if (!in_section) continue;
    const std::size_t equals = body.find('=');
    if (equals == kNone) continue;
    EntryLine entry;
    entry.key = TrimBlanks(body.substr(0, equals));
    entry.value = TrimBlanks(body.substr(equals + 1));
    entry.line_begin = this_line;
    entry.line_end = next_line;
    entry.key_begin = static_cast<std::size_t>(entry.key.data() - file.data());
    entry.line_number = line_number;
    visit(entry);
  }
}

}  // namespace ini
