// Start-up on settings files nobody meant as such: it finishes, with the defaults or the first
// matching value, and its peak memory stays linear in the file's size. Each start-up runs in
// fault_console, whose peak memory is its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "settings/name_encoding.h"
#include "tests/faults/helper_process.h"
#include "tests/settings/scratch_dir.h"

namespace {

using namespace std::chrono_literals;

std::string Gbk(std::string_view utf8) { return *ini::EncodeName(utf8, ini::Encoding::kGbk); }

std::string Line(std::string_view utf8_key, std::string_view value) {
  return Gbk(utf8_key) + "=" + std::string(value) + "\r\n";
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string Repeated(std::string_view piece, std::size_t size) {
  std::string bytes;
  bytes.reserve(size + piece.size());
  while (bytes.size() < size) bytes += piece;
  return bytes;
}

std::string ManySections(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += "[S" + std::to_string(i) + "]\r\nk=1\r\n";
    if (i == count / 2) bytes += "[DMXConnect]\r\n" + Line("Break时间", "2");
  }
  return bytes + "[DMXControl]\r\n" + Line("通道1", "100");
}

std::string InvalidGbk() {
  return "[DMXConnect]\r\n\x81=1\r\n\xFF\xFF=2\r\n" + Gbk("Break时间") + "\x81=7\r\n" +
         Line("Break时间", "5") +
         // "\x81]" is one double-byte character: this line holds no "]" and is no header.
         "[DMXControl\x81]\r\n" + Line("通道1", "9") + "[DMXControl]\r\n" + Line("通道1", "7") +
         Gbk("通道2") + "\x80=3\r\n[Connect]\r\n\xB5";
}

struct HostileFile {
  const char* name;
  std::function<std::string()> bytes;
  // What start-up comes up with: the five selectors (port, baud, channel count, break, mark
  // after break), the page and the sixteen fader positions.
  std::string selectors = "0 4 2 0 2";
  int page = 0;
  std::string faders = "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255";
};

void PrintTo(const HostileFile& file, std::ostream* out) { *out << file.name; }

const HostileFile kHostileFiles[] = {
    {"BinaryBytes", [] { return RandomBytes(4 << 20, 1); }},
    {"NulBytes",
     [] { return std::string(4 << 20, '\0') + "\r\n[DMXConnect]\r\n" + Line("Break时间", "3"); },
     "0 4 2 3 2"},
    {"TenMegabyteLine",
     [] {
       return "[DMXConnect]\r\n" + Gbk("通道数") + "=" + std::string(10 << 20, '7') + "\r\n" +
              Line("Break时间", "3");
     },
     "0 4 2 3 2"},
    {"HundredThousandSections", [] { return ManySections(100000); }, "0 4 2 2 2", 0,
     "100,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255"},
    {"DuplicateSectionsAndKeys",
     [] {
       return "[DMXConnect]\r\n" + Line("Break时间", "4") + Line("Break时间", "6") +
              "[dmxconnect]\r\n" + Line("Break时间", "8") + "[DMXControl]\r\n" +
              Line("通道2", "10") + Line("通道2", "20") + "[DMXCONTROL]\r\n" + Line("通道2", "30");
     },
     "0 4 2 4 2", 0, "255,10,255,255,255,255,255,255,255,255,255,255,255,255,255,255"},
    {"InvalidGbk", InvalidGbk, "0 4 2 5 2", 0,
     "7,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255"},
};

// Under AddressSanitizer freed memory waits in a quarantine before it is used again, so that
// the peak would count every read's buffer; without the quarantine it counts what is live.
std::string PeakMemoryOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") +
         ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

class HostileStartTest : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileStartTest, StartsWithDefaultsOrTheFirstMatchingValue) {
  const HostileFile& file = GetParam();
  ScratchDir dir;
  const fs::path config = dir / "Config.ini";
  std::size_t size = 0;
  {
    const std::string bytes = file.bytes();
    size = bytes.size();
    WriteBytes(config, bytes);
  }
  const HelperResult result = RunHelper({"start-up", config.string()}, 240s, {PeakMemoryOptions()});
  ASSERT_TRUE(result.exited_cleanly) << result.output;

  const std::size_t growth_at = result.output.find("hwm-growth-kib: ");
  ASSERT_NE(growth_at, std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(0, growth_at),
            "selectors: " + file.selectors + "\npage: " + std::to_string(file.page) +
                "\nfaders: " + file.faders + "\nboxes: no box\nlog: 成功连接打开串口\n");
  const long growth_kib = std::stol(result.output.substr(growth_at + 16));
  // Room for the file read whole, a copy of it and the window's own start-up; a copy per read or
  // per line would exceed it.
  const long bound_kib = static_cast<long>(4 * size / 1024) + 64 * 1024;
  EXPECT_LT(growth_kib, bound_kib) << "file of " << size << " bytes";
  std::printf("%s: %zu bytes, peak memory +%ld KiB\n", file.name, size, growth_kib);
}

// Each read goes to the file (there is no cache), so start-up reads 100 MB some twenty times:
// about 20 s in the debug build and more under the sanitizers. script/soak runs it.
const HostileFile kHugeFiles[] = {
    {"HundredMegabytes",
     [] {
       return Repeated("no entry of any section\r\n", 100 << 20) + "[DMXConnect]\r\n" +
              Line("控制栏页面", "3") + "[DMXControl]\r\n" + Line("通道49", "7");
     },
     "0 4 2 0 2", 3, "7,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255"},
};

const auto kCaseName = [](const testing::TestParamInfo<HostileFile>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Table, HostileStartTest, testing::ValuesIn(kHostileFiles), kCaseName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Soak, HostileStartTest, testing::ValuesIn(kHugeFiles), kCaseName);

}  // namespace
