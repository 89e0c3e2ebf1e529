/*
 * Builds the looks' window and ties its controls to the look book and the console. A click goes
 * through Run to one of the two, with the window itself as the origin; changes come back through
 * the observer methods, where that origin tells the window's own look and fade time changes from
 * another surface's. List rows stand in the order of the book's looks, so a row number is also an
 * index into them. State is shown with the controls' signals blocked, so that showing a value does
 * not send it back as a command.
 */
#include "looks/window/looks_window.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "console/channel_layout.h"
#include "looks/window/looks_window_texts.h"
#include "settings/ini_file.h"
#include "settings/look_names.h"
#include "settings/output_settings.h"

namespace {

// The bar counts in whole numbers, so a fade's fraction is scaled by this: 0.25 becomes 250.
constexpr int kProgressSteps = 1000;

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(Utf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// Cancelling is told by ok and not by the text: an empty name that was accepted comes back as an
// empty string, not as nothing.
std::optional<QString> AskName(QWidget* parent, const QString& name) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, Utf8(kRenameTitle), Utf8(kRenamePrompt),
                                             QLineEdit::Normal, name, &ok);
  if (!ok) return std::nullopt;
  return text;
}

bool ConfirmDelete(QWidget* parent, const QString& name) {
  return QMessageBox::question(parent, Utf8(kLooksWindowTitle),
                               Utf8(kDeleteQuestionPrefix) + name + Utf8(kDeleteQuestionSuffix)) ==
         QMessageBox::Yes;
}

}  // namespace

