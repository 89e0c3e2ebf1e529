#pragma once
// The INI text model, on the file's bytes as they are: finding an entry as the Windows profile
// API does, and setting one while leaving every other byte as it was.
//
// Lines end at LF, CR LF or a lone CR, so that files of Windows, Unix and classic Mac OS and a
// missing final newline all read alike; blanks and tabs around names, the "=" and values are
// not part of them. A line whose first non-blank character is "[" and that holds a "]" is a
// section header; its name is what lies between the "[" and the last "]". Another line with an
// "=" is an entry of the section above it; its key is what lies before the first "=". Any other
// line (a comment, a key without "=") is no entry. The lines before the first header are the
// section with the empty name. The first of duplicate sections (for the empty name that is the
// one above the first header, even without lines; a later "[]" is a duplicate), and in it the
// first of duplicate keys, is the one read and written. A write changes only the value's bytes
// or adds lines of its own, ended by CR LF; every line end already in the file stays as it is.
//
// Names compare without regard to ASCII letter case. In a GBK file a double-byte character
// (lead byte 81..FE, trail byte 40..7E or 80..FE) is one unit: it compares exactly and its
// trail byte is never a letter or a "]". A file that starts with a UTF-8 byte-order mark is a
// UTF-8 file; there every byte of 80..FF compares exactly.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/name_encoding.h"

namespace ini {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The longest value text a read returns, as the profile API's 2048-character buffer does.
inline constexpr std::size_t kMaxValueLength = 2047;

Encoding EncodingOf(std::string_view file);

// Strips blanks and tabs at both ends (of a name, a line or a value).
std::string_view TrimBlanks(std::string_view text);

// Whether a name, trimmed and in the file's encoding, can be written so that it reads back as
// itself: no CR, LF or NUL; a key also not empty, without "=" and not starting with "[".
bool IsStorableSection(std::string_view section);
bool IsStorableKey(std::string_view key);

// The entry's value as stored, blanks around it left out (quotes kept), or nothing when the
// section or key is missing. section and key are trimmed and in the file's encoding.
std::optional<std::string_view> FindStoredValue(std::string_view file, std::string_view section,
                                                std::string_view key);

// What a read returns for a stored value: without matching surrounding quotes, cut at
// kMaxValueLength bytes.
std::string_view ProfileStringOf(std::string_view stored_value);

// The file with the entry set to value: the stored value replaced in its line, or a new
// line "key=value" CRLF after the last non-blank line of the section (at the file's start for
// the empty-named section without lines), or a new section "[section]" CRLF + that line after
// the last non-blank line of the file. Nothing when the
// entry already stores exactly value. section and key must be storable.
std::optional<std::string> WithValue(std::string_view file, std::string_view section,
                                     std::string_view key, std::string_view value);

}  // namespace ini
