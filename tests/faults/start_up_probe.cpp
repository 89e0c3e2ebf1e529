// Start-up on a settings file of any content: what the window came up with, and what the
// start-up cost in peak memory.
#include <QPlainTextEdit>
#include <cstdio>
#include <string>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "tests/faults/helper_modes.h"
#include "tests/faults/started_window.h"
#include "tests/support/process_memory.h"
#include "tools/pseudo_terminal.h"

int RunStartUpProbe(const std::filesystem::path& config) {
  PseudoTerminal line;
  FormEnvironment environment;
  environment.list_ports = [path = QString::fromStdString(line.path())] {
    return QStringList{path};
  };
  environment.config_path = config;
  {
    // A first window loads fonts and styles, so that the peak below is start-up's own.
    TForm1 warm_up(environment);
  }
  const long peak_before = ResidentKib("VmHWM");
  const StartedWindow started = StartWindow(std::move(environment));
  const long peak_after = ResidentKib("VmHWM");
  const TForm1& form = *started.form;

  std::string faders;
  for (const Fader* fader : form.Faders) {
    faders += (faders.empty() ? "" : ",") + std::to_string(fader->Position());
  }
  std::printf("selectors: %d %d %d %d %d\n", form.ComboBox6->ItemIndex(),
              form.ComboBox7->ItemIndex(), form.ComboBox2->ItemIndex(), form.ComboBox4->ItemIndex(),
              form.ComboBox5->ItemIndex());
  std::printf("page: %d\nfaders: %s\n", form.CurrentPage, faders.c_str());
  std::printf("boxes: %s\n", DescribeBoxes(started.boxes).c_str());
  std::printf("log: %s\n", form.Memo1->toPlainText().toStdString().c_str());
  std::printf("hwm-growth-kib: %ld\n", peak_after - peak_before);
  return 0;
}
