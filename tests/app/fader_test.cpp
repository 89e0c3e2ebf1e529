// The fader: a change event on every position change, from code and from the user.
#include "app/fader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <ostream>

#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

// A fader in a window of its own, beside a line edit that can take the focus from it.
class FaderTest : public ::testing::Test {
 protected:
  // The position is set to 255 before the connection is made, so the setup's own move is not
  // recorded. The window is shown and activated before the focus is set, because a widget holds
  // the keyboard focus only in an active window.
  void SetUp() override {
    window_.setGeometry(100, 100, 200, 300);
    fader_ = new Fader(&window_);
    fader_->setGeometry(0, 0, 33, 289);
    fader_->SetPosition(255);
    other_ = new QLineEdit(&window_);
    other_->setGeometry(50, 0, 100, 20);
    QObject::connect(fader_, &Fader::Changed, [this] { positions_.push_back(fader_->Position()); });
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QApplication::setActiveWindow(&window_);
    fader_->setFocus();
  }

  QRect SubControl(QStyle::SubControl part) const { return ScrollBarPart(*fader_, part); }

  // A press and a release as the window system delivers them: to the window, which hands them
  // to the widget under the mouse unless a modal box blocks it.
  QPoint InWindow(QStyle::SubControl part) const {
    // The centre is worked out anew on every call, because the track parts change size as the
    // thumb moves; it is then mapped from the fader's coordinates to the window's, which is where
    // Press and Release deliver.
    return fader_->mapTo(&window_, SubControl(part).center());
  }
  void Press(QStyle::SubControl part) {
    QTest::mousePress(window_.windowHandle(), Qt::LeftButton, {}, InWindow(part));
  }
  void Release(QStyle::SubControl part) {
    QTest::mouseRelease(window_.windowHandle(), Qt::LeftButton, {}, InWindow(part));
  }

  QWidget window_;
  // Both raw pointers belong to window_, their parent, which deletes them; a test must not.
  Fader* fader_ = nullptr;
  QLineEdit* other_ = nullptr;
  // One entry per Changed, read from the fader at that moment. Tests clear it after placing the
  // fader, since that placing is recorded too.
  std::vector<int> positions_;
};

struct SetRow {
  int start;
  int set;
  int position;
  // Counts only the changes caused by the second call, from start to set.
  int changes;
};

// GoogleTest finds this overload by the row's type and prints the text when a case fails, in place
// of the raw bytes.
void PrintTo(const SetRow& row, std::ostream* out) {
  *out << "from " << row.start << " set " << row.set;
}

class FaderFromCode : public ::testing::TestWithParam<SetRow> {};

TEST_P(FaderFromCode, ClampsAndReportsRealChangesOnly) {
  const SetRow& row = GetParam();
  Fader fader;
  fader.SetPosition(row.start);
  int changes = 0;
  // Connected after the start position is set, so that only the step under test is counted.
  QObject::connect(&fader, &Fader::Changed, [&] { ++changes; });
  fader.SetPosition(row.set);
  EXPECT_EQ(fader.Position(), row.position);
  EXPECT_EQ(changes, row.changes);
}

// The limit is applied before the comparison with the old position: 100 set to 300 ends at 255
// with one change, while 255 set to 300 is already at 255 and reports none. The same holds at the
// other end for 10 to -5 and 0 to -1.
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
  // A page step equal to the single step is what makes a track click and the Page keys move by
  // one, like the arrows.
  EXPECT_EQ(fader.pageStep(), 1);
  // With tracking on, the slider changes its value during a drag and not just at the release,
  // which the drag tests below depend on.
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

