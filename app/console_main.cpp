#include "app/console_main.h"

#include <QApplication>
#include <QIcon>

#include "app/cjk_font_check.h"
#include "app/error_box.h"
#include "app/handler_guard.h"
#include "app/midi_setup.h"
#include "resources/artwork.h"

void SetUpApplication() {
  // Only the application name: a display name would be appended to every window title on some
  // platforms ("DMX-512Lumoset - DMX512Lumoset"), and the main window's title is its own.
  // QApplication::applicationDisplayName() falls back to this name.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(QIcon(LoadArtwork(Artwork::WindowIcon)));
  WarnIfNoChineseFont();
}

int RunMainWindow(FormEnvironment environment) {
  TForm1 Form1(std::move(environment));
  RunHandler(&Form1, [&] { Form1.FormCreate(); });
  const MidiSetup midi(Form1);
  Form1.show();
  return QApplication::exec();
}

int RunConsole(int& argc, char** argv) {
  QApplication application(argc, argv);
  SetUpApplication();
  return RunMainWindow(FormEnvironment::Default());
}
