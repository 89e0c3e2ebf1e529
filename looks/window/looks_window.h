#pragma once
// The looks' window (场景): the looks of the looks file by name; 记录 stores the live positions
// as a new look, 更新 over the selected one, 改名 and 删除 (asked once); 调用 or a double click
// recalls the selected look over the fade time beside it, 停止 stops it there, and a bar shows
// how far it has come. 黑场 (also Ctrl+B) and 总控 (the grand master) act on the output; both
// are kept in Config.ini's [Output] and logged in the main window's log. It is the console's
// look store too: the picture a clear-all keeps appears in its list.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "console/look_store.h"
#include "settings/looks_file.h"

class IniFile;
class QDoubleSpinBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

class LooksWindow final : public QWidget, public LookStore, private ConsoleObserver {
 public:
  struct Wiring {
    ChannelConsole& console;
    // Config.ini, for [Output].
    IniFile& settings;
    std::filesystem::path looks_path;
    // A line for the main window's log.
    std::function<void(const QString&)> log;
    // Runs a handler of the window: its failure is shown in the error box.
    std::function<void(const std::function<void()>&)> run;
  };

  // Reads the looks (each skipped look logged, one line each); the window is not shown.
  explicit LooksWindow(Wiring wiring, QWidget* parent = nullptr);
  ~LooksWindow() override;

  // Shown, in front.
  void ShowInFront();
  void ToggleBlackout();

  // The operator's questions; tests answer them.
  // The new name for a look, or nothing when the operator cancels.
  std::function<std::optional<QString>(QWidget* parent, const QString& name)> ask_name;
  std::function<bool(QWidget* parent, const QString& name)> confirm_delete;

  void SaveLook(std::string_view name, const ChannelPositions& positions) override;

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
  // The list as the file holds it, the look named select chosen (else the row chosen before).
  void Reload(const std::string& select = {});
  // The selected look's name; nothing when none is.
  std::optional<std::string> SelectedName() const;
  void ShowOutput(const OutputState& output);
  void UpdateButtons();
  void Run(const std::function<void()>& handler) { wiring_.run(handler); }

  void OutputChanged(const OutputState& output, const void* origin) override;
  void FadeProgress(double progress, bool running) override;

  Wiring wiring_;
  LooksFile file_;
  std::vector<Look> looks_;
  OutputState shown_output_;
};
