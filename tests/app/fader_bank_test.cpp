// The faders and the page strip over the line: a fader move sends its channel's level and
// stores its position in Config.ini; a page switch relabels, retags and loads the stored
// positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <ostream>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "tests/app/console_fixture.h"

namespace {

TEST_F(ConsoleTest, ThirdFaderOfPage2AtPosition100SendsChannel19AtLevel155) {
  Start();
  form_->RadioButtons[1]->click();
  form_->Faders[2]->SetPosition(100);

  const Bytes expected{0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D};
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{expected});
  EXPECT_EQ(LogLines(), (QStringList{QString::fromUtf8("成功连接打开串口"),
                                     QString::fromUtf8("【成功发送】︰AC 25 26 0A 00 13 9B 0D")}));
  EXPECT_EQ(StoredChannel(19), 100);
  EXPECT_EQ(form_->Faders[2]->TipText(), QString::fromUtf8("通道19  电平155 (9B)"));
  // On disk: the section, then the key "通道19" in GBK (CD A8 B5 C0) with its value.
  const std::string bytes = ConfigBytes();
  const std::size_t section = bytes.find("[DMXControl]");
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(bytes.find("\xCD\xA8\xB5\xC0"
                       "19=100",
                       section),
            std::string::npos)
      << bytes;
}

// The page handler over the line; which faders send, and when, is the console's rule
// (tests/console).
TEST_F(ConsoleTest, PageSwitchLoadsStoredPositionsAndSendsOnlyForFadersThatMove) {
  // Page 1 as left: faders 2 and 3 raised.
  StoreChannel(2, 40);
  StoreChannel(3, 77);
  // Page 32: fader 2 out of range (clamps to the bottom), fader 3 where it is now, fader 4 raised.
  StoreChannel(498, 300);
  StoreChannel(499, 77);
  StoreChannel(500, 128);
  Start();

  form_->RadioButtons[31]->click();

  ASSERT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(498, 0), SetChannel(500, 127)}));
  EXPECT_EQ(form_->CurrentPage, 31);
  EXPECT_EQ(CheckedPages(), std::vector<int>{31});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(497));
  const std::vector<int> positions = FaderPositions();
  EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 5),
            (std::vector<int>{255, 255, 77, 128, 255}));
  EXPECT_EQ(StoredChannel(498), 255) << "the clamped position is stored";
  EXPECT_EQ(StoredChannel(2), 40) << "the page left keeps its positions";

  // The first fader of page 32 is channel 497.
  form_->Faders[0]->SetPosition(0);
  EXPECT_EQ(RawFrames(AwaitFrames(3)).back(),
            (Bytes{0xAC, 0x25, 0x26, 0x0A, 0x01, 0xF1, 0xFF, 0x0D}));
  EXPECT_EQ(StoredChannel(497), 0);
}

TEST_F(ConsoleTest, FaderMovedWhilePortIsClosedIsStoredButNeverSent) {
  Start();
  form_->BtnSwitch->click();  // close
  form_->Faders[4]->SetPosition(10);
  EXPECT_EQ(StoredChannel(5), 10);

  form_->BtnSwitch->click();  // open again: nothing is sent afterwards either
  EXPECT_TRUE(NothingMoreSent());
  EXPECT_EQ(LogLines(), (QStringList{QString::fromUtf8("成功连接打开串口"),
                                     QString::fromUtf8("成功连接打开串口")}));
}

}  // namespace

namespace {

// Another surface (a remote, a fader box) drives the same console: the window shows its acts.
TEST_F(ConsoleTest, WindowMirrorsWhatAnotherSurfaceDoes) {
  StoreChannel(50, 20);
  Start();
  const int remote = 0;

  form_->Console().ShowPage(3, &remote);
  ASSERT_TRUE(form_->Console().MoveChannel(52, 0, &remote));
  form_->Console().SetChannelCount(1, &remote);
  form_->Console().SetMarkAfterBreak(4, &remote);

  EXPECT_EQ(CheckedPages(), std::vector<int>{3});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(49));
  std::vector<int> positions(16, 255);
  positions[1] = 20;
  positions[3] = 0;
  EXPECT_EQ(FaderPositions(), positions);
  EXPECT_EQ(form_->ComboBox2->ItemIndex(), 1);
  EXPECT_EQ(form_->ComboBox5->ItemIndex(), 4);
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(16));
  EXPECT_EQ(RawFrames(AwaitFrames(4)), (std::vector<Bytes>{SetChannel(50, 235),
                                                           SetChannel(52, 255),
                                                           {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D},
                                                           {0xAC, 0x25, 0x26, 0x0F, 0x05, 0x0D}}));
  EXPECT_EQ(StoredChannel(52), 0);

  // The window's own handlers go on from there.
  form_->Faders[3]->SetPosition(10);
  EXPECT_EQ(RawFrames(AwaitFrames(5)).back(), SetChannel(52, 245));
  Quit();
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 3);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kChannelCountIndex), 1);
}

// A page switched from another surface: the focus goes to the page shown, so that the first
// arrow key on the PC steps on from there, unless the operator is at a control that keeps its
// keys (a typed rate, a fader).
struct FocusAfterSwitchRow {
  const char* what;
  std::function<QWidget*(TForm1&)> focused;  // where the focus is before the switch
  bool follows;
};

void PrintTo(const FocusAfterSwitchRow& row, std::ostream* out) { *out << row.what; }

class FocusAfterSwitchTest : public ConsoleTest,
                             public ::testing::WithParamInterface<FocusAfterSwitchRow> {};

TEST_P(FocusAfterSwitchTest, FollowsThePageShownUnlessKeysAreInUse) {
  const FocusAfterSwitchRow& row = GetParam();
  Start();
  QApplication::setActiveWindow(form_.get());
  QWidget* focused = row.focused(*form_);
  focused->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(focused->hasFocus());
  const int phone = 0;

  form_->Console().ShowPage(4, &phone);

  if (!row.follows) {
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(CheckedPages(), std::vector<int>{4});
    return;
  }
  EXPECT_TRUE(form_->RadioButtons[4]->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(CheckedPages(), std::vector<int>{5});
  EXPECT_EQ(form_->Console().CurrentPage(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FocusAfterSwitchTest,
    ::testing::Values(FocusAfterSwitchRow{"from the page strip",
                                          [](TForm1& form) { return form.RadioButtons[0]; }, true},
                      FocusAfterSwitchRow{"from the clear all button",
                                          [](TForm1& form) { return form.Button1; }, true},
                      FocusAfterSwitchRow{
                          "not from a typed rate",
                          [](TForm1& form) {
                            form.BtnSwitch->click();  // closed: the rate takes typing
                            QTest::keyClicks(form.ComboBox7, QStringLiteral("25"));
                            return form.ComboBox7;
                          },
                          false},
                      FocusAfterSwitchRow{"not from a fader",
                                          [](TForm1& form) { return form.ScrollBars[2]; }, false}),
    NameFromWhat());

}  // namespace
