// The editable selector: keystroke sequences against the expected index, text, highlighted
// part and number of change events.
#include "app/editable_selector.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <variant>

#include "tests/app/test_support.h"

namespace {

// The position of each item matters: the tests name items by literal index (9600 is 4, 115200 is
// 7), so inserting or reordering one shifts their expectations. The order also decides completion:
// "1" begins 1200, 19200 and 115200, and the first of them, 1200, is the one expected.
const QStringList kBaudRates = {"输入", "1200", "2400", "4800", "9600", "19200", "38400", "115200"};
const QStringList kParities = {"None", "Odd", "Even", "Mark", "Space"};
// "1" is both a whole item and the beginning of "1.5", so typing "1" must stay on item 0 with
// nothing highlighted, and only the "." moves on to item 1.
const QStringList kStopBits = {"1", "1.5", "2"};

// A key that types text, or a key by its code.
using Stroke = std::variant<QString, Qt::Key>;

// One start state, the keys sent, and the state expected after the last of them. The text includes
// the completed part, and highlighted is the piece of it that the next key would replace: "1"
// gives the text "1200" with "200" highlighted. An index of -1 means that the text names no
// selected item.
struct KeystrokeRow {
  const char* name;
  QStringList items;
  int start_index;  // set from code; the whole text highlighted, as when the selector takes focus
  std::vector<Stroke> strokes;
  int index;
  QString text;
  QString highlighted;
  // Counts events, not different results: typing 1200 digit by digit counts 4 although item 1 is
  // selected from the first digit on, and Backspace on an empty text still counts 1. Cursor keys,
  // Enter, and Up at the first item count nothing.
  int changes;
};

// These have the type Qt::Key so that a row's braces build that alternative of Stroke, while a
// string literal becomes the QString one.
const Qt::Key Backspace = Qt::Key_Backspace;
const Qt::Key Up = Qt::Key_Up;
const Qt::Key Down = Qt::Key_Down;
const Qt::Key Enter = Qt::Key_Return;
const Qt::Key Home = Qt::Key_Home;
const Qt::Key End = Qt::Key_End;
const Qt::Key Delete = Qt::Key_Delete;
const Qt::Key Left = Qt::Key_Left;

// For "19", the first key completes to "1200" with "200" highlighted; the "9" replaces that part,
// leaving "19", which completes to "19200" (item 5) after two changes. Backspace must not complete
// again, or the highlighted part could never be removed: after "1" it leaves plain "1" and index
// -1.
const KeystrokeRow kKeystrokeRows[] = {
    {"completes 1 to 1200", kBaudRates, 4, {"1"}, 1, "1200", "200", 1},
    {"5 begins no item", kBaudRates, 4, {"5"}, -1, "5", "", 1},
    {"19 completes to 19200", kBaudRates, 4, {"1", "9"}, 5, "19200", "200", 2},
    {"11 completes to 115200", kBaudRates, 4, {"1", "1"}, 7, "115200", "5200", 2},
    {"typing a whole item", kBaudRates, 4, {"1", "2", "0", "0"}, 1, "1200", "", 4},
    {"57600 digit by digit", kBaudRates, 0, {"5", "7", "6", "0", "0"}, -1, "57600", "", 5},
    {"no match after a completion", kBaudRates, 4, {"1", "x"}, -1, "1x", "", 2},
    {"Backspace removes the highlighted part", kBaudRates, 4, {"1", Backspace}, -1, "1", "", 2},
    {"Backspace removes the char before the cursor",
     kBaudRates,
     4,
     {End, Backspace},
     -1,
     "960",
     "",
     1},
    {"Backspace to empty", kBaudRates, 4, {"1", Backspace, Backspace}, -1, "", "", 3},
    {"Backspace on an empty text", kBaudRates, -1, {Backspace}, -1, "", "", 1},
    {"retyping after Backspace completes again",
     kBaudRates,
     4,
     {"1", Backspace, "2"},
     1,
     "1200",
     "00",
     3},
    {"typing replaces the highlighted text", kBaudRates, 4, {"3"}, 6, "38400", "8400", 1},
    {"Chinese text completes", kBaudRates, 4, {"输"}, 0, "输入", "入", 1},
    {"letter case is ignored", kParities, 0, {"s"}, 4, "Space", "pace", 1},
    {"first item that the text begins", kParities, 2, {"m"}, 3, "Mark", "ark", 1},
    {"an item that is a prefix of another", kStopBits, 0, {"1"}, 0, "1", "", 1},
    {"then the longer one", kStopBits, 0, {"1", "."}, 1, "1.5", "5", 2},
    {"Down picks the next item", kBaudRates, 4, {Down}, 5, "19200", "19200", 1},
    {"Up picks the previous item", kBaudRates, 4, {Up}, 3, "4800", "4800", 1},
    {"picking an item then typing replaces it", kBaudRates, 1, {Up, "5", "7"}, -1, "57", "", 3},
    {"Down after free text", kBaudRates, 4, {"5", Down}, 0, "输入", "输入", 2},
    {"Up at the first item does nothing", kBaudRates, 0, {Up}, 0, "输入", "输入", 0},
    {"Enter adds no item", kBaudRates, 4, {"5", "7", Enter}, -1, "57", "", 2},
    {"Enter on an item's text picks no item",
     kStopBits,
     1,
     {End, Backspace, Backspace, Enter},
     -1,
     "1",
     "",
     2},
    {"Enter on an item", kBaudRates, 4, {Enter}, 4, "9600", "9600", 0},
    {"Delete edits the text", kBaudRates, 4, {Home, Delete}, -1, "600", "", 1},
    {"moving the cursor is no edit", kBaudRates, 4, {End, Left, Home}, 4, "9600", "", 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeystrokeRow; a failing row is then reported by its name instead of a dump of its bytes.
void PrintTo(const KeystrokeRow& row, std::ostream* out) { *out << row.name; }

class SelectorKeystrokes : public ::testing::TestWithParam<KeystrokeRow> {};

// Both kinds of stroke go to the selector itself, not to its line edit, so they take the same way
// in as keys pressed while the selector has the focus.
void Send(EditableSelector& selector, const Stroke& stroke) {
  if (const auto* text = std::get_if<QString>(&stroke)) {
    // QTest::keyClicks refuses non-Latin1 text; a key event carrying the text works for all.
    QTest::sendKeyEvent(QTest::Click, &selector, Qt::Key_unknown, *text, Qt::NoModifier);
  } else {
    QTest::keyClick(&selector, std::get<Qt::Key>(stroke));
  }
}

TEST_P(SelectorKeystrokes, Row) {
  const KeystrokeRow& row = GetParam();
  EditableSelector selector;
  selector.addItems(row.items);
  selector.SetItemIndex(row.start_index);
  selector.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
  // Gives the highlighted start state directly, so a row does not depend on the window having been
  // activated. With start index -1 the text is empty and nothing gets highlighted.
  selector.lineEdit()->selectAll();
  int changes = 0;
  // Connected after the start state is set, so that only the strokes are counted.
  QObject::connect(&selector, &EditableSelector::Changed, [&] { ++changes; });

  for (const Stroke& stroke : row.strokes) Send(selector, stroke);

  EXPECT_EQ(selector.ItemIndex(), row.index);
  EXPECT_EQ(selector.Text(), row.text);
  EXPECT_EQ(selector.lineEdit()->selectedText(), row.highlighted);
  EXPECT_EQ(changes, row.changes);
  EXPECT_EQ(selector.count(), row.items.size());  // Enter never adds an item
}

INSTANTIATE_TEST_SUITE_P(Table, SelectorKeystrokes, ::testing::ValuesIn(kKeystrokeRows),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique: "19 completes to 19200" becomes "19_completes_to_19200". Two
                           // row names that differ only in punctuation or blanks would collide.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A selector at 9600 (item 4) in an active window and holding the focus, which its highlighting
// depends on. A failed ASSERT in SetUp skips the test body, so no test runs against an unfocused
// selector.
class EditableSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    selector_.addItems(kBaudRates);
    selector_.SetItemIndex(4);
    QObject::connect(&selector_, &EditableSelector::Changed, [this] { ++changes_; });
    selector_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector_));
    selector_.activateWindow();
    selector_.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&selector_));
    ASSERT_TRUE(selector_.hasFocus());
  }

  EditableSelector selector_;
  int changes_ = 0;
};

