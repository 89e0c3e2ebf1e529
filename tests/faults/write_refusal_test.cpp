// The window on a directory that refuses writes: a read-only directory, a full disk and a
// read-only mount. Each runs in fault_console, which sets the refusal up for itself alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/faults/config_file.h"
#include "tests/faults/helper_process.h"
#include "tests/faults/started_window.h"
#include "tests/settings/scratch_dir.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

// Channel 1 is not at 255, so that clear-all has a write to make at once.
int Raised(int channel) { return channel % 200; }

struct Refusal {
  const char* name;
  const char* kind;
  const char* subdirectory;  // where the window's Config.ini is
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class WriteRefusalTest : public testing::TestWithParam<Refusal> {};

// Prepares directory/<subdirectory>/Config.ini, or directory/Config.ini for the full disk
// (the helper copies it onto its tmpfs).
void Prepare(const Refusal& refusal, const ScratchDir& dir) {
  const std::string bytes = ConfigBytes(FullConfig(Raised));
  const fs::path sub = dir / refusal.subdirectory;
  fs::create_directory(sub);
  if (std::string(refusal.kind) == "full-disk") {
    WriteBytes(dir / "Config.ini", bytes);
    return;
  }
  WriteBytes(sub / "Config.ini", bytes);
  if (std::string(refusal.kind) == "read-only-directory") {
    // The helper runs as another user, who owns the directory and can lift the refusal.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(sub.c_str(), ChildUid(), ChildGid()), 0);
    ASSERT_EQ(::chown((sub / "Config.ini").c_str(), ChildUid(), ChildGid()), 0);
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), ChildUid(), ChildGid()), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  }
}

TEST_P(WriteRefusalTest, ShowsTheErrorKeepsTheFileAndGoesOn) {
  const Refusal& refusal = GetParam();
  ScratchDir dir;
  Prepare(refusal, dir);
  const HelperResult result = RunHelper({"refuse-writes", refusal.kind, dir.path().string()}, 60s);
  ASSERT_TRUE(result.exited_cleanly) << result.output;
  if (result.output == "skip\n") GTEST_SKIP() << "this system does not allow " << refusal.kind;

  const std::string error = ErrorBoxDescription(
      "Unable to write to " + (dir / refusal.subdirectory / "Config.ini").string() + ".");
  const std::string sent = "【成功发送】︰AC 25 26 ";
  // Each failed store shows the box after the frame went out; the file keeps its bytes.
  const std::vector<std::string> expected = {
      "start: no box",
      "fader: " + error + " | " + sent + "0A 00 04 EE 0D",
      "next fader: " + error + " | " + sent + "0A 00 05 ED 0D",
      "clear-all: " + error + " | " + sent + "0C 0D",
      "file: intact | Config.ini",
      "lifted: no box | " + sent + "0A 00 06 EC 0D",
      "stored: 19",
      "destroy: " + error + " | closed",
      "file: intact | Config.ini",
  };
  std::string lines;
  for (const std::string& line : expected) lines += line + "\n";
  EXPECT_EQ(result.output, lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteRefusalTest,
    testing::Values(Refusal{"ReadOnlyDirectory", "read-only-directory", "locked"},
                    Refusal{"FullDisk", "full-disk", "small"},
                    Refusal{"ReadOnlyMount", "read-only-mount", "ro"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
