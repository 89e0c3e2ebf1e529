#pragma once
// The MIDI surface beside the main window: the devices (MidiLink), the surface's rules
// (MidiSurface) over the window's console core (MidiConsoleAdapter), the window MIDI设置 on Ctrl+M,
// and Config.ini's [MIDI] section, read at the start and written at every change. A file
// without the section means no MIDI: no device is opened or even looked for.

#include <QObject>
#include <memory>

#include "app/midi_console_adapter.h"
#include "midi/device/midi_link.h"
#include "midi/midi_surface.h"

class MidiSettingsWindow;
class QShortcut;
class TForm1;

class MidiSetup : public QObject {
 public:
  // form has run FormCreate (its settings file and faders are there).
  explicit MidiSetup(TForm1& form, MidiLink::Api api = MidiLink::Api::kSystem);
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

  TForm1& form_;
  MidiLink link_;
  MidiConsoleAdapter adapter_;
  MidiSurface surface_;
  std::unique_ptr<MidiSettingsWindow> window_;
  QShortcut* shortcut_ = nullptr;
  bool drain_posted_ = false;
};
