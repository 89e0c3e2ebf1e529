/*
 * Builds the window, runs its FormCreate while message boxes are recorded and dismissed, shows it,
 * and hands window and boxes back together. The text functions turn boxes into the one-line form
 * that a helper prints and a test expects.
 */
#include "tests/faults/started_window.h"

#include <QMessageBox>

#include "app/handler_guard.h"

StartedWindow StartWindow(FormEnvironment environment) {
  StartedWindow started;
  started.form = std::make_unique<TForm1>(std::move(environment));
  TForm1* form = started.form.get();
  // Boxes are recorded during FormCreate alone; one raised by the constructor above or by show()
  // below would not be in the list.
  started.boxes = RunDismissingBoxes([form] { RunHandler(form, [form] { form->FormCreate(); }); });
  form->show();
  return started;
}

std::string DescribeBoxes(const std::vector<ShownBox>& boxes) {
  if (boxes.empty()) return "no box";
  std::string text;
  for (const ShownBox& box : boxes) {
    if (!text.empty()) text += "; ";
    std::string icon;
    switch (box.icon) {
      case QMessageBox::NoIcon:
        icon = "no icon";
        break;
      case QMessageBox::Critical:
        icon = "critical";
        break;
      case QMessageBox::Warning:
        icon = "warning";
        break;
      default:
        icon = "icon " + std::to_string(box.icon);
    }
    // Buttons are named only when they differ from a lone Ok, so a plain error box reads exactly
    // as ErrorBoxDescription writes it.
    if (box.buttons != QMessageBox::Ok) icon += " buttons " + std::to_string(box.buttons);
    text += "box " + box.title.toStdString() + "|" + icon + "|" + box.text.toStdString();
  }
  return text;
}

std::string ErrorBoxDescription(const std::string& message) {
  return "box DMX512Lumoset|critical|" + message;
}
