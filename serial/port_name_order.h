#pragma once
// The order in which the port selector lists port names.

#include <QStringList>

// Ascending text order ignoring letter case (COM1, COM10, COM2); equal names all stay.
void SortPortNames(QStringList& names);
