#pragma once
// Channel positions in Config.ini: section "DMXControl", key "通道<n>" per channel.

#include <memory>
#include <vector>

#include "console/channel_console.h"

class IniFile;

class IniLevelStore final : public LevelStore {
 public:
  // file: the window's settings file, made at start-up; a store used before then throws.
  explicit IniLevelStore(const std::unique_ptr<IniFile>& file);

  int ReadPosition(int channel) const override;
  // From one reading of the file.
  std::vector<int> ReadAllPositions() const override;
  void WritePosition(int channel, int position) override;
  // All 512 keys in ascending order, in one replacement of the file: a clear-all that is
  // interrupted leaves every stored level as it was or every one at rest, never half of them.
  void WriteAllPositions(int position) override;
  // In one replacement of the file, as WriteAllPositions.
  void WritePositions(const std::vector<std::pair<int, int>>& positions) override;

 private:
  IniFile& File() const;

  const std::unique_ptr<IniFile>& file_;
};
