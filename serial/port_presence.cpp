#include "serial/port_presence.h"

#include <sys/stat.h>

#include <QFile>

// A short name stands for the device under /dev, as the port layer opens it; a path is taken as
// given, a link followed to the device it names (a dangling link is no port).
bool IsPortPresent(const QString& port_name) {
  if (port_name.isEmpty()) return false;
  const QString path = port_name.contains(u'/') ? port_name : QStringLiteral("/dev/") + port_name;
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}
