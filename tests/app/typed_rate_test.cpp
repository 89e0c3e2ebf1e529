// A rate typed into the baud selector stays as typed: coming back to the field after a typed
// rate, however the operator does it, and typing another one gives that one, not the listed
// rate its first digits begin, and the port opens at it.
#include <gtest/gtest.h>
#include <termios.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <ostream>

#include "app/editable_selector.h"
#include "serial/serial_link.h"
#include "tests/app/console_fixture.h"

namespace {

struct RetypeRow {
  const char* what;
  // The typed 25000 comes from the last run's Config.ini rather than from typing it now.
  bool stored;
  // How the operator comes back to the rate field and has its text selected to retype it.
  std::function<void(TForm1& form)> come_back;
  const char* digits;  // each begins like a listed rate
  speed_t speed;       // the line's speed once open; B0: a rate the system has no name for
};

void PrintTo(const RetypeRow& row, std::ostream* out) { *out << row.what; }

class TypedRateTest : public ConsoleTest, public ::testing::WithParamInterface<RetypeRow> {};

TEST_P(TypedRateTest, RetypedRateStaysAsTypedAndOpensTheLine) {
  const RetypeRow& row = GetParam();
  if (row.stored) {
    Store(config::kConnect, config::kBaudIndex, -1);
    Store(config::kConnect, config::kTypedBaudRate, 25000);
  }
  Start();
  EditableSelector* rate = form_->ComboBox7;
  QApplication::setActiveWindow(form_.get());
  form_->BtnSwitch->click();  // closed, so that the selectors take input
  if (!row.stored) {
    Pick(rate, 0);  // 输入
    QTest::keyClicks(rate, QStringLiteral("25000"));
    QTest::keyClick(rate, Qt::Key_Return);
  }
  ASSERT_EQ(rate->Text(), "25000");
  ASSERT_EQ(form_->Comm1->Settings().baud_rate, 25000);

  row.come_back(*form_);
  ASSERT_TRUE(rate->hasFocus());
  ASSERT_EQ(rate->lineEdit()->selectedText(), "25000");
  QTest::keyClicks(rate, QString::fromLatin1(row.digits));
  QTest::keyClick(rate, Qt::Key_Return);

  EXPECT_EQ(rate->Text(), QString::fromLatin1(row.digits));
  EXPECT_EQ(rate->ItemIndex(), -1);
  EXPECT_FALSE(rate->IsFixedList());
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, QString::fromLatin1(row.digits).toInt());
  form_->BtnSwitch->click();
  ASSERT_TRUE(form_->Comm1->IsOpen());
  termios line{};
  ASSERT_EQ(tcgetattr(line_.interface_fd(), &line), 0);
  if (row.speed != B0) {
    EXPECT_EQ(cfgetospeed(&line), row.speed);
  } else {
    EXPECT_NE(cfgetospeed(&line), static_cast<speed_t>(B2400));
  }
}

void SelectAllWithTheKeyboard(TForm1& form) {
  QTest::keyClick(form.ComboBox7, Qt::Key_A, Qt::ControlModifier);
}

void TabAwayAndBack(TForm1& form) {
  QTest::keyClick(form.ComboBox7, Qt::Key_Tab);
  ASSERT_FALSE(form.ComboBox7->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
}

void DoubleClickFromElsewhere(TForm1& form) {
  form.Memo1->setFocus();
  QLineEdit* edit = form.ComboBox7->lineEdit();
  QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->rect().center());
}

void FocusFromTheKeyboard(TForm1& form) {
  form.Memo1->setFocus();
  form.ComboBox7->setFocus(Qt::TabFocusReason);
}

void OpenCloseAndTabToIt(TForm1& form) {
  form.BtnSwitch->click();
  ASSERT_TRUE(form.Comm1->IsOpen());
  form.BtnSwitch->click();
  FocusFromTheKeyboard(form);
}

INSTANTIATE_TEST_SUITE_P(Table, TypedRateTest,
                         ::testing::Values(RetypeRow{"selected again with Ctrl A", false,
                                                     SelectAllWithTheKeyboard, "250000", B0},
                                           RetypeRow{"Tab away and back", false, TabAwayAndBack,
                                                     "230400", B230400},
                                           RetypeRow{"double click from another control", false,
                                                     DoubleClickFromElsewhere, "460800", B460800},
                                           RetypeRow{"port opened and closed in between", false,
                                                     OpenCloseAndTabToIt, "921600", B921600},
                                           RetypeRow{"stored by the last run", true,
                                                     FocusFromTheKeyboard, "1000000", B1000000}),
                         NameFromWhat());

// Typing a rate over the listed one shown, the field reached however the operator reaches it:
// the digits stay as typed (none of them picks the listed rate it begins) and the port opens at
// them.
struct OverListedRow {
  const char* what;
  // Brings the rate field to where the operator types; returns the widget the keys go to.
  std::function<QWidget*(TForm1& form)> reach;
};

void PrintTo(const OverListedRow& row, std::ostream* out) { *out << row.what; }

class TypedOverListedRateTest : public ConsoleTest,
                                public ::testing::WithParamInterface<OverListedRow> {};

TEST_P(TypedOverListedRateTest, KeepsTheDigitsAndOpensTheLineAtThem) {
  Start();
  EditableSelector* rate = form_->ComboBox7;
  QApplication::setActiveWindow(form_.get());
  form_->BtnSwitch->click();  // closed, so that the selectors take input
  QWidget* keys = GetParam().reach(*form_);

  QTest::keyClicks(keys, QStringLiteral("250000"));
  if (rate->view()->isVisible()) rate->hidePopup();  // the click elsewhere closes it
  form_->BtnSwitch->setFocus(Qt::MouseFocusReason);
  form_->BtnSwitch->click();

  EXPECT_EQ(rate->Text(), "250000");
  EXPECT_EQ(rate->ItemIndex(), -1);
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 250000);
  ASSERT_TRUE(form_->Comm1->IsOpen());
  termios line{};
  ASSERT_EQ(tcgetattr(line_.interface_fd(), &line), 0);
  EXPECT_NE(cfgetospeed(&line), static_cast<speed_t>(B2400));
}

QWidget* SelectedWithCtrlA(TForm1& form) {
  form.ComboBox7->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(form.ComboBox7, Qt::Key_A, Qt::ControlModifier);
  return form.ComboBox7;
}

QWidget* ListOpened(TForm1& form) {
  form.ComboBox7->setFocus(Qt::MouseFocusReason);
  form.ComboBox7->showPopup();
  return form.ComboBox7->view();
}

QWidget* FixedListAfterAPick(TForm1& form) {
  Pick(form.ComboBox7, 2);  // 2400: a fixed list from now on
  EXPECT_TRUE(form.ComboBox7->IsFixedList());
  form.ComboBox7->setFocus(Qt::MouseFocusReason);
  return form.ComboBox7;
}

QWidget* FixedListOpened(TForm1& form) {
  FixedListAfterAPick(form);
  form.ComboBox7->showPopup();
  return form.ComboBox7->view();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedOverListedRateTest,
    ::testing::Values(OverListedRow{"over the listed rate selected with Ctrl A", SelectedWithCtrlA},
                      OverListedRow{"into its open list", ListOpened},
                      OverListedRow{"into the fixed list after a pick", FixedListAfterAPick},
                      OverListedRow{"into the open fixed list", FixedListOpened}),
    NameFromWhat());

}  // namespace
