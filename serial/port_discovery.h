#pragma once
// The machine's serial ports, for the port selector.

#include <QStringList>

// Replaces target with the port names the port layer can open, sorted without regard to letter
// case in text order (COM1, COM10, COM2), duplicates kept. Leaves target untouched when the
// system's list cannot be had completely.
void ListSerialPorts(QStringList& target);
