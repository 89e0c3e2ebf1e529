// The console on a machine with no MIDI devices (Wine has none; nor has a Linux machine
// without an ALSA sequencer or a JACK server): it starts, a stored device is told missing once,
// and MIDI设置 (Ctrl+M) says there are none and offers nothing to learn.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/handler_guard.h"
#include "app/surface_hosts.h"
#include "app/tform1.h"
#include "midi/window/midi_settings_window.h"
#include "midi/window/midi_setup.h"
#include "settings/ini_file.h"
#include "tests/app/test_support.h"

namespace {

TEST(MidiWithoutDevices, StartsTellsTheStoredDeviceMissingAndTheWindowSaysNone) {
#if !defined(_WIN32)
  if (std::filesystem::exists("/dev/snd/seq")) {
    GTEST_SKIP() << "this machine has an ALSA sequencer, whose ports are devices";
  }
  // No JACK server under this name.
  ::setenv("JACK_DEFAULT_SERVER", ("lumoset-none-" + std::to_string(::getpid())).c_str(), 1);
#endif
  TestEnvironment test_environment;
  const FormEnvironment environment = test_environment.Get();
  IniFile(environment.config_path).WriteSettings({{"MIDI", "输入设备", std::string("Fader Box")}});
  TForm1 form(environment);
  RunDismissingBoxes([&] { RunHandler(&form, [&] { form.FormCreate(); }); });
  form.show();
  MidiSetup midi(MidiSetupHostOf(form));
  EXPECT_TRUE(midi.Link().Inputs().isEmpty());
  EXPECT_TRUE(midi.Link().Outputs().isEmpty());
  EXPECT_FALSE(midi.Link().InputOpen());
  EXPECT_EQ(
      form.Memo1->toPlainText().split(u'\n').count(QStringLiteral("MIDI设备未找到︰Fader Box")), 1);

  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
  ASSERT_NE(midi.Window(), nullptr) << "Ctrl+M opens MIDI设置";
  EXPECT_TRUE(midi.Window()->isVisible());
  EXPECT_EQ(midi.Window()->windowTitle(), QStringLiteral("MIDI设置"));
  EXPECT_TRUE(midi.Window()->StatusLabel->text().startsWith(QStringLiteral("没有MIDI设备")));
  EXPECT_FALSE(midi.Window()->LearnButton->isEnabled()) << "no control could come to learn";
  // The stored choice stays shown, to be found when the device is plugged in.
  EXPECT_EQ(midi.Window()->InputBox->currentText(), QStringLiteral("Fader Box"));
  EXPECT_EQ(midi.Window()->OutputBox->currentText(), QStringLiteral("（无）"));
}

}  // namespace
