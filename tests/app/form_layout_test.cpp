// Walks the window design table by table: every named control with its kind, parent, geometry, text
// or items, initial index and state; the window itself; and the wiring. Renders the window to
// <build>/tests/app/form1.png as a by-product.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <optional>
#include <string>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

// One control as designed. The items and the index are looked at for selectors only, and such a
// row must give an index, -1 for no selection, because the test reads it with value(), which
// throws when it is empty.
struct ControlRow {
  std::string name;
  // Compared with the name in the meta-object, so it must be the exact class; a base class such as
  // QComboBox would not match an EditableSelector.
  const char* kind;  // class name
  const char* parent;
  QRect geometry;
  QString text;  // caption, title or label text
  QStringList items = {};
  std::optional<int> index = std::nullopt;
};

// Built on the first call and shared by the tests that walk it. The fixed rows are written out;
// the page strip and the faders follow a pattern and are computed.
const std::vector<ControlRow>& DesignTable() {
  static const std::vector<ControlRow> rows = [] {
    std::vector<ControlRow> table = {
        // Containers.
        {"GroupBox1", "QGroupBox", "Form1", {0, 198, 740, 464}, "控制欄"},
        {"GroupBox5", "QGroupBox", "GroupBox1", {2, 15, 736, 114}, ""},
        {"GroupBox2", "QGroupBox", "Form1", {0, 0, 740, 198}, "系統設置"},
        {"GroupBox6", "QGroupBox", "GroupBox2", {2, 15, 196, 181}, "串口设置"},
        {"GroupBox4", "QGroupBox", "GroupBox2", {198, 15, 540, 181}, "DMX-512 設置"},
        // Serial port group.
        {"Label7", "QLabel", "GroupBox6", {19, 21, 57, 13}, "串     口："},
        {"Label8", "QLabel", "GroupBox6", {19, 43, 49, 13}, "波特率："},
        {"Label9", "QLabel", "GroupBox6", {19, 65, 57, 13}, "校验位："},
        {"Label10", "QLabel", "GroupBox6", {19, 87, 49, 13}, "数据位："},
        {"Label11", "QLabel", "GroupBox6", {19, 109, 49, 13}, "停止位："},
        {"ComboBox6", "EditableSelector", "GroupBox6", {80, 13, 105, 21}, "", {}, -1},
        {"ComboBox7",
         "EditableSelector",
         "GroupBox6",
         {80, 37, 105, 21},
         "9600",
         {"输入", "1200", "2400", "4800", "9600", "19200", "38400", "115200"},
         4},
        {"ComboBox8",
         "EditableSelector",
         "GroupBox6",
         {80, 61, 105, 21},
         "None",
         {"None", "Odd", "Even", "Mark", "Space"},
         0},
        {"ComboBox9",
         "EditableSelector",
         "GroupBox6",
         {80, 85, 105, 21},
         "8",
         {"5", "6", "7", "8"},
         3},
        {"ComboBox10",
         "EditableSelector",
         "GroupBox6",
         {80, 109, 105, 21},
         "1",
         {"1", "1.5", "2"},
         0},
        {"ImageOn", "QLabel", "GroupBox6", {32, 136, 33, 33}, ""},
        {"ImageOff", "QLabel", "GroupBox6", {32, 137, 33, 33}, ""},
        {"BtnSwitch", "QPushButton", "GroupBox6", {80, 137, 105, 33}, "打开串口"},
        // DMX settings group.
        {"Label3", "QLabel", "GroupBox4", {8, 20, 48, 13}, "通道数："},
        {"ComboBox2",
         "EditableSelector",
         "GroupBox4",
         {8, 35, 97, 21},
         "512",
         {"96", "256", "512"},
         2},
        {"Label5", "QLabel", "GroupBox4", {8, 76, 64, 13}, "Break时间："},
        {"ComboBox4",
         "EditableSelector",
         "GroupBox4",
         {8, 91, 97, 21},
         "90us",
         {"90us", "100us", "110us", "120us", "130us", "140us", "150us", "160us", "170us"},
         0},
        {"Label6", "QLabel", "GroupBox4", {8, 132, 92, 13}, "Mark After Break："},
        {"ComboBox5",
         "EditableSelector",
         "GroupBox4",
         {8, 147, 97, 21},
         "30us",
         {"10us", "20us", "30us", "40us", "50us", "60us", "70us"},
         2},
        {"Image1", "QLabel", "GroupBox4", {136, 8, 57, 57}, ""},
        {"Button1", "QPushButton", "GroupBox4", {120, 72, 89, 41}, "清空所有通道"},
        {"Button2", "QPushButton", "GroupBox4", {120, 128, 89, 41}, "清空显示→"},
        {"Memo1", "QPlainTextEdit", "GroupBox4", {216, 15, 322, 164}, ""},
    };
    // Page strip: four rows of eight.
    const int row_tops[] = {16, 35, 56, 75};
    // Eight columns, filled row by row. Button 13 has index 12, so it sits in row 1 and column 4
    // at (360, 35), and its caption covers channels 16 * 13 - 15 = 193 to 208.
    const int column_lefts[] = {8, 96, 184, 272, 360, 448, 544, 635};
    for (int n = 1; n <= 32; ++n) {
      // The widths are not uniform: most buttons are 89 wide, and the numbers picked out below
      // have their own width.
      int width = 89;
      if (n == 6 || n == 13 || n == 22) width = 97;
      if (n == 8 || n == 16 || n == 32) width = 94;
      if (n == 24) width = 93;
      table.push_back({"RadioButton" + std::to_string(n), "PageButton", "GroupBox5",
                       QRect(column_lefts[(n - 1) % 8], row_tops[(n - 1) / 8], width, 17),
                       QStringLiteral("通道%1-%2").arg(16 * n - 15).arg(16 * n)});
    }
    // Faders and their labels.
    const int lefts[] = {24,  64,  104, 144, 200, 240, 280, 320,
                         384, 424, 464, 504, 560, 600, 640, 680};
    // Each fader shares its left edge with its label. The label runs from 136 over 25 pixels, one
    // pixel into the fader's top at 160; the overlap belongs to the table.
    for (int k = 1; k <= 16; ++k) {
      table.push_back({"ScrollBar" + std::to_string(k), "Fader", "GroupBox1",
                       QRect(lefts[k - 1], 160, 33, 289), ""});
      table.push_back({"L" + std::to_string(k), "QLabel", "GroupBox1",
                       QRect(lefts[k - 1], 136, 33, 25), QString::number(k)});
    }
    return table;
  }();
  return rows;
}

