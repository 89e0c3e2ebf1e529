#include "settings/name_encoding.h"

#include <iconv.h>

#include <vector>

namespace ini {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One open conversion per thread and encoding: opening one costs more than a whole name.
class Converter {
 public:
  explicit Converter(const char* to_code) : handle_(iconv_open(to_code, "UTF-8")) {}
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
  thread_local const Converter to_gbk("GBK");
  thread_local const Converter to_utf8("UTF-8");
  return encoding == Encoding::kGbk ? to_gbk.handle() : to_utf8.handle();
}

}  // namespace

std::optional<std::string> EncodeName(std::string_view utf8, Encoding encoding) {
  const iconv_t converter = ConverterTo(encoding);
  if (converter == kNoConverter) return std::nullopt;
  // Back to the initial state, whatever an earlier failed conversion left.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);

  // Every character takes at most as many bytes in GBK (1 or 2) as in UTF-8 (1 to 4).
  std::vector<char> input(utf8.begin(), utf8.end());
  std::string output(utf8.size(), '\0');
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

}  // namespace ini
