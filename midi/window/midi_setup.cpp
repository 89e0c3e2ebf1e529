/*
 * Ties the MIDI link, the adapter, the surface, the settings file and the settings window
 * together. Messages waiting on the link start a drain pass, and a pass that leaves steps behind
 * has the next one posted through the event loop. A device choice, a mapping change or a learnt
 * control is written to the settings file and shown in the window, if one has been opened. The
 * adapter gets its surface once both exist and loses it first thing in the destructor.
 */
#include "midi/window/midi_setup.h"

#include <QKeySequence>
#include <QShortcut>
#include <string>
#include <utility>
#include <vector>

#include "midi/mapping_text.h"
#include "midi/window/midi_settings_window.h"
#include "midi/window/midi_texts.h"
#include "settings/ini_file.h"

namespace {

std::optional<std::string> ReadMidi(const IniFile& file, std::string_view key) {
  return file.ReadString(midi_keys::kSection, key);
}

}  // namespace

MidiSetup::MidiSetup(MidiSetupHost host, MidiLink::Api api)
    : host_(std::move(host)),
      link_(api),
      adapter_(host_.console, host_.book),
      surface_(adapter_, link_, link_.Inbox(), {}) {
  adapter_.SetSurface(&surface_);
  // A pass already posted takes what the wake-up is for.
  connect(&link_, &MidiLink::MessagesWaiting, this, [this] {
    if (!drain_posted_) DrainOnce();
  });
  surface_.drain_later = [this] { PostDrain(); };
  connect(&link_, &MidiLink::DeviceLost, this, [this](const QString& name) {
    Log(kLogMidiLost, name);
    UpdateLearnable();
  });
  connect(&link_, &MidiLink::DeviceFound, this, [this](const QString& name) {
    Log(kLogMidiConnected, name);
    UpdateLearnable();
  });
  // A device just opened shows an unknown state, so everything is sent, not just what changed.
  connect(&link_, &MidiLink::OutputOpened, this, [this] { surface_.SendState(); });
  // Called from within Drain, so a Store that throws is caught in TakeInbox and raised again once
  // the other messages are handled; that is why guarded is not used here.
  surface_.learnt = [this](MappingTarget, ControlId) {
    Store();
    if (window_) {
      window_->ShowMapping(surface_.Mapping());
      window_->ShowLearning(std::nullopt);
    }
  };
  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), &host_.main_window);
  connect(shortcut_, &QShortcut::activated, this, &MidiSetup::OpenWindow);
  // Comes last, so that a signal the link raises while the stored devices are selected finds its
  // handler connected.
  ReadSettings();
}

MidiSetup::~MidiSetup() {
  // Cut before the members are destroyed, so that a late console change is not passed to a surface
  // that is going away.
  adapter_.SetSurface(nullptr);
  // Its parent is the main window, which would otherwise keep the shortcut after this object is
  // gone.
  delete shortcut_;
}

void MidiSetup::DrainOnce() {
  host_.guarded([this] { surface_.Drain(); });
}

// One pass waiting at a time, behind what the event loop already holds.
void MidiSetup::PostDrain() {
  if (drain_posted_) return;
  drain_posted_ = true;
  // Queued even on the same thread, so the event loop gets its turn between passes; Qt discards
  // the call if this object is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the pass, because Drain may ask for the next one through drain_later.
        // Still set, it would make PostDrain return, and the remaining steps would wait for the
        // next message.
        drain_posted_ = false;
        DrainOnce();
      },
      Qt::QueuedConnection);
}

void MidiSetup::ReadSettings() {
  // Without a settings file the mapping stays as constructed, with nothing bound.
  if (!host_.settings_file) return;
  const IniFile& file = *host_.settings_file;
  surface_.SetMapping(
      MappingFromEntries([&file](std::string_view key) { return ReadMidi(file, key); }));
  const QString input =
      QString::fromStdString(ReadMidi(file, midi_keys::kInputDevice).value_or(""));
  const QString output =
      QString::fromStdString(ReadMidi(file, midi_keys::kOutputDevice).value_or(""));
  if (input.isEmpty() && output.isEmpty()) return;
  link_.Select(input, output);
  // Not there now: said once; it is opened when it appears.
  if (!input.isEmpty() && !link_.InputOpen()) {
    Log(kLogMidiMissing, input);
  } else if (!output.isEmpty() && !link_.OutputOpen()) {
    Log(kLogMidiMissing, output);
  }
}

