#pragma once
// The machine's serial ports, for the port selector.

#include <QStringList>
#include <functional>
#include <optional>

// Where the port names come from, in any order; nullopt when the list cannot be had completely.
using PortNameSource = std::function<std::optional<QStringList>()>;

// Replaces target with source's names, sorted without regard to letter case in text order
// (COM1, COM10, COM2), duplicates kept. Leaves target untouched when source fails.
void ListSerialPorts(QStringList& target, const PortNameSource& source);

// The same with the port names the port layer can open, as the system lists them.
void ListSerialPorts(QStringList& target);
