/*
 * Sorts in place; names differing only in case keep their incoming order.
 */
#include "serial/port_name_order.h"

#include <algorithm>

void SortPortNames(QStringList& names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
}
