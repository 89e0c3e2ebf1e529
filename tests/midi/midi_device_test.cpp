// End to end without sound hardware: the real window over a pseudo-terminal line, its MIDI
// through RtMidi to a fader box the test plays on a MIDI system of its own (a JACK server with
// the dummy driver; ALSA's sequencer where the machine has one).
#include <RtMidi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/fader.h"
#include "app/page_button.h"
#include "app/surface_hosts.h"
#include "app/tform1.h"
#include "console/look_book.h"
#include "midi/fader_scale.h"
#include "midi/window/midi_settings_window.h"
#include "midi/window/midi_setup.h"
#include "settings/ini_file.h"
#include "settings/looks_format.h"
#include "tests/app/console_fixture.h"
#include "tests/support/fader_box.h"
#include "tests/support/jack_server.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kMidiTimeout = 20s;

// Runs the window's events until done() or the timeout.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kMidiTimeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

QString Listed(const QStringList& names, const QString& part) {
  for (const QString& name : names) {
    if (name.contains(part)) return name;
  }
  return {};
}

struct MidiSystem {
  const char* what;
  MidiLink::Api api;
  RtMidi::Api rt_api;
  friend void PrintTo(const MidiSystem& system, std::ostream* out) { *out << system.what; }
};

class MidiDeviceTest : public ConsoleTest, public ::testing::WithParamInterface<MidiSystem> {
 protected:
  void SetUp() override {
    if (GetParam().api == MidiLink::Api::kAlsa) {
      if (!std::filesystem::exists("/dev/snd/seq")) {
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine; the JACK case runs "
                        "the same code path";
      }
    } else {
      jack_ = std::make_unique<JackServer>();
      if (!jack_->Installed()) GTEST_SKIP() << "jackd is not installed (script/bootstrap)";
      ASSERT_TRUE(jack_->Ready()) << "jackd -d dummy did not come up";
    }
    box_ = std::make_unique<FaderBox>(GetParam().rt_api);
  }
  void TearDown() override {
    midi_.reset();
    if (form_) Quit();
    box_.reset();
  }

  // The console started, its MIDI picked in MIDI设置 as the operator picks it.
  void StartAndPick() {
    Start();
    midi_ = std::make_unique<MidiSetup>(MidiSetupHostOf(*form_), GetParam().api);
    midi_->OpenWindow();
    MidiSettingsWindow* window = midi_->Window();
    const QString input = Listed(midi_->Link().Inputs(), QStringLiteral("FaderBoxOut"));
    const QString output = Listed(midi_->Link().Outputs(), QStringLiteral("FaderBoxIn"));
    ASSERT_FALSE(input.isEmpty() || output.isEmpty()) << midi_->Link().Problem().toStdString();
    window->InputBox->setCurrentIndex(window->InputBox->findText(input));
    window->OutputBox->setCurrentIndex(window->OutputBox->findText(output));
    ASSERT_TRUE(midi_->Link().InputOpen() && midi_->Link().OutputOpen());
    ASSERT_TRUE(AwaitInputConnected());
    // The box just opened is given every fader's value once, however many looks follow (a
    // JACK connection carries only some cycles after it is made).
    midi_->Link().Poll();
    ASSERT_TRUE(PumpUntil([this] { return ControlChanges() >= 16; }));
    midi_->Link().Poll();
    AwaitBoxQuiet();
    EXPECT_EQ(ControlChanges(), 16);
    box_->Forget();
  }

  std::size_t ControlChanges() {
    const std::vector<FaderBox::Message> heard = box_->Heard();
    return static_cast<std::size_t>(std::ranges::count_if(heard, [](const auto& message) {
      return !message.empty() && (message[0] & 0xF0) == 0xB0;
    }));
  }

  // A JACK connection takes effect some cycles after it is made: a controller no target has is
  // played until the console hears it.
  bool AwaitInputConnected() {
    const std::uint64_t before = midi_->Link().MessagesReceived();
    return PumpUntil([&] {
      box_->Play({0xBF, 119, 0});
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      return midi_->Link().MessagesReceived() > before;
    });
  }

  // Until nothing more reaches the box for a while.
  void AwaitBoxQuiet() {
    std::size_t heard = box_->Heard().size();
    auto last_change = Clock::now();
    PumpUntil([&] {
      if (box_->Heard().size() != heard) {
        heard = box_->Heard().size();
        last_change = Clock::now();
      }
      return Clock::now() - last_change > 300ms;
    });
  }

  std::vector<ArrivedFrame> PumpForFrames(std::size_t count) {
    PumpUntil([&] { return DecodeLine(recorder_.Chunks()).size() >= count; });
    return AwaitFrames(count);
  }

  std::unique_ptr<JackServer> jack_;
  std::unique_ptr<FaderBox> box_;
  std::unique_ptr<MidiSetup> midi_;
};

