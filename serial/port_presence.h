#pragma once
// Whether a port the operator opened is there again, after its device went away: the same name
// as typed or picked (ttyUSB0, a path such as the emulator's link, COM3). Nothing is opened.

#include <QString>

bool IsPortPresent(const QString& port_name);