// Order matters here: controls are filled and connected first, then show the present state, and
// only then is the window added as an observer, since the observer methods use the controls. The
// two questions are members, so a replacement set after construction is what the handlers call.
LooksWindow::LooksWindow(Wiring wiring, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ask_name(AskName),
      confirm_delete(ConfirmDelete),
      wiring_(std::move(wiring)) {
  setObjectName(QStringLiteral("LooksWindow"));
  setWindowTitle(Utf8(kLooksWindowTitle));

  LookList = new QListWidget(this);
  LookList->setObjectName(QStringLiteral("LookList"));
  LookList->setSelectionMode(QAbstractItemView::SingleSelection);
  RecordButton = MakeButton(this, "RecordButton", kRecordText);
  UpdateButton = MakeButton(this, "UpdateButton", kUpdateText);
  RenameButton = MakeButton(this, "RenameButton", kRenameText);
  DeleteButton = MakeButton(this, "DeleteButton", kDeleteText);
  RecallButton = MakeButton(this, "RecallButton", kRecallText);
  StopButton = MakeButton(this, "StopButton", kStopText);
  auto* fade_label = new QLabel(Utf8(kFadeTimeText), this);
  fade_label->setObjectName(QStringLiteral("FadeTimeLabel"));
  FadeTimeBox = new QDoubleSpinBox(this);
  FadeTimeBox->setObjectName(QStringLiteral("FadeTimeBox"));
  // The box shows tenths of a second.
  FadeTimeBox->setRange(0.0, std::chrono::duration<double>(LookBook::kLongestFade).count());
  FadeTimeBox->setDecimals(1);
  FadeTimeBox->setSingleStep(0.5);
  FadeTimeBox->setSuffix(Utf8(kSecondsSuffix));
  fade_label->setBuddy(FadeTimeBox);
  FadeProgressBar = new QProgressBar(this);
  FadeProgressBar->setObjectName(QStringLiteral("FadeProgressBar"));
  FadeProgressBar->setRange(0, kProgressSteps);
  FadeProgressBar->setValue(0);
  // Hidden explicitly, so showing the window does not show the bar too; FadeProgress brings it up
  // while a fade runs.
  FadeProgressBar->setVisible(false);
  BlackoutButton = MakeButton(this, "BlackoutButton", kBlackoutText);
  BlackoutButton->setCheckable(true);
  auto* master_label = new QLabel(Utf8(kMasterText), this);
  master_label->setObjectName(QStringLiteral("MasterLabel"));
  MasterSlider = new QSlider(Qt::Horizontal, this);
  MasterSlider->setObjectName(QStringLiteral("MasterSlider"));
  MasterSlider->setRange(0, kFullMasterPercent);
  MasterBox = new QSpinBox(this);
  MasterBox->setObjectName(QStringLiteral("MasterBox"));
  MasterBox->setRange(0, kFullMasterPercent);
  MasterBox->setSuffix(Utf8(kPercentSuffix));
  master_label->setBuddy(MasterBox);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LookList);
  auto* edits = new QHBoxLayout;
  for (QPushButton* button : {RecordButton, UpdateButton, RenameButton, DeleteButton})
    edits->addWidget(button);
  layout->addLayout(edits);
  auto* recall = new QHBoxLayout;
  recall->addWidget(fade_label);
  recall->addWidget(FadeTimeBox);
  recall->addWidget(RecallButton);
  recall->addWidget(StopButton);
  layout->addLayout(recall);
  layout->addWidget(FadeProgressBar);
  auto* output = new QHBoxLayout;
  output->addWidget(BlackoutButton);
  output->addWidget(master_label);
  output->addWidget(MasterSlider, 1);
  output->addWidget(MasterBox);
  layout->addLayout(output);

  connect(RecordButton, &QPushButton::clicked, this, [this] { RecordButtonClick(); });
  connect(UpdateButton, &QPushButton::clicked, this, [this] { UpdateButtonClick(); });
  connect(RenameButton, &QPushButton::clicked, this, [this] { RenameButtonClick(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
  connect(RecallButton, &QPushButton::clicked, this, [this] { RecallButtonClick(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(LookList, &QListWidget::itemDoubleClicked, this, [this] { RecallButtonClick(); });
  connect(LookList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // clicked comes from the operator and not from setChecked, and the button has already changed
  // over when it arrives: on is the state asked for.
  connect(BlackoutButton, &QPushButton::clicked, this,
          [this](bool on) { BlackoutButtonClick(on); });
  connect(MasterSlider, &QSlider::valueChanged, this,
          [this](int percent) { MasterSliderChange(percent); });
  // The box reaches the console only through the slider. Typing 40 sets the slider to 40, whose
  // valueChanged calls MasterSliderChange once.
  connect(MasterBox, &QSpinBox::valueChanged, MasterSlider, &QSlider::setValue);
  // Rounded to the nearest millisecond, not cut, as a tenth has no exact double: 1.5 s gives 1500
  // ms.
  connect(FadeTimeBox, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
    wiring_.looks.SetFadeTime(std::chrono::milliseconds(std::llround(seconds * 1000.0)), this);
  });
  auto* blackout_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
  connect(blackout_key, &QShortcut::activated, this, [this] { ToggleBlackout(); });

  // Taken before the first OutputChanged, which compares with it: a blackout already on would
  // otherwise be logged as just switched on.
  shown_output_ = wiring_.console.Output();
  ShowOutput(shown_output_);
  ShowFadeTime(wiring_.looks.FadeTime());
  wiring_.console.AddObserver(this);
  wiring_.looks.AddObserver(this);
  Reload();
}

// Neither the console nor the book may call a window that is gone. Both are held by reference and
// must outlive it.
LooksWindow::~LooksWindow() {
  wiring_.looks.RemoveObserver(this);
  wiring_.console.RemoveObserver(this);
}

void LooksWindow::ShowInFront() {
  show();
  raise();
  activateWindow();
}

// The earlier choice has to be read before clear() empties the list. When no look has the chosen
// name, no row is selected and the buttons that need one go off.
void LooksWindow::Reload(const std::string& select) {
  const std::optional<std::string> before = SelectedName();
  const std::string chosen = !select.empty() ? select : before.value_or(std::string());
  // Clearing and choosing a row would each run UpdateButtons on a half-filled list; it is called
  // once at the end instead.
  const QSignalBlocker blocker(LookList);
  LookList->clear();
  for (const Look& look : wiring_.looks.Looks()) {
    LookList->addItem(Utf8(look.name));
    if (!chosen.empty() && SameLookName(look.name, chosen)) {
      LookList->setCurrentRow(LookList->count() - 1);
    }
  }
  UpdateButtons();
}

// The name is a copy from the book, so it stays good after the looks change. The row is checked
// against the book's size because the book may have changed before the list is refilled, and a
// current row need not be a selected one.
std::optional<std::string> LooksWindow::SelectedName() const {
  const int row = LookList->currentRow();
  const std::vector<Look>& looks = wiring_.looks.Looks();
  if (row < 0 || row >= static_cast<int>(looks.size()) || !LookList->currentItem() ||
      !LookList->currentItem()->isSelected()) {
    return std::nullopt;
  }
  return looks[static_cast<std::size_t>(row)].name;
}

void LooksWindow::UpdateButtons() {
  const bool selected = SelectedName().has_value();
  for (QPushButton* button : {UpdateButton, RenameButton, DeleteButton, RecallButton})
    button->setEnabled(selected);
  StopButton->setEnabled(wiring_.console.Fading());
}

void LooksWindow::RecordButtonClick() {
  Run([this] { Reload(wiring_.looks.Record(this)); });
}

void LooksWindow::UpdateButtonClick() {
  Run([this] {
    const std::optional<std::string> name = SelectedName();
    if (!name) return;
    wiring_.looks.Update(*name, this);
    Reload(*name);
  });
}

// The question runs its own event loop, during which the book may change, so the look is held by
// name and not by row. An unchanged name ends here; an empty one still goes to Rename.
void LooksWindow::RenameButtonClick() {
  const std::optional<std::string> name = SelectedName();
  if (!name) return;
  const std::optional<QString> to = ask_name(this, Utf8(*name));
  if (!to || to->toStdString() == *name) return;
  Run([&] {
    wiring_.looks.Rename(*name, to->toStdString(), this);
    Reload(to->toStdString());
  });
}

// Reload gets no name and so goes by row: with B deleted from A, B, C, row 1 now holds C, which is
// chosen. After the last look's deletion the row is past the end and nothing is.
void LooksWindow::DeleteButtonClick() {
  const std::optional<std::string> name = SelectedName();
  if (!name || !confirm_delete(this, Utf8(*name))) return;
  Run([&] {
    wiring_.looks.Remove(*name, this);
    Reload();
  });
}

// Looks are numbered from 1, rows from 0: the third row recalls look 3. UpdateButtons then asks
// the console whether a fade runs, so Stop is right whether or not the recall succeeded.
void LooksWindow::RecallButtonClick() {
  if (!SelectedName()) return;
  const int number = LookList->currentRow() + 1;
  Run([&] { wiring_.looks.RecallLook(number, std::nullopt, this); });
  UpdateButtons();
}

void LooksWindow::StopButtonClick() {
  Run([this] { wiring_.console.StopFade(this); });
}

// The click has already changed the button, so the console's state is shown afterwards: if the
// change was refused, the button goes back.
void LooksWindow::BlackoutButtonClick(bool on) {
  Run([&] { wiring_.console.SetBlackout(on, this); });
  ShowOutput(wiring_.console.Output());
}

// Turns over the console's state, not the button's, which the shortcut leaves untouched until
// ShowOutput.
void LooksWindow::ToggleBlackout() {
  Run([this] { wiring_.console.SetBlackout(!wiring_.console.Output().blackout, this); });
  ShowOutput(wiring_.console.Output());
}

void LooksWindow::MasterSliderChange(int percent) {
  {
    const QSignalBlocker blocker(MasterBox);
    MasterBox->setValue(percent);
  }
  Run([&] { wiring_.console.SetMaster(percent, this); });
}

// Slider and box are both set by hand, since with signals blocked neither passes its value to the
// other. An unblocked slider would call SetMaster again.
void LooksWindow::ShowOutput(const OutputState& output) {
  const QSignalBlocker blackout_blocker(BlackoutButton);
  const QSignalBlocker slider_blocker(MasterSlider);
  const QSignalBlocker box_blocker(MasterBox);
  BlackoutButton->setChecked(output.blackout);
  MasterSlider->setValue(output.master_percent);
  MasterBox->setValue(output.master_percent);
}

// Whichever surface changed it: logged, kept in Config.ini, shown. A refused write is shown
// once the console's operation is over (the error box runs its own loop).
void LooksWindow::OutputChanged(const OutputState& output, const void* /*origin*/) {
  // Master changes arrive here too; going from 80 to 75 % adds no log line.
  if (output.blackout != shown_output_.blackout) {
    wiring_.log(Utf8(output.blackout ? kLogBlackoutOn : kLogBlackoutOff));
  }
  shown_output_ = output;
  ShowOutput(output);
  try {
    WriteOutputSettings(wiring_.settings, {output.master_percent, output.blackout});
  } catch (...) {
    // The exception is kept by pointer because it must outlast this catch block. With the window
    // as context, Qt drops the queued call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, failure = std::current_exception()] {
          Run([failure] { std::rethrow_exception(failure); });
        },
        Qt::QueuedConnection);
  }
}

// The box rounds to tenths: 1240 ms shows as 1.2, and the blocked signal keeps that rounded value
// from replacing the book's 1240.
void LooksWindow::ShowFadeTime(std::chrono::milliseconds fade_time) {
  const QSignalBlocker blocker(FadeTimeBox);
  FadeTimeBox->setValue(std::chrono::duration<double>(fade_time).count());
}

// A look changed by another surface, or kept by a clear-all; the window's own changes chose
// their row already.
void LooksWindow::LooksChanged(const void* origin) {
  if (origin != this) Reload();
}

// After the window's own change the box already holds what the operator entered.
void LooksWindow::FadeTimeChanged(std::chrono::milliseconds fade_time, const void* origin) {
  if (origin != this) ShowFadeTime(fade_time);
}

// Stop follows the running fade here, without waiting for a selection change or a click to call
// UpdateButtons.
void LooksWindow::FadeProgress(double progress, bool running) {
  FadeProgressBar->setVisible(running);
  FadeProgressBar->setValue(static_cast<int>(std::lround(progress * kProgressSteps)));
  StopButton->setEnabled(running);
}
