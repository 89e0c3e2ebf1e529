#pragma once
// The console's main window: every control, and one handler per control event.
// The handlers are grouped by subsystem across tform1*.cpp; each reads as the steps it
// implements and calls the room that does the work.

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
struct LinkFailure;
class IniFile;

// What the window takes from the machine. Tests replace both.
struct FormEnvironment {
  // Serial port names for the port selector, sorted; empty when none can be had.
  std::function<QStringList()> listPorts;
  // The settings file.
  std::filesystem::path configPath;
  // The part of the screen a window may cover (without task bars and panels), for placing the
  // window; unset or empty: the window keeps its designed position.
  std::function<QRect()> availableGeometry;

  // The machine's ports and Config.ini beside the running executable.
  static FormEnvironment Default();
};

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 32;
  static constexpr int kFaderCount = 16;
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
  void ScrollBar1Change(Fader* sender);
  void RadioButton1Click(PageButton* sender);

  // Gives button the click handler of RadioButton1 (RadioButton1Click); again for the same
  // button changes nothing. RadioButton1 has it from the design.
  void ConnectPageButton(PageButton* button);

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
  int CurrentPage = 0;
  std::unique_ptr<::IniFile> IniFile;

 signals:
  // For surfaces beside the window (a MIDI box): a fader change starts (by the mouse, the keys,
  // a page load, clear-all or another surface), a page is being loaded.
  void FaderChangeStarted(Fader* fader);
  void PageLoadStarted(int page);

 protected:
  // Closing the window runs FormDestroy, once.
  void closeEvent(QCloseEvent* event) override;

 private:
  void SendFrame(const Bytes& frame);
  // Setting a fader or checking a page button from code runs its handler directly, so that a
  // failure inside it ends the caller too, as a nested handler call should.
  void SetFaderPosition(Fader* fader, int position);
  void CheckPageButton(PageButton* button);
  int PacingDelay() const;
  // Runs load (a page load, start-up's restoring of the faders): a fader handler inside it whose
  // store fails lets the load go on, so that every label, tag and position gets set, and the
  // first such failure is raised once load is over. Inside another load, the outer one raises it.
  void LoadDeferringWriteFailures(const std::function<void()>& load);
  void StoreFaderPosition(const Fader* fader);

  FormEnvironment environment_;
  PacingClock pacing_;
  bool formDestroyRun_ = false;
  bool deferringWriteFailures_ = false;
  std::optional<std::string> deferredWriteFailure_;
};
