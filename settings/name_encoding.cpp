#include "settings/name_encoding.h"

#include <iconv.h>

#include <vector>

namespace ini {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One open conversion per thread and encoding: opening one costs more than a whole name.
class Converter {
 public:
  Converter(const char* to_code, const char* from_code) : handle_(iconv_open(to_code, from_code)) {}
  ~Converter() {
    if (handle_ != kNoConverter) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  iconv_t handle() const { return handle_; }

 private:
  iconv_t handle_;
};

iconv_t ConverterTo(Encoding encoding) {
  // UTF-8 to UTF-8 is not a copy: iconv checks the input (overlong forms, surrogates, cut
  // sequences) so that no invalid UTF-8 reaches the file.
  thread_local const Converter to_gbk("GBK", "UTF-8");
  thread_local const Converter to_utf8("UTF-8", "UTF-8");
  return encoding == Encoding::kGbk ? to_gbk.handle() : to_utf8.handle();
}

iconv_t ConverterFrom(Encoding encoding) {
  thread_local const Converter from_gbk("UTF-8", "GBK");
  thread_local const Converter from_utf8("UTF-8", "UTF-8");
  return encoding == Encoding::kGbk ? from_gbk.handle() : from_utf8.handle();
}

// The whole of text through converter, or nothing when any of it does not convert. Every
// character takes at most max_growth times as many bytes after as before.
std::optional<std::string> ConvertAll(iconv_t converter, std::string_view text,
                                      std::size_t max_growth) {
  if (converter == kNoConverter) return std::nullopt;
  // Back to the initial state, whatever an earlier failed conversion left.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);

  std::vector<char> input(text.begin(), text.end());
  std::string output(text.size() * max_growth, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  bool ok = iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
            in_left == 0 &&
            iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
  if (!ok) return std::nullopt;
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::optional<std::string> EncodeName(std::string_view utf8, Encoding encoding) {
  // Every character takes at most as many bytes in GBK (1 or 2) as in UTF-8 (1 to 4).
  return ConvertAll(ConverterTo(encoding), utf8, 1);
}

std::optional<std::string> DecodeText(std::string_view stored, Encoding encoding) {
  // No byte grows to more than 3 in UTF-8 (a double-byte character takes 2 or 3).
  return ConvertAll(ConverterFrom(encoding), stored, 3);
}

}  // namespace ini
