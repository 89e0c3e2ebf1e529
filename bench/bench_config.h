#pragma once
// The Config.ini the console benches start from: as the console leaves it after some use, with
// the first listed port selected, the channel count at 512, the first page shown, the shortest
// pacing (mark after break "10us", so 10 ms) and a key for every one of the 512 channels.

#include <filesystem>

inline constexpr int kBenchPacingMs = 10;

void WriteBenchConfig(const std::filesystem::path& path, int channel_position = 255);
