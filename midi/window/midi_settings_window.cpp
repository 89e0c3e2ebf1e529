/*
 * Builds the settings window, turns what the operator does in it into signals, and writes the
 * state handed to the Show methods back into its widgets. A table row's number is the target's
 * index in AllTargets(), which the constructor, SelectedTarget and ShowMapping all rely on. The
 * device lists are refilled under filling_, so that a refill is not reported as a choice.
 * ShowPorts and ShowLearning share StatusLabel, and each can replace the other's text.
 */
#include "midi/window/midi_settings_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "midi/mapping_text.h"
#include "midi/window/midi_texts.h"

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* MakeButton(const char* name, const char* caption) {
  auto* button = new QPushButton(Text(caption));
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// Qt::Window makes this a window of its own even though it has a parent, which still owns it in
// Qt's sense.
MidiSettingsWindow::MidiSettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("MidiSettingsWindow"));
  setWindowTitle(Text(kMidiWindowTitle));

  // The widgets are created without a parent; the layout set on this window further down reparents
  // them, and the window then deletes them.
  InputBox = new QComboBox;
  InputBox->setObjectName(QStringLiteral("InputBox"));
  OutputBox = new QComboBox;
  OutputBox->setObjectName(QStringLiteral("OutputBox"));
  RefreshButton = MakeButton("RefreshButton", kMidiRefresh);
  StatusLabel = new QLabel;
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setWordWrap(true);

  auto* devices = new QGridLayout;
  devices->addWidget(new QLabel(Text(kMidiInputLabel)), 0, 0);
  devices->addWidget(InputBox, 0, 1);
  devices->addWidget(new QLabel(Text(kMidiOutputLabel)), 1, 0);
  devices->addWidget(OutputBox, 1, 1);
  devices->addWidget(RefreshButton, 0, 2);
  devices->setColumnStretch(1, 1);

  const std::vector<MappingTarget> targets = AllTargets();
  MappingTable = new QTableWidget(static_cast<int>(targets.size()), 2);
  MappingTable->setObjectName(QStringLiteral("MappingTable"));
  MappingTable->setHorizontalHeaderLabels({Text(kMidiTargetHeader), Text(kMidiControlHeader)});
  MappingTable->verticalHeader()->hide();
  MappingTable->horizontalHeader()->setStretchLastSection(true);
  MappingTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  MappingTable->setSelectionMode(QAbstractItemView::SingleSelection);
  MappingTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Both columns get an item here. ShowMapping calls setText on column 1's item without a null
  // check, so the empty one must exist.
  for (int row = 0; row < static_cast<int>(targets.size()); ++row) {
    MappingTable->setItem(row, 0,
                          new QTableWidgetItem(QString::fromStdString(TargetKey(targets[row]))));
    MappingTable->setItem(row, 1, new QTableWidgetItem);
  }
  // A row is current from the start, so 学习 and 清除 have a target before the operator has clicked in
  // the table.
  MappingTable->selectRow(0);

  LearnButton = MakeButton("LearnButton", kMidiLearn);
  UnbindButton = MakeButton("UnbindButton", kMidiUnbind);
  DefaultsButton = MakeButton("DefaultsButton", kMidiDefaults);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(LearnButton);
  buttons->addWidget(UnbindButton);
  buttons->addStretch(1);
  buttons->addWidget(DefaultsButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(devices);
  layout->addWidget(StatusLabel);
  layout->addWidget(MappingTable, 1);
  layout->addLayout(buttons);
  resize(360, 480);

  // Index 0 is the "no device" item and -1 means that nothing is current; both become an empty
  // string, so that the item's caption is never sent out as a device name.
  const auto chosen = [this](QComboBox* box) {
    return box->currentIndex() <= 0 ? QString() : box->currentText();
  };
  // currentIndexChanged also fires when code changes the index. Without the filling_ check,
  // clear() and setCurrentIndex() in FillBox would be emitted as choices of the operator.
  connect(InputBox, &QComboBox::currentIndexChanged, this, [this, chosen] {
    if (!filling_) emit InputChosen(chosen(InputBox));
  });
  connect(OutputBox, &QComboBox::currentIndexChanged, this, [this, chosen] {
    if (!filling_) emit OutputChosen(chosen(OutputBox));
  });
  connect(RefreshButton, &QPushButton::clicked, this, &MidiSettingsWindow::RefreshAsked);
  connect(LearnButton, &QPushButton::clicked, this, [this] {
    if (const auto target = SelectedTarget()) emit LearnAsked(*target);
  });
  connect(UnbindButton, &QPushButton::clicked, this, [this] {
    if (const auto target = SelectedTarget()) emit UnbindAsked(*target);
  });
  connect(DefaultsButton, &QPushButton::clicked, this, &MidiSettingsWindow::DefaultsAsked);
}

void MidiSettingsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit Hidden();
}

std::optional<MappingTarget> MidiSettingsWindow::SelectedTarget() const {
  // currentRow() is -1 when no cell is current; the result is then empty, and the buttons'
  // handlers emit nothing.
  const int row = MappingTable->currentRow();
  const std::vector<MappingTarget> targets = AllTargets();
  if (row < 0 || row >= static_cast<int>(targets.size())) return std::nullopt;
  return targets[row];
}

// A device picked but not listed now (unplugged) stays shown, so that the choice is not lost.
void MidiSettingsWindow::FillBox(QComboBox* box, const QStringList& names, const QString& chosen) {
  filling_ = true;
  box->clear();
  box->addItem(Text(kMidiNoDeviceItem));
  box->addItems(names);
  if (!chosen.isEmpty() && !names.contains(chosen)) box->addItem(chosen);
  // With "A" listed and "B" chosen, the items are the "no device" item, "A" and "B", and index 2
  // is set. The chosen name has been added by now if it was missing, so findText finds it.
  box->setCurrentIndex(chosen.isEmpty() ? 0 : box->findText(chosen));
  filling_ = false;
}

void MidiSettingsWindow::ShowPorts(const QStringList& inputs, const QStringList& outputs,
                                   const QString& input, const QString& output,
                                   const QString& problem) {
  FillBox(InputBox, inputs, input);
  FillBox(OutputBox, outputs, output);
  // The message needs both lists to be empty; a single input or output is enough to clear the
  // label, whatever text it held.
  if (inputs.isEmpty() && outputs.isEmpty()) {
    StatusLabel->setText(problem.isEmpty() ? Text(kMidiNoDevices)
                                           : Text(kMidiNoDevices) + QStringLiteral("（") + problem +
                                                 QStringLiteral("）"));
  } else {
    StatusLabel->clear();
  }
}

void MidiSettingsWindow::ShowMapping(const MidiMapping& mapping) {
  const std::vector<MappingTarget> targets = AllTargets();
  for (int row = 0; row < static_cast<int>(targets.size()); ++row) {
    MappingTable->item(row, 1)->setText(
        QString::fromStdString(ControlText(mapping.ControlOf(targets[row]))));
  }
}

void MidiSettingsWindow::ShowLearning(std::optional<MappingTarget> target) {
  if (target) {
    StatusLabel->setText(Text(kMidiLearningPrefix) + QString::fromStdString(TargetKey(*target)));
  } else if (StatusLabel->text().startsWith(Text(kMidiLearningPrefix))) {
    StatusLabel->clear();
  }
}

void MidiSettingsWindow::ShowLearnable(bool learnable) { LearnButton->setEnabled(learnable); }
