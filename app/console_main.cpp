#include "app/console_main.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <chrono>
#include <cstdio>

#include "app/cjk_font_check.h"
#include "app/error_box.h"
#include "app/handler_guard.h"
#include "app/single_console.h"
#include "resources/artwork.h"

namespace {

// How long a second start waits for the running console of its folder to answer.
constexpr std::chrono::seconds kRunningConsoleAnswer{10};

}  // namespace

void SetUpApplication() {
  // Only the application name: a display name would be appended to every window title on some
  // platforms ("DMX-512Lumoset - DMX512Lumoset"), and the main window's title is its own.
  // QApplication::applicationDisplayName() falls back to this name.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(QIcon(LoadArtwork(Artwork::WindowIcon)));
  WarnIfNoChineseFont();
}

int RunMainWindow(FormEnvironment environment, const std::function<void(TForm1&)>& created) {
  TForm1 Form1(std::move(environment));
  if (created) created(Form1);
  RunHandler(&Form1, [&] { Form1.FormCreate(); });
  Form1.show();
  return QApplication::exec();
}

int RunConsole(int& argc, char** argv) {
  QApplication application(argc, argv);
  SetUpApplication();
  // The folder of Config.ini.
  const QString folder = QCoreApplication::applicationDirPath();
  SingleConsole single(folder);
  switch (single.ClaimFolder(kRunningConsoleAnswer)) {
    case SingleConsole::Claim::kFirst:
    case SingleConsole::Claim::kUnguarded:
      break;
    case SingleConsole::Claim::kBroughtToFront:
      return 0;
    case SingleConsole::Claim::kNoAnswer:
      std::fprintf(stderr,
                   "DMX512Lumoset: a console started from %s is running but does not answer; "
                   "close it before starting another from this folder.\n",
                   qUtf8Printable(QDir::toNativeSeparators(folder)));
      return 1;
  }
  return RunMainWindow(FormEnvironment::Default(), [&single](TForm1& form) {
    single.SetWindow(&form);
    LogIfNoChineseFont(*form.Memo1, InstalledChineseFontFamilies());
  });
}
