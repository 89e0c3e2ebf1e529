// The looks' window on the main window: Ctrl+L shows it, Ctrl+B toggles the blackout; the
// output state Config.ini holds comes back at start-up, before the page does.
#include <QKeySequence>
#include <QShortcut>

#include "app/activity_log.h"
#include "app/handler_guard.h"
#include "app/tform1.h"
#include "console/look_book.h"
#include "console/looks_file_shelf.h"
#include "looks/window/looks_window.h"
#include "settings/ini_file.h"
#include "settings/look_texts.h"
#include "settings/looks_file.h"
#include "settings/output_settings.h"

void TForm1::ConnectLooksKeys() {
  auto* show_looks = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
  connect(show_looks, &QShortcut::activated, this, [this] {
    if (looks_window_) looks_window_->ShowInFront();
  });
  auto* blackout = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
  connect(blackout, &QShortcut::activated, this, [this] {
    if (looks_window_) looks_window_->ToggleBlackout();
  });
}

void TForm1::RestoreOutput() {
  const OutputSettings output = ReadOutputSettings(*IniFile);
  console_.RestoreOutput({output.master_percent, output.blackout});
}

// The looks file read once (a look that does not load is logged, one line each), into the
// console's look book, which the window and the other surfaces share.
void TForm1::CreateLooksWindow() {
  looks_shelf_ =
      std::make_unique<LooksFileShelf>(LooksFile::BesideSettings(environment_.config_path));
  const LooksRead read = looks_shelf_->Read();
  for (const std::string& line : LogLinesOf(read)) {
    AppendLogLine(*Memo1, QString::fromStdString(line));
  }
  look_book_ = std::make_unique<LookBook>(console_, *looks_shelf_, read.parsed.looks);
  looks_window_ = std::make_unique<LooksWindow>(
      LooksWindow::Wiring{
          .console = console_,
          .looks = *look_book_,
          .settings = *IniFile,
          .log = [this](const QString& line) { AppendLogLine(*Memo1, line); },
          .run = [this](const std::function<void()>& handler) { RunHandler(this, handler); }},
      this);
}
