// The settings file on the disk: one write, one read, clear-all's 512 writes, and the same 512
// writes done in place without the temporary file, to show what crash safety costs; one write
// also without its flushes to the disk, to show what durability costs.
// Google Benchmark runs each case several times; the table quotes the medians. Last, a fader
// move's store beside a looks file of 100 looks against the same without, interleaved.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_config.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/channel_layout.h"
#include "console/settings_keys.h"
#include "settings/file_reader.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"
#include "settings/looks_file.h"
#include "settings/name_encoding.h"
#include "settings/unflushed_replace.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace keys = settings_keys;
constexpr double kClearAllGoalMs = 100;
constexpr int kRepetitions = 15;

// A Config.ini with every key the console writes, all 512 channels among them, at position 0, so
// that a clear-all has all 512 entries to change.
class SettingsFixture {
 public:
  SettingsFixture() : path_(directory_.path() / "Config.ini") {
    WriteBenchConfig(path_, 0);
    std::ifstream in(path_, std::ios::binary);
    pristine_.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::filesystem::path& path() const { return path_; }
  void Restore() const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << pristine_;
  }

 private:
  ScratchDirectory directory_;
  std::filesystem::path path_;
  std::string pristine_;
};

SettingsFixture& Fixture() {
  static SettingsFixture fixture;
  return fixture;
}

void WriteOneInteger(benchmark::State& state) {
  Fixture().Restore();
  IniFile file(Fixture().path());
  const std::string key = ChannelKey(256);
  int value = 0;
  for (auto _ : state) {
    value = value == 0 ? 1 : 0;  // a different value every time, so that every call writes
    file.WriteSettings({{keys::kDmxControl, key, value}});
  }
}

void ReadOneInteger(benchmark::State& state) {
  Fixture().Restore();
  const IniFile file(Fixture().path());
  const std::string key = ChannelKey(channel_layout::kChannels);  // the last entry of the file
  for (auto _ : state) benchmark::DoNotOptimize(file.ReadInteger(keys::kDmxControl, key, 255));
}

// Clear-all's writes as the console does them: all 512 keys in one replacement of the file.
void ClearAllWrites(benchmark::State& state) {
  IniFile file(Fixture().path());
  std::vector<IniFile::Setting> resting;
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    resting.push_back({keys::kDmxControl, ChannelKey(channel), channel_layout::kRestPosition});
  }
  for (auto _ : state) {
    state.PauseTiming();
    Fixture().Restore();
    state.ResumeTiming();
    file.WriteSettings(resting);
  }
}

// The same 512 keys as 512 separate writes, each a whole crash-safe replacement.
void OneByOneWrites(benchmark::State& state) {
  IniFile file(Fixture().path());
  for (auto _ : state) {
    state.PauseTiming();
    Fixture().Restore();
    state.ResumeTiming();
    for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
      file.WriteSettings({{keys::kDmxControl, ChannelKey(channel), channel_layout::kRestPosition}});
    }
  }
}

// What a write of one channel key reads and what it makes of it, by the same code as IniFile.
struct ChannelUpdate {
  ini::FileContent file;
  std::optional<std::string> updated;  // nothing when the value is stored already
};

ChannelUpdate UpdateChannel(const std::filesystem::path& path, const std::string& key, int value) {
  ChannelUpdate update{ini::ReadRegularFile(path, /*for_writing=*/true), std::nullopt};
  const ini::Encoding encoding = ini::EncodingOf(update.file.bytes);
  const std::optional<std::string> section = ini::EncodeName(keys::kDmxControl, encoding);
  const std::optional<std::string> stored_key = ini::EncodeName(key, encoding);
  update.updated = ini::WithValue(update.file.bytes, *section, *stored_key, std::to_string(value));
  return update;
}

// A fader move's write as WriteOneInteger does it, but leaving the new file and the rename in
// the page cache.
void WriteOneIntegerUnflushed(benchmark::State& state) {
  Fixture().Restore();
  const std::string key = ChannelKey(256);
  int value = 0;
  for (auto _ : state) {
    value = value == 0 ? 1 : 0;
    const ChannelUpdate update = UpdateChannel(Fixture().path(), key, value);
    ini::ReplaceFileUnflushed(Fixture().path(), *update.updated, &update.file.info);
  }
}

// The same writes, read and changed by the same code, but written back over the file itself:
// what the settings file would cost without its temporary file and rename.
void WriteInPlace(const std::filesystem::path& path, const std::string& key, int value) {
  const ChannelUpdate update = UpdateChannel(path, key, value);
  if (!update.updated) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *update.updated;
}

void OneByOneWritesInPlace(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture().Restore();
    state.ResumeTiming();
    for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
      WriteInPlace(Fixture().path(), ChannelKey(channel), channel_layout::kRestPosition);
    }
  }
}

BENCHMARK(WriteOneInteger)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(WriteOneIntegerUnflushed)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(ReadOneInteger)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(ClearAllWrites)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->Iterations(3);
BENCHMARK(OneByOneWrites)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->Iterations(3);
BENCHMARK(OneByOneWritesInPlace)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->Iterations(3);

