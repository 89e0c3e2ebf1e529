// The console doing what an operator does most: raise faders on some pages, then clear all.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <random>

#include "app/fader.h"
#include "app/handler_guard.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "tests/app/test_support.h"
#include "tests/faults/helper_modes.h"

int RunClearAllLoop(const std::filesystem::path& config, unsigned seed) {
  // No port: an open port would leave its lock file behind in the system's lock directory
  // at every kill. Start-up shows the port error box, which is dismissed at once.
  FormEnvironment environment;
  environment.list_ports = [] { return QStringList(); };
  environment.config_path = config;
  TForm1 form(std::move(environment));
  RunDismissingBoxes([&] { RunHandler(&form, [&] { form.FormCreate(); }); });
  form.show();

  // A box now means a failed write: the loop has nobody to dismiss it.
  QTimer box_watch;
  box_watch.setInterval(10);
  QObject::connect(&box_watch, &QTimer::timeout, [] {
    if (QApplication::activeModalWidget() != nullptr) {
      std::fprintf(stderr, "clear-all-loop: a message box showed\n");
      std::_Exit(3);
    }
  });
  box_watch.start();

  std::puts("ready");
  std::fflush(stdout);
  // After each action, which may have written the file: the test kills only a loop at work.
  const auto report = [] {
    std::puts("acted");
    std::fflush(stdout);
  };
  // Clear-all writes only channels not at 255 already: faders on a few pages are moved first.
  std::mt19937 random(seed);
  for (;;) {
    const int pages = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < pages; ++i) {
      form.PageButtons[random() % TForm1::kPageCount]->setChecked(true);
      report();
      for (Fader* fader : form.Faders) {
        fader->SetPosition(static_cast<int>(random() % 255));
        report();
      }
    }
    form.Button1->click();
    report();
  }
}