void MidiSetup::Store() {
  if (!host_.settings_file) return;
  const std::vector<std::pair<std::string, std::string>> entries =
      MappingEntries(surface_.Mapping());
  std::vector<IniFile::Setting> settings = {
      {midi_keys::kSection, midi_keys::kInputDevice, link_.Input().toStdString()},
      {midi_keys::kSection, midi_keys::kOutputDevice, link_.Output().toStdString()},
  };
  for (const auto& [key, text] : entries) settings.push_back({midi_keys::kSection, key, text});
  host_.settings_file->WriteSettings(settings);
}

void MidiSetup::Choose(const QString& input, const QString& output) {
  // Select goes first because Store reads the device names back from the link.
  link_.Select(input, output);
  Store();
  RefreshWindow();
}

void MidiSetup::ChangeMapping(const MidiMapping& mapping) {
  // Learning ends first, so that a control moved next is not bound into the new mapping. SendState
  // has to follow SetMapping, as it sends to the controls of the mapping in force.
  surface_.StopLearning();
  surface_.SetMapping(mapping);
  Store();
  surface_.SendState();
  RefreshWindow();
}

void MidiSetup::OpenWindow() {
  // Built once and kept after closing, so the connections below are made a single time and a
  // signal does not run its handler twice.
  if (!window_) {
    window_ = std::make_unique<MidiSettingsWindow>(&host_.main_window);
    MidiSettingsWindow* window = window_.get();
    // The lambda given to guarded captures name by reference, so guarded has to run it before
    // returning.
    connect(window, &MidiSettingsWindow::InputChosen, this,
            [this](const QString& name) { host_.guarded([&] { Choose(name, link_.Output()); }); });
    connect(window, &MidiSettingsWindow::OutputChosen, this,
            [this](const QString& name) { host_.guarded([&] { Choose(link_.Input(), name); }); });
    connect(window, &MidiSettingsWindow::RefreshAsked, this, &MidiSetup::RefreshWindow);
    connect(window, &MidiSettingsWindow::LearnAsked, this, [this](MappingTarget target) {
      surface_.StartLearning(target);
      window_->ShowLearning(target);
    });
    connect(window, &MidiSettingsWindow::UnbindAsked, this, [this](MappingTarget target) {
      // Works on a copy, since Mapping() is read-only; the change goes through ChangeMapping to be
      // stored and sent to the device.
      MidiMapping mapping = surface_.Mapping();
      mapping.Unbind(target);
      host_.guarded([&] { ChangeMapping(mapping); });
    });
    connect(window, &MidiSettingsWindow::Hidden, this, [this] {
      surface_.StopLearning();
      window_->ShowLearning(std::nullopt);
    });
    connect(window, &MidiSettingsWindow::DefaultsAsked, this,
            [this] { host_.guarded([&] { ChangeMapping(MidiMapping::Default()); }); });
  }
  // Refreshed on each opening, so the window starts with the ports and mapping of now.
  RefreshWindow();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void MidiSetup::RefreshWindow() {
  if (!window_) return;
  window_->ShowPorts(link_.Inputs(), link_.Outputs(), link_.Input(), link_.Output(),
                     link_.Problem());
  window_->ShowMapping(surface_.Mapping());
  UpdateLearnable();
}

void MidiSetup::UpdateLearnable() {
  const bool learnable = link_.InputOpen();
  // With no input open no control can arrive to finish the learning, so it ends here, whether or
  // not a window exists. The window is then shown the surface's own state, which keeps the two in
  // step.
  if (!learnable) surface_.StopLearning();
  if (!window_) return;
  window_->ShowLearnable(learnable);
  window_->ShowLearning(surface_.Learning());
}

void MidiSetup::Log(const char* prefix, const QString& name) {
  host_.log(QString::fromUtf8(prefix) + name);
}
