#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "app/tform1.h"
#include "serial/port_discovery.h"

FormEnvironment FormEnvironment::Default() {
  FormEnvironment environment;
  environment.list_ports = [] {
    QStringList ports;
    ListSerialPorts(ports);
    return ports;
  };
  // Config.ini lives beside the executable, whatever the working directory. Qt gives the folder
  // with forward slashes on every system; the write error names the path as the system writes
  // it. Windows reads a narrow path in the ANSI code page, which may lack the folder's
  // characters: go wide there.
  const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
#ifdef _WIN32
  const std::filesystem::path directory(folder.toStdWString());
#else
  const std::filesystem::path directory(folder.toStdString());
#endif
  environment.config_path = directory / "Config.ini";
  // The screen that holds the designed position, or the primary one.
  environment.available_geometry = [] {
    const QScreen* screen = QGuiApplication::screenAt(TForm1::kDesignedPosition);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
  };
  return environment;
}
