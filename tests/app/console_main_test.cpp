// The entry point's sequence: Form1 is built, FormCreate runs before the first show, the loop
// runs until the window is closed, and closing runs FormDestroy. Then the whole program twice
// over the same Config.ini and the test line: the port opens by itself, key presses on a fader
// reach the line, closing the window saves the selections, and the second run comes back with
// them.
#include "app/console_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/cjk_font_check.h"
#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "tests/app/console_fixture.h"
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
  bool saw_window = false;
  QString title;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != nullptr) return;  // a box of start-up
    TForm1* form = FindForm1();
    if (form == nullptr || !form->isVisible()) return;
    saw_window = true;
    title = form->windowTitle();
    form->close();
  });
  closer.start();
  int exit_code = -1;
  RunDismissingBoxes([&] { exit_code = RunMainWindow(environment.Get()); });
  closer.stop();
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(saw_window);
  EXPECT_EQ(title, "DMX-512Lumoset");
  EXPECT_EQ(FindForm1(), nullptr);  // gone with the loop
}

TEST(ConsoleMain, ApplicationTitleAndIcon) {
  EXPECT_EQ(QApplication::applicationName(), "DMX512Lumoset");
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// The path the write error names: the system's own separators (Qt gives '/' on Windows too).
TEST(ConsoleMain, ConfigIniBesideTheProgramInTheSystemsPathForm) {
  const std::filesystem::path config = FormEnvironment::Default().config_path;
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
  const std::vector<ShownBox> boxes = RunDismissingBoxes(
      [] { QMessageBox(QMessageBox::Critical, "DMX512Lumoset", "text", QMessageBox::Ok).exec(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].ok_text, QString::fromUtf8(GetParam().ok));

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
  const std::filesystem::path config = environment.Get().config_path;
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

class ConsoleMainTest : public ConsoleTest {
 protected:
  // Runs the program until script, run once the main window shows, has closed it. Message
  // boxes are recorded in boxes_ and dismissed.
  int RunProgram(const std::function<void(TForm1&)>& script) {
    FormEnvironment environment;
    const QString path = QString::fromStdString(line_.path());
    environment.list_ports = [path] { return QStringList{path}; };
    environment.config_path = config_path_;
    bool script_run = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      TForm1* form = FindForm1();
      if (script_run || QApplication::activeModalWidget() != nullptr || form == nullptr ||
          !form->isVisible())
        return;
      script_run = true;
      driver.stop();
      script(*form);
      form->close();
    });
    driver.start();
    int exit_code = -1;
    boxes_ = RunDismissingBoxes([&] { exit_code = RunMainWindow(std::move(environment)); });
    return exit_code;
  }
};

TEST_F(ConsoleMainTest, ComesBackAsItWasLeft) {
  StoreChannel(35, 200);  // page 3, fader 3

  const int first_exit = RunProgram([this](TForm1& form) {
    EXPECT_EQ(form.BtnSwitch->text(), QString::fromUtf8("关闭串口")) << "opened by itself";
    QTest::mouseClick(form.RadioButtons[2], Qt::LeftButton, {}, QPoint(6, 8));
    ASSERT_EQ(form.CurrentPage, 2);
    QApplication::setActiveWindow(&form);
    form.Faders[2]->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), form.Faders[2]);
    QTest::keyClick(form.Faders[2], Qt::Key_Up);
    Pick(form.ComboBox5, 1);
    AwaitFrames(3);  // closing the port discards what the far end has not read yet
  });
  EXPECT_EQ(first_exit, 0);
  EXPECT_TRUE(boxes_.empty());
  // Fader 3 rises from the bottom to the stored 200 on the way to page 3, then one step.
  EXPECT_EQ(RawFrames(AwaitFrames(3)),
            (std::vector<Bytes>{
                SetChannel(35, 55), SetChannel(35, 56), {0xAC, 0x25, 0x26, 0x0F, 0x02, 0x0D}}));
  EXPECT_EQ(StoredChannel(35), 199);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 2);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kMarkAfterBreakIndex), 1);
  EXPECT_EQ(Stored(config::kConnect, config::kPortIndex), 0);
  const std::size_t sent_by_first_run = recorder_.ByteCount();

  const int second_exit = RunProgram([](TForm1& form) {
    EXPECT_TRUE(form.RadioButtons[2]->isChecked());
    EXPECT_EQ(form.Labels[0]->text(), "33");
    EXPECT_EQ(form.Faders[2]->Position(), 199);
    EXPECT_EQ(form.ComboBox5->ItemIndex(), 1);
    EXPECT_EQ(form.BtnSwitch->text(), QString::fromUtf8("关闭串口"));
  });
  EXPECT_EQ(second_exit, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(NothingMoreSent());
  EXPECT_EQ(recorder_.ByteCount(), sent_by_first_run) << "the second run sent nothing";
}

}  // namespace
