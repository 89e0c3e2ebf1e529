// The window on screens of several sizes and scales (their area without task bars, in the
// toolkit's scaled pixels): where the designed window does not fit, every control can still be
// brought into view; where it fits, the window is as designed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/tform1.h"
#include "app/window_placement.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

struct ScreenRow {
  const char* what;
  QRect available;
  bool fits;
  bool horizontal_scroll_bar = false;
};

void PrintTo(const ScreenRow& row, std::ostream* out) { *out << row.what; }

// Every named control of the window: not the group boxes that hold them, nor the toolkit's own
// parts, nor the scrolling.
QList<QWidget*> NamedControls(TForm1& form) {
  QList<QWidget*> controls;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    const QString name = widget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
        name.startsWith(QLatin1String("Form")) || qobject_cast<QGroupBox*>(widget) != nullptr)
      continue;
    controls << widget;
  }
  return controls;
}

QRect RectInWindow(const QWidget* widget, const QWidget& window) {
  return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

class SmallScreenTest : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(SmallScreenTest, EveryControlCanBeBroughtIntoView) {
  const ScreenRow& row = GetParam();
  TestEnvironment environment;
  FormEnvironment form_environment = environment.Get();
  form_environment.available_geometry = [available = row.available] { return available; };
  TForm1 form(std::move(form_environment));
  // The whole window, its frame included, lies on the screen (where it is put before it is
  // shown: the test's screen is not the one described).
  EXPECT_TRUE(row.available.contains(QRect(form.pos(), form.size().grownBy(kFrameAllowance))))
      << "window at " << form.x() << "," << form.y() << ", " << form.width() << " x "
      << form.height();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* area = form.findChild<QScrollArea*>();
  if (row.fits) {
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(form.size(), QSize(740, 662));
  } else {
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->horizontalScrollBar()->isVisible(), row.horizontal_scroll_bar);
  }

  const QList<QWidget*> controls = NamedControls(form);
  EXPECT_EQ(controls.size(), 13 + 10 + 32 + 2 * 16);
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    QRect visible = form.rect();
    if (area != nullptr) {
      // As the operator would with the scroll bars (ensureWidgetVisible would show only the
      // text cursor of a selector or the log).
      const QRect in_content(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
      area->ensureVisible(in_content.x() + in_content.width(), in_content.y() + in_content.height(),
                          0, 0);
      area->ensureVisible(in_content.x(), in_content.y(), 0, 0);
      visible = RectInWindow(area->viewport(), form);
    }
    const QRect shown = RectInWindow(control, form);
    EXPECT_TRUE(visible.contains(shown))
        << "at " << shown.x() << "," << shown.y() << " " << shown.width() << " x " << shown.height()
        << ", in view " << visible.x() << "," << visible.y() << " " << visible.width() << " x "
        << visible.height();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmallScreenTest,
    ::testing::Values(
        // 1093 x 614 at 1.25, less a task bar of 48 pixels (38 scaled).
        ScreenRow{"1366x768 at 125 percent with a task bar", {0, 0, 1093, 576}, false},
        // 853 x 683 at 1.5, less a task bar of 60 pixels (40 scaled).
        ScreenRow{"1280x1024 at 150 percent with a task bar", {0, 0, 853, 643}, false},
        ScreenRow{"1920x1080 at 150 percent with a task bar", {0, 0, 1280, 680}, false},
        ScreenRow{"1920x1080 at 100 percent with a task bar", {0, 0, 1920, 1040}, true},
        ScreenRow{"1920x1080 at 100 percent with a top panel", {0, 27, 1920, 1053}, true},
        ScreenRow{"640x480 with a task bar", {0, 0, 640, 440}, false, true}),
    NameFromWhat());

}  // namespace
