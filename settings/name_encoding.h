#pragma once
// Section and key names as the file stores them: GBK (code page 936) bytes, or UTF-8 in a file
// that starts with a UTF-8 byte-order mark.

#include <optional>
#include <string>
#include <string_view>

namespace ini {

enum class Encoding { kGbk, kUtf8 };

// The bytes of utf8 in the given encoding, through glibc's iconv ("GBK", which glibc also
// knows as "CP936"). Nothing when utf8 is not valid UTF-8 or holds a character GBK lacks.
std::optional<std::string> EncodeName(std::string_view utf8, Encoding encoding);

// The other way: stored bytes in the given encoding as UTF-8. Nothing when they are not valid
// in that encoding.
std::optional<std::string> DecodeText(std::string_view stored, Encoding encoding);

}  // namespace ini
