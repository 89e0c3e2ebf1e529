#include <windows.h>

#include <climits>

#include "settings/name_encoding.h"

namespace ini {
namespace {

constexpr UINT kGbkCodePage = 936;

// UTF-16 of utf8, refusing what is not valid UTF-8 (cut sequences, overlong forms, surrogates).
std::optional<std::wstring> Widen(std::string_view utf8) {
  const int length = static_cast<int>(utf8.size());
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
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

// UTF-16 of code page 936 bytes, refusing bytes that form no GBK character.
std::optional<std::wstring> FromGbk(std::string_view gbk) {
  const int length = static_cast<int>(gbk.size());
  const int wide_length =
      MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk.data(), length, wide.data(),
                          wide_length) != wide_length) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace

std::optional<std::string> DecodeText(std::string_view stored, Encoding encoding) {
  if (stored.empty()) return std::string();
  if (stored.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (encoding == Encoding::kUtf8) {
    if (!Widen(stored)) return std::nullopt;
    return std::string(stored);
  }
  const std::optional<std::wstring> wide = FromGbk(stored);
  if (!wide) return std::nullopt;
  return Narrow(*wide);
}

std::optional<std::string> EncodeName(std::string_view utf8, Encoding encoding) {
  if (utf8.empty()) return std::string();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const std::optional<std::wstring> wide = Widen(utf8);
  if (!wide) return std::nullopt;
  if (encoding == Encoding::kUtf8) return std::string(utf8);
  return ToGbk(*wide);
}

}  // namespace ini