TEST_F(EditableSelectorTest, SettingTheIndexFromCodeRunsNoChange) {
  selector_.SetItemIndex(2);
  EXPECT_EQ(selector_.ItemIndex(), 2);
  EXPECT_EQ(selector_.Text(), "2400");
  EXPECT_EQ(selector_.lineEdit()->selectedText(), "2400");  // typing would replace it
  selector_.SetItemIndex(99);  // outside the list: nothing selected, empty text
  EXPECT_EQ(selector_.ItemIndex(), -1);
  EXPECT_EQ(selector_.Text(), "");
  selector_.SetItemIndex(-1);
  EXPECT_EQ(selector_.ItemIndex(), -1);
  selector_.SetItemIndex(0);
  EXPECT_EQ(selector_.Text(), "输入");
  selector_.setCurrentIndex(3);  // Qt's own setter: no change event either
  EXPECT_EQ(changes_, 0);
}

TEST_F(EditableSelectorTest, PickingFromTheDropDown) {
  selector_.showPopup();
  QAbstractItemView* list = selector_.view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // visualRect answers in the viewport's coordinates, hence the click on the viewport rather than
  // on the list; the popup must be on screen first for the rectangle to be the one the user sees.
  const QRect item = list->visualRect(selector_.model()->index(6, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_EQ(selector_.ItemIndex(), 6);
  EXPECT_EQ(selector_.Text(), "38400");
  EXPECT_EQ(selector_.lineEdit()->selectedText(), "38400");
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(selector_.count(), kBaudRates.size());
}

TEST_F(EditableSelectorTest, InputMethodTextCompletesLikeTypedText) {
  selector_.lineEdit()->selectAll();
  // Text still being composed is not yet part of the field's text, so it must neither complete nor
  // count as a change; only the commit below does.
  QInputMethodEvent composing(QStringLiteral("shu"), {});
  QCoreApplication::sendEvent(&selector_, &composing);
  EXPECT_EQ(changes_, 0);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("输"));
  QCoreApplication::sendEvent(&selector_, &commit);
  EXPECT_EQ(selector_.ItemIndex(), 0);
  EXPECT_EQ(selector_.Text(), "输入");
  EXPECT_EQ(selector_.lineEdit()->selectedText(), "入");
  EXPECT_EQ(changes_, 1);
}

TEST_F(EditableSelectorTest, LeavingTheFieldPicksNoItem) {
  selector_.SetItemIndex(1);
  QTest::keyClick(&selector_, Qt::Key_End);
  QTest::keyClick(&selector_, Qt::Key_Backspace);  // "120"
  QTest::keyClicks(&selector_, "0");               // "1200" typed whole: completes to the item
  EXPECT_EQ(selector_.ItemIndex(), 1);
  QTest::keyClick(&selector_, Qt::Key_Home);
  QTest::keyClick(&selector_, Qt::Key_Delete);  // "200"
  EXPECT_EQ(selector_.ItemIndex(), -1);
  // Sent straight to the selector, so no second window is needed to take the focus. The three
  // changes expected are Backspace, "0" and Delete; the cursor keys and the loss of focus add
  // none.
  QFocusEvent focus_out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&selector_, &focus_out);
  EXPECT_EQ(selector_.ItemIndex(), -1);
  EXPECT_EQ(changes_, 3);
}