// Position 0 is the top, so Up, PageUp and Home lower the number. A key pressed at the end it
// points to leaves the position alone and must record nothing; any other row records exactly one
// change, even Home from 100 straight to 0.
TEST_P(FaderKeys, MoveByOneOrToTheEnds) {
  const KeyRow& row = GetParam();
  fader_->SetPosition(row.start);
  positions_.clear();
  QTest::keyClick(fader_, row.key);
  EXPECT_EQ(fader_->Position(), row.position);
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
  // Checked flag by flag, since the policy may hold further bits.
  EXPECT_NE(fader_->focusPolicy() & Qt::TabFocus, 0);
  EXPECT_NE(fader_->focusPolicy() & Qt::ClickFocus, 0);
}

TEST_F(FaderTest, ArrowClicksStepByOne) {
  fader_->SetPosition(100);
  positions_.clear();
  // These clicks go straight to the widget, so the point stays in the fader's own coordinates,
  // unlike in Press and Release.
  QTest::mouseClick(fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarSubLine).center());
  EXPECT_EQ(fader_->Position(), 99);
  QTest::mouseClick(fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarAddLine).center());
  QTest::mouseClick(fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarAddLine).center());
  EXPECT_EQ(fader_->Position(), 101);
  EXPECT_EQ(positions_, (std::vector<int>{99, 100, 101}));
}

TEST_F(FaderTest, TrackClickStepsByOne) {
  // At 255 the thumb rests at the bottom, so the part of the track above it is at its largest and
  // its centre is easy to hit.
  fader_->SetPosition(255);
  positions_.clear();
  QTest::mouseClick(fader_, Qt::LeftButton, {}, SubControl(QStyle::SC_ScrollBarSubPage).center());
  EXPECT_EQ(fader_->Position(), 254);
  EXPECT_EQ(positions_, (std::vector<int>{254}));
}

TEST_F(FaderTest, EveryPositionOfADragIsAChange) {
  fader_->SetPosition(255);
  positions_.clear();
  const QPoint start = SubControl(QStyle::SC_ScrollBarSlider).center();
  QTest::mousePress(fader_, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 5; ++step) {
    // Built by hand to say that the left button is held during the move: no button causes the
    // event, but the left one is down. Each step goes 20 pixels further up from the start, and as
    // fewer than 289 pixels carry 255 positions, each step is worth at least 17 of them.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, 20 * step)),
                     fader_->mapToGlobal(QPointF(start - QPoint(0, 20 * step))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fader_, &move);
  }
  // Released where the last move ended, 5 times 20 pixels up, so the release adds no position of
  // its own.
  QTest::mouseRelease(fader_, Qt::LeftButton, {}, start - QPoint(0, 100));
  ASSERT_EQ(positions_.size(), 5u);
  for (size_t i = 1; i < positions_.size(); ++i) EXPECT_LT(positions_[i], positions_[i - 1]);
  EXPECT_EQ(positions_.back(), fader_->Position());
  EXPECT_LT(fader_->Position(), 255);
}

struct TipRow {
  const char* what;
  int tag;
  int position;
  const char* text;
};

class FaderTip : public ::testing::TestWithParam<TipRow> {};

// The channel and the level sent, with the byte the log shows for it.
TEST_P(FaderTip, NamesChannelAndLevel) {
  const TipRow& row = GetParam();
  Fader fader;
  fader.SetTag(row.tag);
  fader.SetPosition(row.position);
  EXPECT_EQ(fader.TipText(), QString::fromUtf8(row.text));
}

// The level is 255 minus the position, shown in decimal and as two hex digits: position 100 gives
// 155, which is 9B, and position 1 gives 254, which is FE.
INSTANTIATE_TEST_SUITE_P(
    Table, FaderTip,
    ::testing::Values(TipRow{"at rest", 1, 255, "通道1  电平0 (00)"},
                      TipRow{"channel 19 at 100", 19, 100, "通道19  电平155 (9B)"},
                      TipRow{"last page at the top", 497, 0, "通道497  电平255 (FF)"},
                      TipRow{"one below full", 512, 1, "通道512  电平254 (FE)"}),
    NameFromWhat());