// The text a control shows, whichever way its class stores it. The button branch takes push
// buttons and page buttons alike. A control of another kind, such as a fader, gives an empty
// string, which equals the "" in its row.
QString ShownText(const QWidget* widget) {
  if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* selector = qobject_cast<const EditableSelector*>(widget)) return selector->Text();
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) return memo->toPlainText();
  return {};
}

// Each test gets a form of its own, so one test may disconnect signals or show the window without
// touching the next. The environment comes first because the form is built from it.
class FormLayoutTest : public ::testing::Test {
 protected:
  TestEnvironment environment_;
  TForm1 form_{environment_.Get()};
};

TEST_F(FormLayoutTest, EveryControlOfTheDesignTables) {
  for (const ControlRow& row : DesignTable()) {
    SCOPED_TRACE(row.name);
    const auto found = form_.findChildren<QWidget*>(QString::fromStdString(row.name));
    // Exactly one match is required: a missing control and a name used twice both end the test
    // here, before front() is called. The trace above puts the row's name into each failure
    // message.
    ASSERT_EQ(found.size(), 1);
    const QWidget* widget = found.front();
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // Relative to the direct parent, as in the table, which is why the parent is checked first.
    EXPECT_EQ(widget->geometry(), row.geometry);
    EXPECT_EQ(ShownText(widget), row.text);
    EXPECT_TRUE(widget->isEnabled());
    if (auto* selector = qobject_cast<const EditableSelector*>(widget)) {
      QStringList items;
      for (int i = 0; i < selector->count(); ++i) items << selector->itemText(i);
      EXPECT_EQ(items, row.items);
      EXPECT_EQ(selector->ItemIndex(), row.index.value());
      // All eight are editable drop-down lists with 13-pixel list items.
      EXPECT_FALSE(selector->IsFixedList());
      EXPECT_TRUE(selector->isEditable());
      EXPECT_EQ(selector->insertPolicy(), QComboBox::NoInsert);
      // ComboBox6 has no items in the design, so there is no first index to ask the delegate
      // about.
      if (selector->count() > 0) {
        QStyleOptionViewItem option;
        // The size hint depends on the font and style of the list, so the option is filled from
        // the view itself; a default option could give another height.
        option.initFrom(selector->view());
        EXPECT_EQ(selector->view()
                      ->itemDelegate()
                      ->sizeHint(option, selector->model()->index(0, 0))
                      .height(),
                  EditableSelector::kListItemHeight);
      }
    }
  }
}

