#pragma once
// What fault_console can be told to do (see fault_console_main.cpp). Each mode writes what it
// saw to stdout, one "name: value" line per observation, for the test to compare.

#include <filesystem>
#include <memory>
#include <string>

// Changes faders on a few pages to varying positions, then clears all channels, forever,
// through the window's handlers on config. Writes "ready" once start-up is over and "acted"
// after each page switch, fader move and clear-all. Ends with 3 if any message box shows (a
// write the loop expected to work failed).
int RunClearAllLoop(const std::filesystem::path& config, unsigned seed);

// A way of making the directory of Config.ini refuse writes, and of lifting that again. Set up
// before the QApplication exists: it may enter a mount namespace or give up root's rights.
class WriteRefusal {
 public:
  virtual ~WriteRefusal() = default;
  virtual bool Apply() = 0;
  virtual bool Lift() = 0;
  // Where the window's Config.ini is.
  virtual std::filesystem::path Config() const = 0;
  // Files of the refusal itself in the directory, left out of the listing.
  virtual std::string OwnFile() const { return ""; }
};

// kind: "read-only-directory" (directory/locked, as user nobody, with directory/runtime as
// the toolkit's runtime directory), "full-disk" (a small tmpfs on
// directory/small holding a copy of directory/Config.ini) or "read-only-mount" (directory/ro
// bound read-only onto itself). Nothing when this system does not allow it.
std::unique_ptr<WriteRefusal> PrepareWriteRefusal(const std::string& kind,
                                                  const std::filesystem::path& directory);

// Moves faders, clears all and closes the window while writes are refused, and once in between
// with writes allowed.
int RunWriteRefusal(WriteRefusal& refusal);

// Starts the window on config, reports its state, the boxes shown and the growth of the peak
// resident memory over start-up ("hwm-growth-kib").
int RunStartUpProbe(const std::filesystem::path& config);
