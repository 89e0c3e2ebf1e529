// The open/close button's two boxes break their line where the text has its carriage return,
// in the style of each system.
#include "app/link_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <functional>

#include "app/link_texts.h"

namespace {

struct BoxRow {
  const char* style;  // "Windows" draws the label plainly, "Fusion" as a document
  const char* what;
  // Opens the box and returns only when it has been closed.
  std::function<void()> show;
  const char* text;
};

void PrintTo(const BoxRow& row, std::ostream* out) { *out << row.what << " in " << row.style; }

class BoxLineBreak : public ::testing::TestWithParam<BoxRow> {};

TEST_P(BoxLineBreak, ShowsTwoLines) {
  // Only the name is kept, because setting a new style deletes the old style object; the restore
  // below creates a fresh one from this name.
  const QString previous = QApplication::style()->name();
  QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(GetParam().style)));
  QString text;
  int lines = 0;
  // The box runs its own event loop inside show(), so the test can reach it only from a timer
  // started beforehand. The timer reads the box and then closes it, which lets show() return.
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick may come before the box is up; it does nothing and the next one, 20 ms later, tries
    // again.
    if (box == nullptr || !box->isVisible()) return;
    text = box->text();
    // Whole lines by integer division: a height of 38 at a spacing of 17 gives 2, the small
    // remainder being margin. If the label is not found, the count stays 0 and the test fails.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
      lines = label->sizeHint().height() / label->fontMetrics().lineSpacing();
    box->done(QMessageBox::Ok);
  });
  timer.start();
  GetParam().show();
  timer.stop();
  QApplication::setStyle(QStyleFactory::create(previous));
  EXPECT_EQ(lines, 2);
  QString expected = QString::fromUtf8(GetParam().text);
  // The texts are written with a carriage return, but the box holds a line feed in its place.
  expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxLineBreak,
    ::testing::Values(
        BoxRow{"Windows", "port error", [] { ShowPortError(nullptr); }, kPortErrorText},
        BoxRow{"Fusion", "port error", [] { ShowPortError(nullptr); }, kPortErrorText},
        BoxRow{"Windows", "baud warning", [] { ShowBaudWarning(); }, kBaudWarningText},
        BoxRow{"Fusion", "baud warning", [] { ShowBaudWarning(); }, kBaudWarningText}));

TEST(BoxTextForDisplay, EveryLineEndBecomesOneLineFeed) {
  EXPECT_EQ(BoxTextForDisplay("a\rb\r\nc\nd"), QStringLiteral("a\nb\nc\nd"));
}

}  // namespace
