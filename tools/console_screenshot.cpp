// Renders the console window, connected to a pseudo-terminal and with a few channels raised, to a
// PNG for the documentation: console-screenshot <out.png>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/tform1.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  SetUpApplication();
  PseudoTerminal line;
  LineRecorder recorder(line);
  QTemporaryDir directory;

  FormEnvironment environment;
  const QString port = QString::fromStdString(line.path());
  environment.list_ports = [port] { return QStringList{port}; };
  environment.config_path = QDir(directory.path()).filePath("Config.ini").toStdString();

  TForm1 form(environment);
  form.FormCreate();
  form.show();
  constexpr int kPositions[] = {0, 40, 90, 128, 255, 255, 30, 200};
  for (int i = 0; i < 8; ++i) form.Faders[i]->setValue(kPositions[i]);
  QApplication::processEvents();
  return form.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
