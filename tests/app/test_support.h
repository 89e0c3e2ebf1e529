#pragma once
// Helpers shared by the window tests.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "app/tform1.h"

class QMessageBox;
class QScrollBar;

// Readable QStrings in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A window environment that touches nothing of the machine: no ports, a settings file in a
// fresh temporary directory (removed with the object).
class TestEnvironment {
 public:
  TestEnvironment();
  ~TestEnvironment();
  FormEnvironment Get() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a modal message box showed before the test dismissed it.
struct ShownBox {
  QString text;
  QString title;
  int icon = -1;    // QMessageBox::Icon
  int buttons = 0;  // QMessageBox::StandardButtons
  QWidget* owner = nullptr;
  int text_lines = 0;         // as laid out
  QString ok_text;            // the OK button's caption
  QStringList font_families;  // FontFamilies of the box
};

// The font families that window and the widgets in it draw with, each once, the window's first.
QStringList FontFamilies(const QWidget& window);

// Runs action; every modal message box that appears meanwhile (also inside an event loop that
// action runs, the program's own included) is recorded and dismissed, once it has been up for
// read_for (an operator reading it before pressing OK).
std::vector<ShownBox> RunDismissingBoxes(const std::function<void()>& action,
                                         std::chrono::milliseconds read_for = {});

// Where the style draws part of bar (an arrow, the thumb, the track above or below it), in the
// bar's own coordinates.
QRect ScrollBarPart(const QScrollBar& bar, QStyle::SubControl part);