// Hovered: the tip comes up with the fader's channel and level, and follows a move (a page
// switch retagging it, a key) while it is up.
TEST_F(FaderTest, HoveredShowsItsTipAndFollowsChanges) {
  fader_->SetTag(19);
  fader_->SetPosition(100);
  const QPoint at = SubControl(QStyle::SC_ScrollBarSlider).center();
  QTest::mouseMove(fader_, at);
  // Sent by hand, so the test does not wait for the delay before a tip appears. The mouse is moved
  // there first, so that the fader counts as hovered.
  QHelpEvent hover(QEvent::ToolTip, at, fader_->mapToGlobal(at));
  QCoreApplication::sendEvent(fader_, &hover);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("通道19  电平155 (9B)"));
  ASSERT_TRUE(fader_->underMouse());
  // Only the channel changes here; the position stays at 100, so the tip must be refreshed without
  // any Changed signal.
  fader_->SetTag(35);
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("通道35  电平155 (9B)"));
  // Up moves 100 to 99, so the level becomes 255 - 99 = 156, or 9C.
  QTest::keyClick(fader_, Qt::Key_Up);
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("通道35  电平156 (9C)"));
  // The tip is shared by the whole application and would otherwise still be up in the next test.
  QToolTip::hideText();
}

// Dragged: the tip is up from the first position the drag reaches and shows the last one.
TEST_F(FaderTest, DraggedShowsTheLevelAsItMoves) {
  fader_->SetTag(7);
  fader_->SetPosition(255);
  // Clears any tip left from before, so that a visible one can only come from the drag.
  QToolTip::hideText();
  const QPoint start = SubControl(QStyle::SC_ScrollBarSlider).center();
  QTest::mousePress(fader_, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 3; ++step) {
    const QPointF to(start - QPoint(0, 30 * step));
    QMouseEvent move(QEvent::MouseMove, to, fader_->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(fader_, &move);
  }
  ASSERT_LT(fader_->Position(), 255);
  EXPECT_TRUE(QToolTip::isVisible());
  // Compared with TipText() and not a fixed string, because the position reached depends on the
  // style's thumb and arrow sizes.
  EXPECT_EQ(QToolTip::text(), fader_->TipText());
  EXPECT_TRUE(QToolTip::text().startsWith(QString::fromUtf8("通道7  电平")));
  QTest::mouseRelease(fader_, Qt::LeftButton, {}, start - QPoint(0, 90));
  QToolTip::hideText();
}

// A held arrow repeats its step until the release.
TEST_F(FaderTest, HeldArrowRepeatsUntilReleased) {
  fader_->SetPosition(100);
  positions_.clear();
  Press(QStyle::SC_ScrollBarAddLine);
  // The repeat starts after half a second; only a hang runs out the time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return positions_.size() >= 3; }, 10000));
  Release(QStyle::SC_ScrollBarAddLine);
  // Taken after the release, so steps that arrived up to then are included. The wait of 700 ms
  // that follows is longer than the half second before a repeat, so a press still held would show.
  const std::size_t held = positions_.size();
  EXPECT_GT(held, 1u);
  QTest::qWait(700);
  EXPECT_EQ(positions_.size(), held) << "no step after the release";
  // Each repeat adds one, so three recorded steps mean position 103.
  EXPECT_EQ(fader_->Position(), 100 + int(held));
}

// Something takes the press from the fader while the mouse button is down: the press is over
// then, even though its release comes only later, or never reaches the fader.
struct TakenPressRow {
  const char* what;
  QStyle::SubControl part;
  // Run by the handler of the press's step when set, else a tenth of a second into the press;
  // it gives the press back (box closed, focus or visibility restored) before it returns.
  bool from_handler;
  std::function<void(Fader& fader, QLineEdit& other)> take_away;
};

void PrintTo(const TakenPressRow& row, std::ostream* out) { *out << row.what; }

// Shows a modal box over the fader's window for longer than a held press waits to repeat.
void ShowBoxAWhile(Fader& fader, QLineEdit&) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("DMX512Lumoset"), QStringLiteral("x"),
                  QMessageBox::Ok, fader.window());
  // Started before exec(), which returns only once the box is done. Timers keep running in the
  // box's own event loop, so a repeat still pending in the fader would fire while the box is up.
  QTimer::singleShot(800, &box, [&box] { box.done(QMessageBox::Ok); });
  box.exec();
}