// Text that names no item is retyped as typed, however the user comes back to it; an item
// selected brings completion back.
TEST_F(EditableSelectorTest, KeptTypedTextIsRetypedAsTyped) {
  // In this mode "2" no longer completes to 2400, and Enter selects the item whose text was typed
  // in full. Without it Enter leaves such a text at index -1, as the table's row "Enter on an
  // item's text picks no item" shows.
  selector_.KeepTypedTextAsTyped();
  selector_.SetTypedText(QStringLiteral("25000"));  // highlighted: typing replaces it
  QTest::keyClicks(&selector_, "250000");
  QTest::keyClick(&selector_, Qt::Key_Return);
  EXPECT_EQ(selector_.Text(), "250000");
  EXPECT_EQ(selector_.ItemIndex(), -1);

  selector_.lineEdit()->selectAll();
  QTest::keyClicks(&selector_, "2400");
  EXPECT_EQ(selector_.ItemIndex(), -1) << "no completion while typing";
  QTest::keyClick(&selector_, Qt::Key_Return);
  EXPECT_EQ(selector_.ItemIndex(), 2) << "Enter on a text that names an item selects it";

  // Item 2 was selected by the Enter above, which ended the typing without completion, so a single
  // "1" completes to 1200 again.
  selector_.lineEdit()->selectAll();
  QTest::keyClicks(&selector_, "1");
  EXPECT_EQ(selector_.Text(), "1200");
  EXPECT_EQ(selector_.ItemIndex(), 1);
  EXPECT_EQ(changes_, 6 + 4 + 1 + 1) << "each digit, the pick on Enter and the completion";
}

TEST_F(EditableSelectorTest, ListItemsAre13PixelsHigh) {
  selector_.showPopup();
  QAbstractItemView* list = selector_.view();
  EXPECT_EQ(list->visualRect(selector_.model()->index(0, 0)).height(), 13);
  EXPECT_EQ(list->visualRect(selector_.model()->index(7, 0)).height(), 13);
  selector_.hidePopup();
}