TEST_P(MidiDeviceTest, ControlChangeGivesTheFrameAndTheStoredPosition) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  box_->Play({0xB0, 2, 127});  // third fader to the top
  EXPECT_EQ(RawFrames(PumpForFrames(1)), std::vector<Bytes>{SetChannel(3, 255)});
  EXPECT_EQ(StoredChannel(3), 0);
  EXPECT_EQ(LogLines().back(), SentLine(SetChannel(3, 255)));
  EXPECT_TRUE(box_->Heard().empty()) << "the box's own move is not sent back";
  // The choice is in Config.ini.
  EXPECT_EQ(StoredText("MIDI", "输入设备"), midi_->Link().Input().toStdString());
  EXPECT_EQ(StoredText("MIDI", "推子3"), "CC 1 2");
}

TEST_P(MidiDeviceTest, MouseMoveIsSentToTheBox) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  form_->Faders[4]->SetPosition(0);
  ASSERT_TRUE(PumpUntil([this] { return !box_->Heard().empty(); }));
  EXPECT_EQ(box_->Heard(), (std::vector<std::vector<unsigned char>>{{0xB0, 4, 127}}));
}

TEST_P(MidiDeviceTest, PageNoteSwitchesThePageAndTheBoxFollows) {
  StoreChannel(17, 0);
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  box_->Play({0x90, 47, 127});
  box_->Play({0x80, 47, 0});
  ASSERT_TRUE(PumpUntil([this] { return CheckedPages() == std::vector<int>{1}; }))
      << "heard " << midi_->Link().MessagesReceived();
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(17));
  EXPECT_EQ(RawFrames(PumpForFrames(1)), std::vector<Bytes>{SetChannel(17, 255)});
  ASSERT_TRUE(PumpUntil([this] { return !box_->Heard().empty(); })) << "no feedback";
  EXPECT_EQ(box_->Heard(), (std::vector<std::vector<unsigned char>>{{0xB0, 0, 127}}));
}

TEST_P(MidiDeviceTest, LearntPageNoteIsStoredSwitchesAndLights) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  MidiSettingsWindow* window = midi_->Window();
  const auto rows = window->MappingTable->findItems(QStringLiteral("页面3"), Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  window->MappingTable->setCurrentItem(rows[0]);
  window->LearnButton->click();
  box_->Play({0x90, 60, 100});
  box_->Play({0x80, 60, 0});
  ASSERT_TRUE(PumpUntil([this] { return StoredText("MIDI", "页面3") == "Note 1 60"; }));
  EXPECT_EQ(CheckedPages(), std::vector<int>{0}) << "the learning press switches nothing";
  EXPECT_EQ(window->MappingTable->item(rows[0]->row(), 1)->text(), QStringLiteral("Note 1 60"));
  box_->Play({0x90, 60, 100});
  ASSERT_TRUE(PumpUntil([this] { return CheckedPages() == std::vector<int>{2}; }));
  ASSERT_TRUE(PumpUntil([this] { return !box_->Heard().empty(); }));
  EXPECT_EQ(box_->Heard().front(), (FaderBox::Message{0x90, 60, 127}));
}

// Look 1 of Looks.ini on a note learnt in an earlier run: the box's press recalls it at once.
TEST_P(MidiDeviceTest, LookNoteRecallsTheLookOverTheLine) {
  LookPositions look{};
  look.fill(255);
  look[2] = 0;     // channel 3, on the page shown
  look[19] = 100;  // channel 20, on page 2
  // A UTF-8 byte-order mark: the names are UTF-8, not GBK.
  std::ofstream(config_path_.parent_path() / "Looks.ini", std::ios::binary)
      << "\xEF\xBB\xBF[Looks]\r\n场景1=" << LookValueOf(look) << "\r\n";
  StoreRaw("MIDI", "场景1", "Note 1 60");
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  ASSERT_NE(form_->Book(), nullptr);
  ASSERT_EQ(form_->Book()->Looks().size(), 1u);
  form_->Book()->SetFadeTime(0ms);

  box_->Play({0x90, 60, 100});
  box_->Play({0x80, 60, 0});
  EXPECT_EQ(RawFrames(PumpForFrames(2)),
            (std::vector<Bytes>{SetChannel(3, 255), SetChannel(20, 155)}));
  ASSERT_TRUE(PumpUntil([this] { return !form_->Console().OutputPending(); }));
  EXPECT_EQ(StoredChannel(3), 0);
  EXPECT_EQ(StoredChannel(20), 100);
  EXPECT_EQ(form_->Faders[2]->value(), 0);
  // The look moved the box's third fader: its motor follows.
  ASSERT_TRUE(PumpUntil([this] { return !box_->Heard().empty(); }));
  EXPECT_EQ(box_->Heard(), (std::vector<std::vector<unsigned char>>{{0xB0, 2, 127}}));
}

