#include <windows.h>

#include <climits>

#include "settings/name_encoding.h"

namespace ini {
namespace {

constexpr UINT kGbkCodePage = 936;

// UTF-16 of bytes in code_page, refusing what is not valid there (for UTF-8: cut sequences,
// overlong forms, surrogates; for GBK: bytes that form no character).
std::optional<std::wstring> Widen(std::string_view bytes, UINT code_page) {
  const int length = static_cast<int>(bytes.size());
  const int wide_length =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(),
                          wide_length) != wide_length) {
    return std::nullopt;
  }
  return wide;
}

// Code page 936 bytes of wide; nothing when a character has no GBK form (the system would put
// '?' in its place, or a look-alike without WC_NO_BEST_FIT_CHARS).
std::optional<std::string> ToGbk(const std::wstring& wide) {
  const int length = static_cast<int>(wide.size());
  BOOL replaced = FALSE;
  const int gbk_length = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                             length, nullptr, 0, nullptr, &replaced);
  if (gbk_length <= 0 || replaced) return std::nullopt;
  std::string gbk(static_cast<std::size_t>(gbk_length), '\0');
  if (WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, gbk.data(),
                          gbk_length, nullptr, &replaced) != gbk_length ||
      replaced) {
    return std::nullopt;
  }
  return gbk;
}

// UTF-8 of wide.
std::string Narrow(const std::wstring& wide) {
  const int length = static_cast<int>(wide.size());
  const int utf8_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8_length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::optional<std::string> DecodeText(std::string_view stored, Encoding encoding) {
  if (stored.empty()) return std::string();
  if (stored.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (encoding == Encoding::kUtf8) {
    if (!Widen(stored, CP_UTF8)) return std::nullopt;
    return std::string(stored);
  }
  const std::optional<std::wstring> wide = Widen(stored, kGbkCodePage);
  if (!wide) return std::nullopt;
  return Narrow(*wide);
}

std::optional<std::string> EncodeName(std::string_view utf8, Encoding encoding) {
  if (utf8.empty()) return std::string();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const std::optional<std::wstring> wide = Widen(utf8, CP_UTF8);
  if (!wide) return std::nullopt;
  if (encoding == Encoding::kUtf8) return std::string(utf8);
  return ToGbk(*wide);
}

}  // namespace ini
