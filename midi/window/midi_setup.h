#pragma once
// The MIDI surface beside the main window: the devices (MidiLink), the surface's rules
// (MidiSurface) over the window's console core and look book (MidiConsoleAdapter), the window
// MIDI设置 on Ctrl+M, and Config.ini's [MIDI] section, read at the start and written at every
// change. A file without the section means no MIDI: no device is opened or even looked for.

#include <QObject>
#include <functional>
#include <memory>

#include "midi/device/midi_link.h"
#include "midi/midi_surface.h"
#include "midi/window/midi_console_adapter.h"

class IniFile;
class LookBook;
class MidiSettingsWindow;
class QShortcut;
class QWidget;

// What the MIDI surface is handed by the program: the main window (MIDI设置 belongs to it, Ctrl+M
// is its shortcut), the settings file (nullptr: none could be read, nothing is stored), the
// console core the box drives, the activity log, the error boundary and the look book the box
// recalls from.
struct MidiSetupHost {
  QWidget& main_window;
  IniFile* settings_file = nullptr;
  ChannelConsole& console;
  std::function<void(const QString& line)> log;
  // Runs operation; a failure ends it with the error box over the main window.
  std::function<void(const std::function<void()>& operation)> guarded;
  // nullptr: no looks (the look rows recall nothing).
  LookBook* book = nullptr;
};

class MidiSetup : public QObject {
 public:
  // After the main window's FormCreate (the console is restored).
  explicit MidiSetup(MidiSetupHost host, MidiLink::Api api = MidiLink::Api::kSystem);
  ~MidiSetup() override;

  // Shows MIDI设置 (Ctrl+M in the main window).
  void OpenWindow();
  MidiSettingsWindow* Window() const { return window_.get(); }
  MidiLink& Link() { return link_; }
  MidiSurface& Surface() { return surface_; }

 private:
  void DrainOnce();
  void PostDrain();
  void ReadSettings();
  void Store();
  void Choose(const QString& input, const QString& output);
  void ChangeMapping(const MidiMapping& mapping);
  void RefreshWindow();
  // 学习 only while the input is open; a learning under way ends when it closes.
  void UpdateLearnable();
  void Log(const char* prefix, const QString& name);

  MidiSetupHost host_;
  MidiLink link_;
  MidiConsoleAdapter adapter_;
  MidiSurface surface_;
  std::unique_ptr<MidiSettingsWindow> window_;
  QShortcut* shortcut_ = nullptr;
  bool drain_posted_ = false;
};