TEST_P(MidiDeviceTest, AHandThatNeverRestsLeavesTheWindowItsTurns) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  // A hand on the first fader, faster than the pacing takes its moves. Once the console hears
  // it, the box's thread posts an event to the window, which must run after a step or two, not
  // once the hand rests; then the hand stops at a position it did not pass before. Its sweep
  // keeps every position the console takes apart from the one before, so each costs a frame.
  constexpr unsigned char kRestingValue = 64;
  std::atomic<bool> event_ran{false};
  std::atomic<bool> playing{true};
  std::size_t frames_meanwhile = 0;
  const std::uint64_t heard_before = midi_->Link().MessagesReceived();
  QObject window_side;  // an event not yet run goes with it
  std::thread hand([&] {
    const auto deadline = Clock::now() + kMidiTimeout;
    bool posted = false;
    for (int i = 0; !event_ran && Clock::now() < deadline; ++i) {
      box_->Play({0xB0, 0, static_cast<unsigned char>(i % kRestingValue)});
      if (!posted && midi_->Link().MessagesReceived() > heard_before + 10) {
        posted = true;
        QMetaObject::invokeMethod(
            &window_side,
            [&, arrived = recorder_.ByteCount()] {
              frames_meanwhile = (recorder_.ByteCount() - arrived) / SetChannel(1, 0).size();
              event_ran = true;
            },
            Qt::QueuedConnection);
      }
      std::this_thread::sleep_for(1ms);
    }
    box_->Play({0xB0, 0, kRestingValue});
    playing = false;
  });
  PumpUntil([&] { return event_ran || !playing; });
  hand.join();
  ASSERT_TRUE(PumpUntil([&] { return event_ran.load(); }));
  // The step under way, and the frame still on the line.
  EXPECT_LE(frames_meanwhile, 3u) << "the window's event waited for the hand";
  const Bytes resting = SetChannel(1, 255 - PositionOfMidiValue(kRestingValue));
  ASSERT_TRUE(PumpUntil([&] { return LogLines().back() == SentLine(resting); }));
  const std::vector<Bytes> frames =
      RawFrames(AwaitFrames(static_cast<std::size_t>(LogLines().filter(SentLine({})).size())));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), resting);
}

TEST_P(MidiDeviceTest, UnpluggedBoxIsToldOnceAndFoundAgain) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  const QString input = midi_->Link().Input();
  box_->Unplug();
  midi_->Link().Poll();
  midi_->Link().Poll();
  const QString lost = QStringLiteral("MIDI设备已断开︰") + input;
  EXPECT_EQ(LogLines().count(lost), 1);
  EXPECT_FALSE(midi_->Window()->LearnButton->isEnabled()) << "nothing to learn from";
  box_->Plug();
  midi_->Link().Poll();
  ASSERT_TRUE(midi_->Link().InputOpen() && midi_->Link().OutputOpen());
  EXPECT_TRUE(midi_->Window()->LearnButton->isEnabled());
  midi_->Link().Poll();  // the look that gives the box its state
  ASSERT_TRUE(AwaitInputConnected());
  EXPECT_EQ(LogLines().back(), QStringLiteral("MIDI设备已连接︰") + input);
  box_->Play({0xB0, 0, 127});
  EXPECT_EQ(RawFrames(PumpForFrames(1)), std::vector<Bytes>{SetChannel(1, 255)});
}

TEST_P(MidiDeviceTest, StoredChoiceIsOpenedAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(StartAndPick());
  const QString input = midi_->Link().Input();
  midi_.reset();
  Quit();
  form_.reset();
  Start();
  midi_ = std::make_unique<MidiSetup>(MidiSetupHostOf(*form_), GetParam().api);
  EXPECT_EQ(midi_->Link().Input(), input);
  EXPECT_TRUE(midi_->Link().InputOpen());
  ASSERT_TRUE(AwaitInputConnected());
  box_->Play({0xB0, 15, 0});
  box_->Play({0xB0, 15, 127});
  const std::vector<Bytes> frames = RawFrames(PumpForFrames(1));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back(), SetChannel(16, 255));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, MidiDeviceTest,
    ::testing::Values(MidiSystem{"Jack", MidiLink::Api::kJack, RtMidi::UNIX_JACK},
                      MidiSystem{"Alsa", MidiLink::Api::kAlsa, RtMidi::LINUX_ALSA}),
    [](const auto& info) { return std::string(info.param.what); });

using MidiConfigTest = ConsoleTest;

TEST_F(MidiConfigTest, NoSectionMeansNoMidiAndNothingWritten) {
  Start();
  {
    MidiSetup midi(MidiSetupHostOf(*form_), MidiLink::Api::kJack);
    EXPECT_TRUE(midi.Link().Input().isEmpty() && midi.Link().Output().isEmpty());
    EXPECT_FALSE(midi.Link().InputOpen() || midi.Link().OutputOpen());
  }
  Quit();
  EXPECT_EQ(ConfigBytes().find("[MIDI]"), std::string::npos);
}

}  // namespace