// Shows Google Benchmark's own report on stderr and keeps each case's median real time, in ms.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  MedianCollector() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      medians_ms[run.run_name.function_name] = seconds * 1000;
    }
  }
  std::map<std::string, double> medians_ms;
};

constexpr int kLooksKept = 100;
constexpr double kGoalBesideLooks = 1.05;
constexpr int kInterleavedWrites = 400;

// A fader move's store (one channel key of Config.ini) in a folder whose Looks.ini holds
// kLooksKept looks, against one without: the looks live in a file of their own, which a move
// never rewrites. The two alternate, each first in turn, so that the disk's moods fall on both.
void MeasureStoreBesideLooks() {
  ScratchDirectory plain;
  ScratchDirectory with_looks;
  WriteBenchConfig(plain.path() / "Config.ini", 0);
  WriteBenchConfig(with_looks.path() / "Config.ini", 0);
  LooksFile looks(with_looks.path() / kLooksFileName);
  for (int look = 1; look <= kLooksKept; ++look) {
    LookPositions positions{};
    for (std::size_t i = 0; i < positions.size(); ++i) {
      positions[i] = static_cast<std::uint8_t>((look * 7 + static_cast<int>(i)) % 256);
    }
    looks.Save("场景" + std::to_string(look), positions);
  }
  IniFile files[] = {IniFile(plain.path() / "Config.ini"),
                     IniFile(with_looks.path() / "Config.ini")};
  std::vector<double> us[2];
  const std::string key = ChannelKey(256);
  for (int write = 0; write < kInterleavedWrites; ++write) {
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (write + turn) % 2;
      const auto start = std::chrono::steady_clock::now();
      files[which].WriteSettings({{keys::kDmxControl, key, write % 2}});
      us[which].push_back(Milliseconds(std::chrono::steady_clock::now() - start) * 1000);
    }
  }
  const double without = Median(us[0]);
  const double beside = Median(us[1]);
  const double ratio = beside / without;
  std::fprintf(stderr, "store beside %d looks: median %.0f us, without %.0f us\n", kLooksKept,
               beside, without);
  PrintRow({"Settings: a fader move's store with 100 looks kept (median of " +
                std::to_string(kInterleavedWrites) + ")",
            Fixed(beside, 0) + " us", "without looks " + Fixed(without, 0) + " us",
            Fixed(ratio, 3) + " (goal <= " + Fixed(kGoalBesideLooks, 2) + ")",
            Met(ratio <= kGoalBesideLooks)});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianCollector collector;
  collector.SetOutputStream(&std::cerr);
  collector.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  const auto& medians = collector.medians_ms;
  const auto ran = [&](const char* name) { return medians.count(name) != 0; };
  if (ran("WriteOneInteger")) {
    const double flushed_ms = medians.at("WriteOneInteger");
    PrintRow({"Settings: one WriteInteger, a fader move (512 channel keys in the file)",
              Fixed(flushed_ms * 1000, 0) + " us", "-", "-", kNoGoal});
    if (ran("WriteOneIntegerUnflushed")) {
      const double unflushed_ms = medians.at("WriteOneIntegerUnflushed");
      PrintRow({"Settings: the same write without its flushes to the disk",
                Fixed(unflushed_ms * 1000, 0) + " us", "flushed vs unflushed",
                Fixed(flushed_ms / unflushed_ms, 1) + "x", kNoGoal});
    }
  }
  if (ran("ReadOneInteger")) {
    PrintRow({"Settings: one ReadInteger (last key)",
              Fixed(medians.at("ReadOneInteger") * 1000, 0) + " us", "-", "-", kNoGoal});
  }
  MeasureStoreBesideLooks();
  if (!ran("ClearAllWrites")) return 0;
  const double clear_ms = medians.at("ClearAllWrites");
  PrintRow({"Settings: clear-all's 512 keys, one replacement", Fixed(clear_ms, 2) + " ms",
            "< " + Fixed(kClearAllGoalMs, 0) + " ms", Fixed(clear_ms / kClearAllGoalMs, 2),
            Met(clear_ms < kClearAllGoalMs)});
  if (ran("OneByOneWrites")) {
    const double one_by_one_ms = medians.at("OneByOneWrites");
    PrintRow({"Settings: same 512 keys as 512 WriteInteger", Fixed(one_by_one_ms, 1) + " ms",
              "vs one replacement", Fixed(one_by_one_ms / clear_ms, 0) + "x", kNoGoal});
    if (ran("OneByOneWritesInPlace")) {
      const double in_place_ms = medians.at("OneByOneWritesInPlace");
      PrintRow({"Settings: 512 writes in place, no temp file", Fixed(in_place_ms, 1) + " ms",
                "crash-safe vs in place", Fixed(one_by_one_ms / in_place_ms, 2) + "x", kNoGoal});
    }
  }
  return 0;
}
