#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/tform1.h"
#include "serial/port_discovery.h"

FormEnvironment FormEnvironment::Default() {
  FormEnvironment environment;
  environment.listPorts = [] {
    QStringList ports;
    ListSerialPorts(ports);
    return ports;
  };
  // Config.ini lives beside the executable, whatever the working directory.
  environment.configPath =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Config.ini";
  // The screen that holds the designed position, or the primary one.
  environment.availableGeometry = [] {
    const QScreen* screen = QGuiApplication::screenAt(TForm1::kDesignedPosition);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
  };
  return environment;
}