class FaderPressTakenAway : public FaderTest,
                            public ::testing::WithParamInterface<TakenPressRow> {};

TEST_P(FaderPressTakenAway, StepsOnceOnly) {
  const TakenPressRow& row = GetParam();
  fader_->SetPosition(100);
  positions_.clear();
  const auto take_away = [this, &row] { row.take_away(*fader_, *other_); };
  if (row.from_handler) {
    // Single-shot, so a wrongly repeated step is counted but does not open a second box. SetUp
    // connected its recorder earlier, so the step is recorded before the press is taken away.
    QObject::connect(fader_, &Fader::Changed, &window_, take_away, Qt::SingleShotConnection);
  } else {
    // After the press's own step, but well before the half second at which repeating would begin.
    QTimer::singleShot(100, &window_, take_away);
  }
  Press(row.part);
  // The press is taken at 100 ms and given back about 800 ms later, which leaves some 600 ms, more
  // than the repeat delay, for a press that wrongly resumes to show itself.
  QTest::qWait(1500);
  Release(row.part);
  QTest::qWait(100);

  // One entry for the whole press: none added while it was taken, after it was given back, or by
  // the late release.
  ASSERT_EQ(positions_.size(), 1u);
  EXPECT_EQ(fader_->Position(),
            row.part == QStyle::SC_ScrollBarSubLine || row.part == QStyle::SC_ScrollBarSubPage
                ? 99
                : 101);
  EXPECT_FALSE(fader_->isSliderDown());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaderPressTakenAway,
    ::testing::Values(TakenPressRow{"box shown by the handler of an arrow step",
                                    QStyle::SC_ScrollBarAddLine, true, ShowBoxAWhile},
                      TakenPressRow{"box shown by the handler of a track step",
                                    QStyle::SC_ScrollBarSubPage, true, ShowBoxAWhile},
                      TakenPressRow{"box shown during the press", QStyle::SC_ScrollBarSubLine,
                                    false, ShowBoxAWhile},
                      TakenPressRow{"focus taken by another control", QStyle::SC_ScrollBarAddLine,
                                    false,
                                    [](Fader& fader, QLineEdit& other) {
                                      // The focus stays away for longer than the repeat delay and
                                      // then returns, so the case covers both a repeat without
                                      // focus and one that restarts when focus comes back.
                                      other.setFocus();
                                      QTest::qWait(800);
                                      fader.setFocus();
                                    }},
                      TakenPressRow{"another window activated", QStyle::SC_ScrollBarAddLine, false,
                                    [](Fader& fader, QLineEdit&) {
                                      QWidget elsewhere;
                                      elsewhere.setGeometry(400, 100, 100, 100);
                                      elsewhere.show();
                                      QApplication::setActiveWindow(&elsewhere);
                                      QTest::qWait(800);
                                      elsewhere.close();
                                      // Makes the fader's window active again before the late
                                      // release, as the row's contract asks.
                                      QApplication::setActiveWindow(fader.window());
                                    }},
                      TakenPressRow{"fader hidden", QStyle::SC_ScrollBarAddPage, false,
                                    [](Fader& fader, QLineEdit&) {
                                      // Hidden and shown again while the button is still down, so
                                      // becoming visible must not revive the press.
                                      fader.hide();
                                      QTest::qWait(800);
                                      fader.show();
                                    }},
                      TakenPressRow{"fader disabled", QStyle::SC_ScrollBarAddLine, false,
                                    [](Fader& fader, QLineEdit&) {
                                      fader.setEnabled(false);
                                      QTest::qWait(800);
                                      fader.setEnabled(true);
                                    }}),
    NameFromWhat());

}  // namespace