TEST_F(EditableSelectorTest, NoHighlightWithoutTheFocus) {
  EditableSelector other;
  other.addItems(kBaudRates);
  other.SetItemIndex(4);
  EXPECT_FALSE(other.hasFocus());
  EXPECT_EQ(other.lineEdit()->selectedText(), "");
  // Going to a fixed list and back highlights the whole text when the selector has the focus
  // (BackToEditableHighlightsTheWholeText); without the focus the same round trip must leave it
  // plain.
  other.SetFixedList(true);
  other.SetFixedList(false);
  EXPECT_EQ(other.lineEdit()->selectedText(), "");
}

TEST_F(EditableSelectorTest, TextSetBehindItsBackNamesNoItem) {
  // This is Qt's own setter, so the index has to follow the text in the field: the earlier item 4
  // must not be reported beside "12345".
  selector_.setEditText("12345");
  EXPECT_EQ(selector_.ItemIndex(), -1);
  EXPECT_EQ(changes_, 0);
}

TEST_F(EditableSelectorTest, FixedListTakesNoFreeText) {
  selector_.SetFixedList(true);
  EXPECT_TRUE(selector_.IsFixedList());
  EXPECT_FALSE(selector_.isEditable());
  EXPECT_EQ(selector_.ItemIndex(), 4);
  EXPECT_EQ(selector_.Text(), "9600");
  QTest::keyClick(&selector_, Qt::Key_Down);
  EXPECT_EQ(selector_.ItemIndex(), 5);
  EXPECT_EQ(changes_, 1);
  // A typed character selects an item that begins with it, if any, and runs the change event.
  QTest::keyClicks(&selector_, "2");
  EXPECT_EQ(selector_.ItemIndex(), 2);
  EXPECT_EQ(selector_.Text(), "2400");
  EXPECT_EQ(changes_, 2);
  selector_.SetItemIndex(1);
  EXPECT_EQ(changes_, 2);
}

TEST_F(EditableSelectorTest, BackToEditableHighlightsTheWholeText) {
  selector_.SetFixedList(true);
  // Selected while the list is fixed, so the text checked below can't be a leftover of the 9600
  // shown before the switch.
  selector_.SetItemIndex(0);
  selector_.SetFixedList(false);
  EXPECT_FALSE(selector_.IsFixedList());
  EXPECT_EQ(selector_.ItemIndex(), 0);
  EXPECT_EQ(selector_.Text(), "输入");
  EXPECT_EQ(selector_.lineEdit()->selectedText(), "输入");
  // Typing now replaces the text, and the completion still works on the new line edit.
  QTest::keyClicks(&selector_, "5");
  EXPECT_EQ(selector_.Text(), "5");
  EXPECT_EQ(selector_.ItemIndex(), -1);
  // Qt gives the line edit of an editable combo box a completer of its own, which would compete
  // with the selector's completion; the edit made on the way back must be without one too.
  EXPECT_EQ(selector_.lineEdit()->completer(), nullptr);
  QTest::keyClick(&selector_, Qt::Key_Return);
  EXPECT_EQ(selector_.count(), kBaudRates.size());
}

// ComboBox7's handler makes the selector a fixed list from inside the change event of the key
// that completed an item; the selector must survive that.
TEST_F(EditableSelectorTest, HandlerMayMakeItAFixedListDuringTheChange) {
  // The condition leaves out item 0 and free text (-1). The Down key further on runs this handler
  // again, so SetFixedList(true) must also be harmless on a list that is already fixed.
  QObject::connect(&selector_, &EditableSelector::Changed, [this] {
    if (selector_.ItemIndex() > 0) selector_.SetFixedList(true);
  });
  selector_.lineEdit()->selectAll();
  QTest::keyClicks(&selector_, "1");
  EXPECT_TRUE(selector_.IsFixedList());
  EXPECT_EQ(selector_.ItemIndex(), 1);
  EXPECT_EQ(selector_.Text(), "1200");
  // Carries out any deletion put off with deleteLater now, so that the Down key meets the selector
  // as it is once the old objects are gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::keyClick(&selector_, Qt::Key_Down);
  EXPECT_EQ(selector_.ItemIndex(), 2);
}

TEST_F(EditableSelectorTest, FocusHighlightsTheWholeText) {
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.activateWindow();
  other.setFocus();
  selector_.activateWindow();
  selector_.setFocus();
  // Activation is reported by the window system some time after the request, so the highlight is
  // polled for up to 10 seconds instead of being checked at once.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return selector_.lineEdit()->selectedText() == "9600"; }, 10000))
      << selector_.lineEdit()->selectedText().toStdString();
}

}  // namespace
