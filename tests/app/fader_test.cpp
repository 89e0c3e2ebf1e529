// The fader: a change event on every position change, from code and from the user.
#include "app/fader.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <ostream>

#include "tests/app/test_support.h"

namespace {

class FaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fader_.setGeometry(0, 0, 33, 289);
    fader_.SetPosition(255);
    QObject::connect(&fader_, &Fader::Changed, [this] { positions_.push_back(fader_.Position()); });
    fader_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader_));
    fader_.setFocus();
  }

  QRect SubControl(QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&fader_);
    option.orientation = fader_.orientation();
    option.minimum = fader_.minimum();
    option.maximum = fader_.maximum();
    option.sliderPosition = fader_.sliderPosition();
    option.sliderValue = fader_.value();
    option.singleStep = fader_.singleStep();
    option.pageStep = fader_.pageStep();
    option.upsideDown = fader_.invertedAppearance();
    return fader_.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &fader_);
  }

  Fader fader_;
  std::vector<int> positions_;
};

struct SetRow {
  int start;
  int set;
  int position;
  int changes;
};

void PrintTo(const SetRow& row, std::ostream* out) {
  *out << "from " << row.start << " set " << row.set;
}

class FaderFromCode : public ::testing::TestWithParam<SetRow> {};

TEST_P(FaderFromCode, ClampsAndReportsRealChangesOnly) {
  const SetRow& row = GetParam();
  Fader fader;
  fader.SetPosition(row.start);
  int changes = 0;
  QObject::connect(&fader, &Fader::Changed, [&] { ++changes; });
  fader.SetPosition(row.set);
  EXPECT_EQ(fader.Position(), row.position);
  EXPECT_EQ(changes, row.changes);
}

INSTANTIATE_TEST_SUITE_P(Table, FaderFromCode,
                         ::testing::Values(SetRow{255, 100, 100, 1}, SetRow{100, 100, 100, 0},
                                           SetRow{100, 300, 255, 1}, SetRow{255, 300, 255, 0},
                                           SetRow{255, 256, 255, 0}, SetRow{10, -5, 0, 1},
                                           SetRow{0, -1, 0, 0}, SetRow{0, 255, 255, 1},
                                           SetRow{0, 0, 0, 0}));

TEST(Fader, Design) {
  Fader fader;
  EXPECT_EQ(fader.orientation(), Qt::Vertical);
  EXPECT_EQ(fader.minimum(), 0);
  EXPECT_EQ(fader.maximum(), 255);
  EXPECT_EQ(fader.singleStep(), 1);
  EXPECT_EQ(fader.pageStep(), 1);
  EXPECT_TRUE(fader.hasTracking());
  fader.SetTag(42);
  EXPECT_EQ(fader.Tag(), 42);
}

struct KeyRow {
  int start;
  Qt::Key key;
  int position;
};

void PrintTo(const KeyRow& row, std::ostream* out) {
  *out << "from " << row.start << " key " << QKeySequence(row.key).toString().toStdString();
}

class FaderKeys : public FaderTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(FaderKeys, MoveByOneOrToTheEnds) {
  const KeyRow& row = GetParam();
  fader_.SetPosition(row.start);
  positions_.clear();
  QTest::keyClick(&fader_, row.key);
  EXPECT_EQ(fader_.Position(), row.position);
  EXPECT_EQ(positions_.size(), row.start == row.position ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaderKeys,
    ::testing::Values(KeyRow{255, Qt::Key_Up, 254}, KeyRow{100, Qt::Key_Down, 101},
                      KeyRow{255, Qt::Key_Down, 255}, KeyRow{0, Qt::Key_Up, 0},
                      KeyRow{100, Qt::Key_PageUp, 99}, KeyRow{100, Qt::Key_PageDown, 101},
                      KeyRow{100, Qt::Key_Home, 0}, KeyRow{100, Qt::Key_End, 255},
                      KeyRow{0, Qt::Key_Home, 0}));

TEST_F(FaderTest, TakesTheKeyboardFocus) {
  EXPECT_NE(fader_.focusPolicy() & Qt::TabFocus, 0);
  EXPECT_NE(fader_.focusPolicy() & Qt::ClickFocus, 0);
}

TEST_F(FaderTest, ArrowClicksStepByOne) {
  fader_.SetPosition(100);
  positions_.clear();
  QTest::mouseClick(&fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarSubLine).center());
  EXPECT_EQ(fader_.Position(), 99);
  QTest::mouseClick(&fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarAddLine).center());
  QTest::mouseClick(&fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarAddLine).center());
  EXPECT_EQ(fader_.Position(), 101);
  EXPECT_EQ(positions_, (std::vector<int>{99, 100, 101}));
}

TEST_F(FaderTest, TrackClickStepsByOne) {
  fader_.SetPosition(255);
  positions_.clear();
  QTest::mouseClick(&fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarSubPage).center());
  EXPECT_EQ(fader_.Position(), 254);
  EXPECT_EQ(positions_, (std::vector<int>{254}));
}

TEST_F(FaderTest, EveryPositionOfADragIsAChange) {
  fader_.SetPosition(255);
  positions_.clear();
  const QPoint start = SubControl(QStyle::SC_ScrollBarSlider).center();
  QTest::mousePress(&fader_, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 5; ++step) {
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, 20 * step)),
                     fader_.mapToGlobal(QPointF(start - QPoint(0, 20 * step))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fader_, &move);
  }
  QTest::mouseRelease(&fader_, Qt::LeftButton, {}, start - QPoint(0, 100));
  ASSERT_EQ(positions_.size(), 5u);
  for (size_t i = 1; i < positions_.size(); ++i) EXPECT_LT(positions_[i], positions_[i - 1]);
  EXPECT_EQ(positions_.back(), fader_.Position());
  EXPECT_LT(fader_.Position(), 255);
}

}  // namespace
