// The entry point's sequence: Form1 is built, FormCreate runs before the first show, the loop
// runs until the window is closed, and closing runs FormDestroy.
#include "app/console_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>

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

// The path the write error names: the system's own separators (Qt gives '/' on Windows too).
TEST(ConsoleMain, ConfigIniBesideTheProgramInTheSystemsPathForm) {
  const std::filesystem::path config = FormEnvironment::Default().configPath;
  EXPECT_EQ(QString::fromStdU16String(config.u16string()),
            QDir::toNativeSeparators(QApplication::applicationDirPath() + "/Config.ini"));
}

struct LanguageRow {
  QLocale locale;
  const char* ok;    // the message box's OK button
  const char* copy;  // the log's context menu, first entry that copies
};

void PrintTo(const LanguageRow& row, std::ostream* out) { *out << row.locale.name().toStdString(); }

class QtTexts : public ::testing::TestWithParam<LanguageRow> {
 protected:
  ~QtTexts() override { InstallQtTranslations(QLocale::c()); }
};

TEST_P(QtTexts, FollowTheLanguage) {
  InstallQtTranslations(GetParam().locale);
  QString ok;
  QTimer reader;
  reader.setInterval(20);
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    ok = box->button(QMessageBox::Ok)->text();
    box->done(QMessageBox::Ok);
  });
  reader.start();
  QMessageBox(QMessageBox::Critical, "DMX512Lumoset", "text", QMessageBox::Ok).exec();
  reader.stop();
  EXPECT_EQ(ok, QString::fromUtf8(GetParam().ok));

  QPlainTextEdit log;
  std::unique_ptr<QMenu> menu(log.createStandardContextMenu());
  QStringList entries;
  for (const QAction* action : menu->actions()) entries << action->text().section(u'\t', 0, 0);
  EXPECT_TRUE(entries.contains(QString::fromUtf8(GetParam().copy)))
      << entries.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, QtTexts,
                         ::testing::Values(LanguageRow{QLocale(QLocale::Chinese, QLocale::China),
                                                       "确定", "复制(&C)"},
                                           LanguageRow{QLocale::c(), "OK", "&Copy"}));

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
