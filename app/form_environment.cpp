#include <QCoreApplication>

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
  return environment;
}
