/*
 * Shows a failure's message in a modal box, first completing its punctuation.
 */
#include "app/error_box.h"

#include <QMessageBox>

QString ErrorBoxText(const QString& message) {
  // "Failed" gains a full stop, as "d" (0x64) is above "." (0x2E); "Failed!" (0x21) stays.
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowErrorBox(QWidget* owner, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                  ErrorBoxText(message), QMessageBox::Ok, owner);
  box.exec();
}
