#pragma once
// MIDI设置: the window of the MIDI surface, opened from the main window with Ctrl+M. The
// operator picks the input and output device and teaches a target its control: pick the row,
// press 学习, move or press the control. The window only shows and asks; MidiSetup does it.

#include <QStringList>
#include <QWidget>
#include <optional>

#include "midi/midi_mapping.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class MidiSettingsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MidiSettingsWindow(QWidget* parent = nullptr);

  // problem: why nothing could be listed, shown beside "没有MIDI设备"; empty when unknown.
  void ShowPorts(const QStringList& inputs, const QStringList& outputs, const QString& input,
                 const QString& output, const QString& problem);
  void ShowMapping(const MidiMapping& mapping);
  void ShowLearning(std::optional<MappingTarget> target);
  // 学习 waits for a control: offered only while an input device is open to send one.
  void ShowLearnable(bool learnable);

  QComboBox* InputBox = nullptr;
  QComboBox* OutputBox = nullptr;
  QPushButton* RefreshButton = nullptr;
  QLabel* StatusLabel = nullptr;
  QTableWidget* MappingTable = nullptr;
  QPushButton* LearnButton = nullptr;
  QPushButton* UnbindButton = nullptr;
  QPushButton* DefaultsButton = nullptr;

 signals:
  // Empty: no device.
  void InputChosen(const QString& name);
  void OutputChosen(const QString& name);
  void RefreshAsked();
  void LearnAsked(MappingTarget target);
  void UnbindAsked(MappingTarget target);
  void DefaultsAsked();
  // The window was closed or hidden: a learning under way ends, so that a control moved later
  // is not taken for the gesture.
  void Hidden();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  std::optional<MappingTarget> SelectedTarget() const;
  void FillBox(QComboBox* box, const QStringList& names, const QString& chosen);
  bool filling_ = false;
};
