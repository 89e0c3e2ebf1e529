#include "app/link_boxes.h"

#include <QMessageBox>

#include "app/link_texts.h"

namespace {

// Qt's message box lays its text out as a document, in which a carriage return breaks the line
// as it does in a Windows message box, so the texts are shown as they are.
void ShowBox(QWidget* owner, QMessageBox::Icon icon, const char* title, const char* text) {
  QMessageBox box(icon, QString::fromUtf8(title), QString::fromUtf8(text), QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

void ShowBaudWarning() {
  ShowBox(nullptr, QMessageBox::Warning, kBaudWarningTitle, kBaudWarningText);
}

void ShowPortError(QWidget* owner) {
  ShowBox(owner, QMessageBox::NoIcon, kPortErrorTitle, kPortErrorText);
}
