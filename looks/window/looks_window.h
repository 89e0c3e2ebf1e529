#pragma once
// The looks' window (场景): the looks of the looks file by name; 记录 stores the live positions
// as a new look, 更新 over the selected one, 改名 and 删除 (asked once); 调用 or a double click
// recalls the selected look over the fade time beside it, 停止 stops it there, and a bar shows
// how far it has come. 黑场 (also Ctrl+B) and 总控 (the grand master) act on the output; both
// are kept in Config.ini's [Output] and logged in the main window's log. The list is the
// console's look book: a look any surface adds or changes (the picture a clear-all keeps among
// them) shows here, and the fade time is the book's, the same for every surface.

#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "console/look_book.h"

class IniFile;
class QDoubleSpinBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

class LooksWindow final : public QWidget, private ConsoleObserver, private LookBookObserver {
 public:
  struct Wiring {
    ChannelConsole& console;
    LookBook& looks;
    // Config.ini, for [Output].
    IniFile& settings;
    // A line for the main window's log.
    std::function<void(const QString&)> log;
    // Runs a handler of the window: its failure is shown in the error box.
    std::function<void(const std::function<void()>&)> run;
  };

  // The window is not shown.
  explicit LooksWindow(Wiring wiring, QWidget* parent = nullptr);
  ~LooksWindow() override;

  // Shown, in front.
  void ShowInFront();
  void ToggleBlackout();

  // The operator's questions; tests answer them.
  // The new name for a look, or nothing when the operator cancels.
  std::function<std::optional<QString>(QWidget* parent, const QString& name)> ask_name;
  std::function<bool(QWidget* parent, const QString& name)> confirm_delete;

  // Handlers, named control plus event.
  void RecordButtonClick();
  void UpdateButtonClick();
  void RenameButtonClick();
  void DeleteButtonClick();
  void RecallButtonClick();
  void StopButtonClick();
  void BlackoutButtonClick(bool on);
  void MasterSliderChange(int percent);

  QListWidget* LookList = nullptr;
  QPushButton* RecordButton = nullptr;
  QPushButton* UpdateButton = nullptr;
  QPushButton* RenameButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* RecallButton = nullptr;
  QPushButton* StopButton = nullptr;
  QDoubleSpinBox* FadeTimeBox = nullptr;
  QProgressBar* FadeProgressBar = nullptr;
  QPushButton* BlackoutButton = nullptr;
  QSlider* MasterSlider = nullptr;
  QSpinBox* MasterBox = nullptr;

 private:
  // The list as the book holds it, the look named select chosen (else the row chosen before).
  void Reload(const std::string& select = {});
  // The selected look's name; nothing when none is.
  std::optional<std::string> SelectedName() const;
  void ShowOutput(const OutputState& output);
  void ShowFadeTime(std::chrono::milliseconds fade_time);
  void UpdateButtons();
  void Run(const std::function<void()>& handler) { wiring_.run(handler); }

  void OutputChanged(const OutputState& output, const void* origin) override;
  void FadeProgress(double progress, bool running) override;
  void LooksChanged(const void* origin) override;
  void FadeTimeChanged(std::chrono::milliseconds fade_time, const void* origin) override;

  Wiring wiring_;
  OutputState shown_output_;
};
