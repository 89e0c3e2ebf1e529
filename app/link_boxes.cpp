#include "app/link_boxes.h"

#include <QMessageBox>

#include "app/link_texts.h"

QString BoxTextForDisplay(const char* text) {
  // A lone CR breaks the line in a Windows message box, but Qt's label treats it as a line end
  // only where it lays its text out as a document (selectable text, as on Linux); the Windows
  // style draws it plainly, as a gap. A line feed breaks the line in both.
  QString shown = QString::fromUtf8(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const char* title, const char* text) {
  QMessageBox box(icon, QString::fromUtf8(title), BoxTextForDisplay(text), QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

void ShowBaudWarning() {
  ShowBox(nullptr, QMessageBox::Warning, kBaudWarningTitle, kBaudWarningText);
}

void ShowPortError(QWidget* owner) {
  ShowBox(owner, QMessageBox::NoIcon, kPortErrorTitle, kPortErrorText);
}