TEST_F(FormLayoutTest, TheWindow) {
  EXPECT_EQ(form_.objectName(), "Form1");
  EXPECT_EQ(form_.windowTitle(), "DMX-512Lumoset");
  EXPECT_EQ(form_.size(), QSize(740, 662));
  // A minimum equal to the maximum is what keeps the window from being resized.
  EXPECT_EQ(form_.minimumSize(), QSize(740, 662));  // fixed border: not resizable
  EXPECT_EQ(form_.maximumSize(), QSize(740, 662));
  EXPECT_EQ(form_.pos(), QPoint(259, 98));
  const Qt::WindowFlags flags = form_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Window));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(form_.windowIcon().isNull());
  EXPECT_EQ(form_.font().family(), "MS Sans Serif");
  EXPECT_EQ(form_.font().pixelSize(), 11);
  EXPECT_EQ(QApplication::applicationName(), "DMX512Lumoset");
  EXPECT_EQ(QApplication::applicationDisplayName(), "DMX512Lumoset");
}

// The window's place on screens of several sizes (their area without task bars and panels, in
// the toolkit's scaled pixels). Its frame is taken as the client area of 740 x 662 plus a title
// bar of 31 and borders of 8: 756 x 701; on a screen too low for it, its content scrolls and
// it is wider by a vertical scroll bar.
struct PlacementRow {
  const char* what;
  QRect available;
  // Top left corner of the frame, before the allowance for a scroll bar that the test subtracts
  // itself.
  QPoint expected;  // of the frame of 756 x 701
  bool scrolls = false;
};

void PrintTo(const PlacementRow& row, std::ostream* out) { *out << row.what; }

class WindowPlacementTest : public ::testing::TestWithParam<PlacementRow> {};

// The available area is handed to the form through its environment, so no real screen of that size
// is needed. It has to be replaced before the form is built, since the position is read straight
// after construction and the window is never shown.
TEST_P(WindowPlacementTest, DesignedPositionWhereItFitsElseInsideTheScreen) {
  TestEnvironment environment;
  FormEnvironment form_environment = environment.Get();
  form_environment.available_geometry = [available = GetParam().available] { return available; };
  const TForm1 form(std::move(form_environment));
  // With a vertical scroll bar the frame is wider than 756 by the bar, whose width depends on the
  // style. Its right edge stays at the screen's edge, so the window starts that much further left
  // than the row says.
  const int scroll_bar_width =
      GetParam().scrolls ? form.style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  EXPECT_EQ(form.pos(), GetParam().expected - QPoint(scroll_bar_width, 0));
}

// The designed position moves only as far as the screen demands. On 1366 x 728 the frame would end
// at 98 + 701 = 799, so it goes up to 728 - 701 = 27 while x stays. At 853 x 656 x becomes 853 -
// 756 = 97, and 701 does not fit into 656, so the top is 0 and the content scrolls. On the screen
// at negative coordinates the right edge is 0 and the bottom -40, which gives -756 and -741.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlacementTest,
    ::testing::Values(
        PlacementRow{"1920x1080 with a task bar", {0, 0, 1920, 1040}, {259, 98}},
        PlacementRow{"1920x1080 with a top panel", {0, 27, 1920, 1053}, {259, 98}},
        PlacementRow{"exactly fitting", {259, 98, 756, 701}, {259, 98}},
        PlacementRow{"1366x768 with a task bar", {0, 0, 1366, 728}, {259, 27}},
        // 1280 x 1024 at 1.5: 853 x 683, less a task bar of 27.
        PlacementRow{"1280x1024 at a scale of 1.5", {0, 0, 853, 656}, {97, 0}, true},
        PlacementRow{"800x600", {0, 0, 800, 600}, {44, 0}, true},
        PlacementRow{"a screen right of the origin", {1920, 0, 1280, 984}, {1920, 98}},
        PlacementRow{
            "a screen above and left of the origin", {-1280, -1024, 1280, 984}, {-756, -741}}),
    NameFromWhat());

// An empty rectangle stands for a screen whose area is not known; fitting the frame into it would
// drag the window away, so it must be left out of the reckoning.
TEST(WindowPlacement, UnknownScreenKeepsTheDesignedPosition) {
  TestEnvironment environment;
  FormEnvironment form_environment = environment.Get();
  form_environment.available_geometry = [] { return QRect(); };
  const TForm1 form(std::move(form_environment));
  EXPECT_EQ(form.pos(), QPoint(259, 98));
}

