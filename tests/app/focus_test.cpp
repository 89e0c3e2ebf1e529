// The control with the keyboard focus shows it: the arrow keys move a fader or change a
// selection, so the operator must see where they go before pressing one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTest>
#include <functional>
#include <ostream>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

// The function picks a control from a fresh form and may first bring it into the state the row
// names.
struct FocusRow {
  const char* what;
  std::function<QWidget*(TForm1&)> control;  // prepared as the row says
};

void PrintTo(const FocusRow& row, std::ostream* out) { *out << row.what; }

class FocusShownTest : public ::testing::TestWithParam<FocusRow> {
 protected:
  void SetUp() override {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    QApplication::setActiveWindow(&form_);
  }

  // Lets pending events run before the picture is taken, so that a focus change has reached the
  // control and its repaint is included.
  static QImage Look(QWidget* control) {
    QTest::qWait(20);
    return control->grab().toImage();
  }

  // Declared before the form, which is built from it and must be destroyed first.
  TestEnvironment environment_;
  TForm1 form_{environment_.Get()};
};

TEST_P(FocusShownTest, FocusedControlLooksDifferent) {
  QWidget* control = GetParam().control(form_);
  form_.Memo1->setFocus();  // the focus elsewhere, far from the control
  const QImage unfocused = Look(control);
  // The focus is given as if by the Tab key, since a style may draw its focus mark for keyboard
  // focus only. The check that it arrived comes before the picture; without it a refused focus
  // would look like a missing mark.
  control->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(control->hasFocus());
  const QImage focused = Look(control);
  EXPECT_NE(focused, unfocused);
  // Both pictures are kept on failure for comparison by eye; a later failing row overwrites them.
  if (HasFailure()) {
    unfocused.save(QStringLiteral(LUMOSET_TEST_OUTPUT_DIR "/unfocused.png"));
    focused.save(QStringLiteral(LUMOSET_TEST_OUTPUT_DIR "/focused.png"));
  }
}

// Hands the selector back so that a row can switch it and return it in one expression.
EditableSelector* AsFixedList(EditableSelector* selector) {
  selector->SetFixedList(true);
  return selector;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FocusShownTest,
    ::testing::Values(
        FocusRow{"fader at rest", [](TForm1& form) { return form.ScrollBars[0]; }},
        FocusRow{"fader at the top",
                 [](TForm1& form) {
                   // The form listens to Changed on its faders, so the move from 255 to 0 would
                   // run its handler on a form that has not been started.
                   const QSignalBlocker no_handler(form.ScrollBars[15]);  // no FormCreate here
                   form.ScrollBars[15]->SetPosition(0);
                   return form.ScrollBars[15];
                 }},
        FocusRow{"editable selector", [](TForm1& form) { return form.ComboBox2; }},
        FocusRow{"empty editable selector", [](TForm1& form) { return form.ComboBox6; }},
        FocusRow{"fixed list", [](TForm1& form) { return AsFixedList(form.ComboBox7); }},
        FocusRow{"page button", [](TForm1& form) { return form.RadioButtons[3]; }}),
    NameFromWhat());

}  // namespace
