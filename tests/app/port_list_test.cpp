// The port selector lists the ports present when its list opens, not only those of start-up,
// and keeps what the operator selected or typed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <memory>
#include <ostream>

#include "app/editable_selector.h"
#include "app/tform1.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

struct PortListRow {
  const char* what;
  QStringList at_start;
  int selected;       // the item selected before the list opens, or -1 ...
  const char* typed;  // ... for this typed text
  QStringList now;
  int index;  // afterwards; the text is unchanged in every case
};

void PrintTo(const PortListRow& row, std::ostream* out) { *out << row.what; }

class PortListTest : public ::testing::TestWithParam<PortListRow> {};

TEST_P(PortListTest, OpeningTheListListsThePortsPresentNow) {
  const PortListRow& row = GetParam();
  auto ports = std::make_shared<QStringList>(row.at_start);
  TestEnvironment scratch;
  FormEnvironment environment = scratch.Get();
  environment.list_ports = [ports] { return *ports; };
  TForm1 form(std::move(environment));
  EditableSelector* selector = form.ComboBox6;
  // What start-up does with the ports of that moment.
  selector->addItems(row.at_start);
  if (row.selected >= 0) {
    selector->SetItemIndex(row.selected);
  } else {
    selector->SetTypedText(QString::fromUtf8(row.typed));
  }
  const QString text = selector->Text();
  int changes = 0;
  QObject::connect(selector, &EditableSelector::Changed, [&changes] { ++changes; });
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  *ports = row.now;
  // The operator clicks the selector's arrow.
  QStyleOptionComboBox option;
  option.initFrom(selector);
  option.editable = true;
  const QRect arrow = selector->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxArrow, selector);
  QTest::mouseClick(selector, Qt::LeftButton, {}, arrow.center());
  ASSERT_TRUE(selector->view()->isVisible()) << "the list opened";

  QStringList listed;
  for (int i = 0; i < selector->count(); ++i) listed << selector->itemText(i);
  EXPECT_EQ(listed, row.now);
  EXPECT_EQ(selector->Text(), text);
  EXPECT_EQ(selector->ItemIndex(), row.index);
  EXPECT_EQ(changes, 0) << "the port to open is still the one shown";
  selector->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortListTest,
    ::testing::Values(
        PortListRow{"adapter plugged in before the selected port",
                    {"ttyS0", "ttyUSB1"},
                    1,
                    "",
                    {"ttyS0", "ttyUSB0", "ttyUSB1"},
                    2},
        PortListRow{"adapter plugged in with no port at start", {}, -1, "", {"ttyUSB0"}, -1},
        PortListRow{"typed port stays typed", {"ttyS0"}, -1, "/dev/ttyX", {"ttyS0", "ttyUSB0"}, -1},
        PortListRow{"typed port that is now listed stays typed",
                    {"ttyS0"},
                    -1,
                    "ttyUSB0",
                    {"ttyS0", "ttyUSB0"},
                    -1},
        PortListRow{"selected adapter pulled out stays as typed",
                    {"ttyS0", "ttyUSB0"},
                    1,
                    "",
                    {"ttyS0"},
                    -1},
        PortListRow{"nothing changed", {"ttyS0", "ttyUSB0"}, 0, "", {"ttyS0", "ttyUSB0"}, 0}),
    NameFromWhat());

// A typed port longer than the field shows its beginning (where paths differ least from what
// the operator meant to check is the start: /dev/..., /tmp/...), with the whole as its tooltip.
struct LongPortRow {
  const char* what;
  const char* port;
  bool typed_now;  // typed and left with Tab, or restored as start-up restores it
  bool tooltip;    // the whole text as tooltip: it does not fit
};

void PrintTo(const LongPortRow& row, std::ostream* out) { *out << row.what; }

class LongPortTest : public ::testing::TestWithParam<LongPortRow> {};

TEST_P(LongPortTest, ShowsTheStartWithTheWholeAsTooltip) {
  const LongPortRow& row = GetParam();
  TestEnvironment scratch;
  TForm1 form(scratch.Get());
  EditableSelector* selector = form.ComboBox6;
  const QString port = QString::fromUtf8(row.port);
  if (!row.typed_now) selector->SetTypedText(port);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  if (row.typed_now) {
    QApplication::setActiveWindow(&form);
    selector->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(selector, port);
    QTest::keyClick(selector, Qt::Key_Tab);
    ASSERT_FALSE(selector->hasFocus());
  }
  QLineEdit* edit = selector->lineEdit();
  edit->grab();  // laid out and painted, as on the screen

  EXPECT_EQ(selector->Text(), port);
  EXPECT_EQ(edit->cursorPositionAt(QPoint(3, edit->height() / 2)), 0) << "the start in view";
  EXPECT_EQ(selector->toolTip(), row.tooltip ? port : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongPortTest,
    ::testing::Values(
        LongPortRow{"typed path", "/tmp/lumoset-show/dmx-interface-emulator", true, true},
        LongPortRow{"stored path", "/tmp/lumoset-show/dmx-interface-emulator", false, true},
        LongPortRow{"short name that fits", "ttyUSB0", false, false}),
    NameFromWhat());

}  // namespace
