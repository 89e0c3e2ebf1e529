// The entry point's sequence: Form1 is built, FormCreate runs before the first show, the loop
// runs until the window is closed, and closing runs FormDestroy.
#include "app/console_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>

#include "app/cjk_font_check.h"
#include "tests/app/test_support.h"

namespace {

TForm1* FindForm1() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TForm1*>(widget); form && widget->objectName() == "Form1")
      return form;
  }
  return nullptr;
}

TEST(ConsoleMain, RunsTheWindowUntilItIsClosed) {
  TestEnvironment environment;
  bool sawWindow = false;
  QString title;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {  // a box of start-up
      modal->close();
      return;
    }
    TForm1* form = FindForm1();
    if (form == nullptr || !form->isVisible()) return;
    sawWindow = true;
    title = form->windowTitle();
    form->close();
  });
  closer.start();
  const int exitCode = RunMainWindow(environment.Get());
  closer.stop();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(title, "DMX-512Lumoset");
  EXPECT_EQ(FindForm1(), nullptr);  // gone with the loop
}

TEST(ConsoleMain, ApplicationTitleAndIcon) {
  EXPECT_EQ(QApplication::applicationName(), "DMX512Lumoset");
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(ConsoleMain, ClosingRunsFormDestroyOnce) {
  TestEnvironment environment;
  const std::filesystem::path config = environment.Get().configPath;
  RunDismissingBoxes([&] {
    TForm1 form(environment.Get());
    form.FormCreate();
    form.show();
    EXPECT_TRUE(form.close());  // runs FormDestroy, which saves the selections
    std::filesystem::remove(config);
    form.show();
    EXPECT_TRUE(form.close());  // not again
    EXPECT_FALSE(std::filesystem::exists(config));
  });
}

// A launcher shows no standard error: without a Chinese font, the log says what to install.
TEST(ConsoleMain, LogsAMissingChineseFont) {
  QPlainTextEdit log;
  LogIfNoChineseFont(log, {QStringLiteral("WenQuanYi Micro Hei")});
  EXPECT_TRUE(log.toPlainText().isEmpty());
  LogIfNoChineseFont(log, {});
  const QString shown = log.toPlainText();
  EXPECT_TRUE(shown.contains("no installed font has Chinese characters")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("fonts-wqy-microhei")) << shown.toStdString();
  EXPECT_EQ(log.document()->blockCount(), 1);
}

}  // namespace
