// Page buttons: exclusive; the click event runs when a button becomes checked, by the
// user or from code; checking the checked one does nothing; a disabled button may stay checked.
#include "app/page_button.h"

#include <gtest/gtest.h>

#include <QTest>

#include "tests/app/test_support.h"

namespace {

// Three sibling buttons on a shown strip. Each Click appends the button's index to clicks_, so the
// tests check both how often the event ran and in which order.
class PageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      // The strip is the parent and deletes the buttons; buttons_ only points at them. No button
      // group is made here, so exclusivity must come from the buttons themselves.
      buttons_[i] = new PageButton(i, &strip_);
      buttons_[i]->setText(QStringLiteral("通道%1").arg(i));
      // Left edges at 8, 98 and 188, one pixel apart; the last button ends at 277, inside the
      // strip's 300.
      buttons_[i]->setGeometry(8 + 90 * i, 16, 89, 17);
      QObject::connect(buttons_[i], &PageButton::Click, [this, i] { clicks_.push_back(i); });
    }
    strip_.resize(300, 50);
    strip_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip_));
  }

  std::vector<bool> Checked() const {
    return {buttons_[0]->isChecked(), buttons_[1]->isChecked(), buttons_[2]->isChecked()};
  }

  QWidget strip_;
  PageButton* buttons_[3] = {};
  std::vector<int> clicks_;
};

TEST_F(PageButtonTest, PageIndex) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons_[i]->PageIndex(), i);
}

TEST_F(PageButtonTest, CheckedFromCode) {
  buttons_[0]->setChecked(true);
  buttons_[2]->setChecked(true);
  // Checking button 2 unchecks button 0, and that unchecking adds no entry.
  EXPECT_EQ(clicks_, (std::vector<int>{0, 2}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
  buttons_[2]->setChecked(true);  // already checked: nothing
  EXPECT_EQ(clicks_, (std::vector<int>{0, 2}));
}

TEST_F(PageButtonTest, CheckedByTheUser) {
  buttons_[0]->setChecked(true);
  // Drops the 0 logged by the line above, leaving only what the user's input causes.
  clicks_.clear();
  QTest::mouseClick(buttons_[1], Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(clicks_, (std::vector<int>{1}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
  QTest::mouseClick(buttons_[1], Qt::LeftButton, {}, QPoint(6, 8));  // already checked
  EXPECT_EQ(clicks_, (std::vector<int>{1}));
  buttons_[2]->setFocus();
  QTest::keyClick(buttons_[2], Qt::Key_Space);
  EXPECT_EQ(clicks_, (std::vector<int>{1, 2}));
  EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
}

TEST_F(PageButtonTest, DisabledButtonMayStayChecked) {
  buttons_[2]->setChecked(true);
  buttons_[2]->setEnabled(false);
  EXPECT_TRUE(buttons_[2]->isChecked());
  clicks_.clear();
  QTest::mouseClick(buttons_[2], Qt::LeftButton, {}, QPoint(6, 8));  // disabled: no effect
  EXPECT_TRUE(clicks_.empty());
  // Being disabled does not hold the check: button 0 still takes it over from button 2.
  QTest::mouseClick(buttons_[0], Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(clicks_, (std::vector<int>{0}));
  EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
}

}  // namespace