// Asks the font of each control for every character it has to show, list items included, so a font
// without Chinese glyphs fails here with the code point named.
TEST_F(FormLayoutTest, ChineseTextsHaveGlyphs) {
  for (const ControlRow& row : DesignTable()) {
    const auto* widget = form_.findChild<QWidget*>(QString::fromStdString(row.name));
    ASSERT_NE(widget, nullptr);
    const QFontMetrics metrics(widget->font());
    QStringList texts = row.items;
    texts << row.text;
    for (const QString& text : texts) {
      // Whole code points are tested, not UTF-16 units, since half of a surrogate pair has no
      // glyph of its own.
      for (const uint character : text.toUcs4()) {
        EXPECT_TRUE(metrics.inFontUcs4(character))
            << row.name << ": no glyph for U+" << QString::number(character, 16).toStdString();
      }
    }
  }
}

// The form is shown first because isVisible is false for children of a window that is not.
TEST_F(FormLayoutTest, LampsLogoAndLog) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  // Both lamps are visible at first, ImageOff over ImageOn and one pixel lower.
  EXPECT_TRUE(form_.ImageOn->isVisible());
  EXPECT_TRUE(form_.ImageOff->isVisible());
  const QObjectList& siblings = form_.GroupBox6->children();
  // Later children are drawn over earlier ones. The point (40, 168) lies in both lamps, the last
  // row of ImageOn (136 to 168) and the last but one of ImageOff (137 to 169), so childAt tells
  // which one is on top.
  EXPECT_GT(siblings.indexOf(form_.ImageOff), siblings.indexOf(form_.ImageOn));
  EXPECT_EQ(form_.GroupBox6->childAt(40, 168), form_.ImageOff);
  EXPECT_EQ(form_.ImageOff->y(), form_.ImageOn->y() + 1);
  EXPECT_EQ(form_.ImageOn->pixmap().size(), QSize(32, 32));
  EXPECT_EQ(form_.ImageOff->pixmap().size(), QSize(32, 32));
  // The logo: 250 x 250 with alpha, stretched to its 57 x 57 picture, transparent.
  EXPECT_EQ(form_.Image1->pixmap().size(), QSize(250, 250));
  EXPECT_TRUE(form_.Image1->pixmap().hasAlphaChannel());
  EXPECT_TRUE(form_.Image1->hasScaledContents());
  EXPECT_FALSE(form_.Image1->autoFillBackground());
  // The log: empty, editable, wrapped at the box's width, both scroll bars when needed.
  EXPECT_TRUE(form_.Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(form_.Memo1->isReadOnly());
  EXPECT_EQ(form_.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_NE(form_.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_NE(form_.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(FormLayoutTest, PageStrip) {
  for (int i = 0; i < TForm1::kPageCount; ++i) {
    SCOPED_TRACE(i);
    PageButton* button = form_.RadioButtons[i];
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("RadioButton%1").arg(i + 1));
    EXPECT_EQ(button->PageIndex(), i);
    EXPECT_TRUE(button->autoExclusive());
    // Only the first page is selected at the start, matching a CurrentPage of 0.
    EXPECT_EQ(button->isChecked(), i == 0);
  }
  // Tab order within the strip is the page index.
  std::vector<PageButton*> order;
  // The focus chain is a ring through all widgets of the window, so the walk ends when it is back
  // at the first button. Other kinds of widget on the way are skipped; what counts is the order of
  // the buttons among themselves.
  QWidget* widget = form_.RadioButtons[0];
  do {
    if (auto* button = qobject_cast<PageButton*>(widget)) order.push_back(button);
    widget = widget->nextInFocusChain();
  } while (widget != form_.RadioButtons[0]);
  ASSERT_EQ(order.size(), size_t(TForm1::kPageCount));
  for (int i = 0; i < TForm1::kPageCount; ++i) EXPECT_EQ(order[i], form_.RadioButtons[i]);
}

// The arrays count from 0, while object names, tags and label texts count from 1: index 0 is
// ScrollBar1 with tag 1 and label L1.
TEST_F(FormLayoutTest, FadersAndLabels) {
  for (int i = 0; i < TForm1::kFaderCount; ++i) {
    SCOPED_TRACE(i);
    Fader* fader = form_.ScrollBars[i];
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->objectName(), QStringLiteral("ScrollBar%1").arg(i + 1));
    EXPECT_EQ(fader->orientation(), Qt::Vertical);
    EXPECT_EQ(fader->minimum(), 0);
    EXPECT_EQ(fader->maximum(), 255);
    EXPECT_EQ(fader->Position(), 255);
    EXPECT_EQ(fader->singleStep(), 1);
    EXPECT_EQ(fader->pageStep(), 1);
    EXPECT_EQ(fader->Tag(), i + 1);
    QLabel* label = form_.Labels[i];
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), QStringLiteral("L%1").arg(i + 1));
    EXPECT_EQ(label->text(), QString::number(i + 1));
    EXPECT_TRUE(label->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(label->font().family(), "MS Sans Serif");
    EXPECT_EQ(label->font().pixelSize(), 16);
    EXPECT_TRUE(label->font().bold());
    // Both are children of GroupBox1, so their x values can be compared directly.
    EXPECT_EQ(label->x(), fader->x());
  }
}

// A newly built form has its controls in RadioButtons, ScrollBars and Labels, but the arrays used
// at run time, the current page and the ini file are still at their empty values. Code that runs
// before start-up must not follow these pointers.
TEST_F(FormLayoutTest, StartUpStateIsLeftToFormCreate) {
  for (auto* button : form_.PageButtons) EXPECT_EQ(button, nullptr);
  for (auto* fader : form_.Faders) EXPECT_EQ(fader, nullptr);
  for (auto* label : form_.FaderLabels) EXPECT_EQ(label, nullptr);
  EXPECT_EQ(form_.CurrentPage, 0);
  EXPECT_EQ(form_.IniFile, nullptr);
}

// Whether control's signal reaches the form; finds out by taking the connection away, so each
// check is made once, on a form of its own.
template <typename Control, typename Signal>
bool WiredToForm(Control* control, Signal signal, TForm1& form) {
  // With no slot named, disconnect removes whatever links this signal to the form and returns true
  // only if there was something to remove. A second call for the same control would therefore give
  // false.
  return QObject::disconnect(control, signal, &form, nullptr);
}

TEST_F(FormLayoutTest, WiringTable) {
  EXPECT_TRUE(WiredToForm(form_.BtnSwitch, &QPushButton::clicked, form_));
  EXPECT_TRUE(WiredToForm(form_.Button1, &QPushButton::clicked, form_));
  EXPECT_TRUE(WiredToForm(form_.Button2, &QPushButton::clicked, form_));
  for (auto* selector : {form_.ComboBox6, form_.ComboBox7, form_.ComboBox8, form_.ComboBox9,
                         form_.ComboBox10, form_.ComboBox2, form_.ComboBox4, form_.ComboBox5}) {
    EXPECT_TRUE(WiredToForm(selector, &EditableSelector::Changed, form_))
        << selector->objectName().toStdString();
  }
  for (auto* fader : form_.ScrollBars) EXPECT_TRUE(WiredToForm(fader, &Fader::Changed, form_));
  // Only RadioButton1 has its handler at design; start-up gives it to the others.
  EXPECT_TRUE(WiredToForm(form_.RadioButtons[0], &PageButton::Click, form_));
  for (int i = 1; i < TForm1::kPageCount; ++i)
    EXPECT_FALSE(WiredToForm(form_.RadioButtons[i], &PageButton::Click, form_)) << i;
  // Controls without a handler.
  for (auto* label : form_.Labels)
    EXPECT_FALSE(QObject::disconnect(label, nullptr, &form_, nullptr));
  // No signal is named here, so any connection from the memo to the form would be found.
  EXPECT_FALSE(QObject::disconnect(form_.Memo1, nullptr, &form_, nullptr));
}

// QObject counts receivers in a protected method, so a subclass is needed to read the number from
// a test.
class ProbedPageButton : public PageButton {
 public:
  using PageButton::PageButton;
  int ClickReceivers() const { return receivers(SIGNAL(Click())); }
};

// The button belongs to the test and starts without receivers, so the count is the form's doing
// alone. Two receivers would run the page handler twice for one click.
TEST_F(FormLayoutTest, ConnectPageButtonTwiceConnectsOnce) {
  ProbedPageButton button(5);
  form_.ConnectPageButton(&button);
  form_.ConnectPageButton(&button);
  EXPECT_EQ(button.ClickReceivers(), 1);
}

TEST_F(FormLayoutTest, RenderToPng) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  // Only a focused selector shows its text highlighted, as the native control does.
  for (auto* selector : form_.findChildren<EditableSelector*>()) {
    // The selector holding the focus is left out, since its highlighted text is expected.
    if (!selector->hasFocus()) {
      EXPECT_EQ(selector->lineEdit()->selectedText(), "") << selector->objectName().toStdString();
    }
  }
  const QImage image = form_.grab().toImage();
  // The image is measured in device pixels; dividing by the ratio gives the designed 740 x 662 on
  // a scaled display too.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(740, 662));
  const QString path = QStringLiteral(LUMOSET_TEST_OUTPUT_DIR "/form1.png");
  EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

}  // namespace
