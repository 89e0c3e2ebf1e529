#pragma once
// The console's main window: every control, and one handler per control event.
// The handlers are grouped by subsystem across tform1*.cpp; each reads as the steps it
// implements and calls the room that does the work.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/channel_console.h"
#include "console/channel_layout.h"
#include "console/ini_level_store.h"
#include "console/line_keeper.h"
#include "console/line_keeper_log.h"
#include "console/pacing.h"
#include "protocol/hex.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class EditableSelector;
class Fader;
class PageButton;
class SerialLink;
class LookTimer;
class ReconnectWatch;
class SerialReopenableLine;
class ReconnectPortWatch;
class QtStepTimer;
class LookBook;
class LooksFileShelf;
class LooksWindow;
struct LinkFailure;
class IniFile;

// What the window takes from the machine. Tests replace both.
struct FormEnvironment {
  // Serial port names for the port selector, sorted; empty when none can be had.
  std::function<QStringList()> list_ports;
  // The settings file.
  std::filesystem::path config_path;
  // The part of the screen a window may cover (without task bars and panels), for placing the
  // window; unset or empty: the window keeps its designed position.
  std::function<QRect()> available_geometry;
  // What paces the looks for a lost port; unset: a real timer.
  std::function<std::unique_ptr<LookTimer>()> reconnect_timer;

  // The machine's ports and Config.ini beside the running executable.
  static FormEnvironment Default();
};

// The window is one surface of the channel console: its handlers pass the operator's acts to
// the console it holds, and it mirrors what the console reports.
class TForm1 : public QWidget, private ConsoleObserver, private FrameSink, private LineKeeperLog {
  Q_OBJECT
 public:
  static constexpr int kPageCount = channel_layout::kPages;
  static constexpr int kFaderCount = channel_layout::kFadersPerPage;
  // The window's place on the screen as designed, kept wherever the whole window fits there.
  static constexpr QPoint kDesignedPosition{259, 98};

  explicit TForm1(FormEnvironment environment, QWidget* parent = nullptr);
  ~TForm1() override;

  // Handlers, named control plus event.
  void FormCreate();
  void FormDestroy();
  void BtnSwitchClick();
  void ComboBox6Change();
  void ComboBox7Change();
  void ComboBox8Change();
  void ComboBox9Change();
  void ComboBox10Change();
  void ComboBox2Change();
  void ComboBox4Change();
  void ComboBox5Change();
  void Button1Click();
  void Button2Click();
  // The open port went away or kept failing (told once per open).
  void Comm1LinkFailed(const LinkFailure& failure);
  // The port that went away is there again, or the line that failed is due for another try:
  // the line keeper reopens it and puts the box back as the screen shows.
  void Comm1Reappeared();
  void ScrollBar1Change(Fader* sender);
  void RadioButton1Click(PageButton* sender);

  // Gives button the click handler of RadioButton1 (RadioButton1Click); again for the same
  // button changes nothing. RadioButton1 has it from the design.
  void ConnectPageButton(PageButton* button);

  // The console the window drives, for the other surfaces (a remote, a fader box): they call its
  // operations and observe it as the window does, on the GUI thread.
  ChannelConsole& Console() { return console_; }
  // The looks' window (场景, Ctrl+L), made by FormCreate once Config.ini is known; Ctrl+B
  // toggles its blackout.
  LooksWindow* Looks() { return looks_window_.get(); }
  // The console's looks, which every surface recalls and sees change; made with the looks'
  // window.
  LookBook* Book() { return look_book_.get(); }

  // Containers.
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QGroupBox* GroupBox6 = nullptr;
  QGroupBox* GroupBox4 = nullptr;

  // Serial port group.
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  EditableSelector* ComboBox6 = nullptr;
  EditableSelector* ComboBox7 = nullptr;
  EditableSelector* ComboBox8 = nullptr;
  EditableSelector* ComboBox9 = nullptr;
  EditableSelector* ComboBox10 = nullptr;
  QLabel* ImageOn = nullptr;
  QLabel* ImageOff = nullptr;
  QPushButton* BtnSwitch = nullptr;

  // DMX settings group.
  QLabel* Label3 = nullptr;
  EditableSelector* ComboBox2 = nullptr;
  QLabel* Label5 = nullptr;
  EditableSelector* ComboBox4 = nullptr;
  QLabel* Label6 = nullptr;
  EditableSelector* ComboBox5 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  // Console group: RadioButton1..32, ScrollBar1..16, L1..L16 (also reached by name).
  std::array<PageButton*, kPageCount> RadioButtons{};
  std::array<Fader*, kFaderCount> ScrollBars{};
  std::array<QLabel*, kFaderCount> Labels{};

  // The serial port.
  std::unique_ptr<SerialLink> Comm1;

  // Filled at start-up.
  std::array<PageButton*, kPageCount> PageButtons{};
  std::array<Fader*, kFaderCount> Faders{};
  std::array<QLabel*, kFaderCount> FaderLabels{};
  std::unique_ptr<::IniFile> IniFile;

 private:
  // The console and what it is handed: the channel positions in IniFile, the frames through
  // SendFrame, the pacing waits.
  IniLevelStore level_store_{IniFile};
  PacingClock pacing_;
  ChannelConsole console_{level_store_, *this, pacing_};

 public:
  // The page shown, as the console holds it.
  const int& CurrentPage = console_.CurrentPageRef();

 protected:
  // Closing the window runs FormDestroy, once.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SendFrame(const Bytes& frame);

  // What the console tells the window.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;
  void PageAvailabilityChanged() override;
  void LineSettingsChanged(const void* origin) override;
  void LineStateChanged(LineState state) override;
  // The console's frames leave through SendFrame, each once Comm1's line is free for it.
  void Send(const Bytes& frame) override;
  std::chrono::steady_clock::time_point LineFreeAt() const override;

  // What the line keeper asks the log to show.
  void LineFailed(const LineFailure& failure) override;
  void ReopenFailed(const std::string& reason) override;
  void FrameSent(const Bytes& frame) override;
  void LineBack() override;

  FormEnvironment environment_;
  bool form_destroy_run_ = false;
  // Reopens a line that failed while open, and puts the box back (Config.ini can turn it off).
  std::unique_ptr<ReconnectWatch> reconnect_watch_;
  std::unique_ptr<SerialReopenableLine> kept_line_;
  std::unique_ptr<ReconnectPortWatch> port_watch_;
  std::unique_ptr<QtStepTimer> restore_timer_;  // one step of the put-back per pass of the loop
  std::unique_ptr<LineKeeper> line_keeper_;
  // The output stage's jobs (a fade, a master change, a release): one frame per pass of the loop.
  std::unique_ptr<QtStepTimer> output_timer_;
  // The looks file, the book over it (the console's look store) and the window on the book.
  std::unique_ptr<LooksFileShelf> looks_shelf_;
  std::unique_ptr<LookBook> look_book_;
  std::unique_ptr<LooksWindow> looks_window_;
  // tform1_looks.cpp: the keys of the looks' window, its output state and the window itself.
  void ConnectLooksKeys();
  void RestoreOutput();
  void CreateLooksWindow();
};
