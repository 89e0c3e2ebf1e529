#pragma once
// A symbolic link to the emulator's device under a name that stays the same from run to run, so
// that the port the console remembers is there again at the next run.

#include <string>

class DeviceLink {
 public:
  // $XDG_RUNTIME_DIR/dmx-interface-emulator, or /tmp/dmx-interface-emulator-<uid> without one.
  static std::string DefaultPath();

  // Links path to device. A link of ours left at path (ours: owned by this user and naming a
  // pseudo-terminal) is replaced; anything else there is left alone and the constructor throws
  // std::runtime_error with a message for the user.
  DeviceLink(std::string path, std::string device);
  // Removes the link, unless another emulator has taken the name over meanwhile.
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string device_;
};
