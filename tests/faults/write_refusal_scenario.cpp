// The window while its directory refuses writes: every failed store shows the generic error
// box, the handler's earlier steps (the frame, its log line) have happened, the file keeps its
// bytes, and the next action runs as usual.
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "settings/ini_file.h"
#include "tests/faults/helper_modes.h"
#include "tests/faults/started_window.h"
#include "tests/support/file_bytes.h"
#include "tools/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;

std::string LastLogLine(const TForm1& form) {
  const QString log = form.Memo1->toPlainText();
  // Without a newline lastIndexOf gives -1, so the cut starts at 0 and a one-line or empty log
  // comes back whole.
  return log.mid(log.lastIndexOf(u'\n') + 1).toStdString();
}

// The directory's names but the refusal's own file, space-separated.
std::string Names(const WriteRefusal& refusal) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(refusal.Config().parent_path())) {
    const std::string name = entry.path().filename().string();
    // The filler of the full disk is expected there; any name left beside Config.ini is something
    // a store left behind.
    if (name == refusal.OwnFile()) continue;
    names += (names.empty() ? "" : " ") + name;
  }
  return names;
}

void Report(const std::string& what, const std::string& seen) {
  std::printf("%s: %s\n", what.c_str(), seen.c_str());
  // Flushed line by line, so that the steps already reported reach the reader even if a later one
  // ends the process.
  std::fflush(stdout);
}

}  // namespace

// Runs refuse, act, lift, act, refuse, close in that order and prints a line for each result.
// Returns 4 when the refusal cannot be applied or lifted where a later step depends on it,
// otherwise 0.
int RunWriteRefusal(WriteRefusal& refusal) {
  PseudoTerminal line;
  FormEnvironment environment;
  environment.list_ports = [path = QString::fromStdString(line.path())] {
    return QStringList{path};
  };
  environment.config_path = refusal.Config();
  const StartedWindow started = StartWindow(std::move(environment));
  TForm1& form = *started.form;
  Report("start", DescribeBoxes(started.boxes));

  const auto act = [&](const std::string& what, const std::function<void()>& action) {
    // The action runs in a statement of its own, so that the log is read after it; within one
    // expression the order of the operands would not be fixed.
    const std::string boxes = DescribeBoxes(RunDismissingBoxes(action));
    Report(what, boxes + " | " + LastLogLine(form));
  };
  const auto file_state = [&](const std::string& before) {
    Report("file", std::string(ReadBytes(refusal.Config()) == before ? "intact" : "changed") +
                       " | " + Names(refusal));
  };

  // Read before the refusal starts, as the bytes that file_state compares with after the failed
  // stores.
  std::string before = ReadBytes(refusal.Config());
  if (!refusal.Apply()) return 4;
  act("fader", [&] { form.Faders[3]->SetPosition(17); });
  act("next fader", [&] { form.Faders[4]->SetPosition(18); });
  act("clear-all", [&] { form.Button1->click(); });
  file_state(before);

  if (!refusal.Lift()) return 4;
  act("lifted", [&] { form.Faders[5]->SetPosition(19); });
  // Faders[5] on the first page is channel 6, so 19 is expected under that key; -1 would show that
  // the key is absent.
  Report("stored",
         std::to_string(IniFile(refusal.Config()).ReadInteger("DMXControl", "通道6", -1)));

  // Read again because the store made while lifted has changed the file; the earlier bytes would
  // report a change that the closing did not make.
  before = ReadBytes(refusal.Config());
  if (!refusal.Apply()) return 4;
  form.ComboBox4->SetItemIndex(5);  // a selection FormDestroy has to store
  bool closed = false;
  const std::string boxes = DescribeBoxes(RunDismissingBoxes([&] { closed = form.close(); }));
  // Both must hold: close() was accepted and the window is really hidden, although the store
  // failed on the way.
  Report("destroy", boxes + " | " + (closed && form.isHidden() ? "closed" : "still open"));
  file_state(before);
  refusal.Lift();
  return 0;
}
