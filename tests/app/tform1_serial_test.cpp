// The window's serial handlers with the real window over a pseudo-terminal: the open/close
// button, its boxes, the baud selector and the log.
#include <gtest/gtest.h>
#include <termios.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/editable_selector.h"
#include "app/link_texts.h"
#include "app/tform1.h"
#include "serial/serial_link.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

const QString kOpenCaption = QString::fromUtf8(kCaptionOpenPort);
const QString kCloseCaption = QString::fromUtf8(kCaptionClosePort);

class WindowSerialTest : public ::testing::Test {
 protected:
  WindowSerialTest() {
    FormEnvironment environment;
    const QString path = PathOf(line_);
    environment.list_ports = [path] { return QStringList{path}; };
    environment.config_path =
        std::filesystem::path(settings_directory_.path().toStdString()) / "Config.ini";
    form_ = std::make_unique<TForm1>(std::move(environment));
    // What start-up does: the listed port selected, XON/XOFF off.
    form_->ComboBox6->addItem(path);
    form_->ComboBox6->SetItemIndex(0);
    form_->ComboBox6Change();
    form_->Comm1->SetOutxXonXoffFlow(false);
    form_->Comm1->SetInxXonXoffFlow(false);
    form_->show();
    QApplication::setActiveWindow(form_.get());
  }

  static QString PathOf(const PseudoTerminal& line) { return QString::fromStdString(line.path()); }

  void UsePort(const PseudoTerminal& line) {
    form_->ComboBox6->addItem(PathOf(line));
    form_->ComboBox6->SetItemIndex(form_->ComboBox6->count() - 1);
    form_->ComboBox6Change();
  }

  std::vector<EditableSelector*> PortSelectors() const {
    return {form_->ComboBox6, form_->ComboBox7, form_->ComboBox8, form_->ComboBox9,
            form_->ComboBox10};
  }

  void ExpectOpen() {
    EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
    for (EditableSelector* selector : PortSelectors()) {
      EXPECT_FALSE(selector->isEnabled()) << selector->objectName().toStdString();
    }
    EXPECT_FALSE(form_->ImageOn->isHidden());
    EXPECT_TRUE(form_->ImageOff->isHidden());
    EXPECT_TRUE(form_->Comm1->IsOpen());
  }

  void ExpectClosed() {
    EXPECT_EQ(form_->BtnSwitch->text(), kOpenCaption);
    for (EditableSelector* selector : PortSelectors()) {
      EXPECT_TRUE(selector->isEnabled()) << selector->objectName().toStdString();
    }
    EXPECT_FALSE(form_->Comm1->IsOpen());
  }

  QStringList LogLines() const {
    const QString text = form_->Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
  }

  // A handler that sends a frame: the break selector's, AC 25 26 0E 0D 0D for 130 us.
  void SendBreak130() {
    form_->ComboBox4->SetItemIndex(4);
    form_->ComboBox4Change();
  }

  QTemporaryDir settings_directory_;
  PseudoTerminal line_;
  LineRecorder recorder_{line_};
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowSerialTest, ButtonOpensThenClosesThePort) {
  // Both lamps show until the first open or close.
  EXPECT_FALSE(form_->ImageOn->isHidden());
  EXPECT_FALSE(form_->ImageOff->isHidden());

  form_->BtnSwitch->click();
  ExpectOpen();
  EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8(kLogPortOpened)});

  form_->BtnSwitch->click();
  ExpectClosed();
  EXPECT_TRUE(form_->ImageOn->isHidden());
  EXPECT_FALSE(form_->ImageOff->isHidden());
  EXPECT_EQ(LogLines().size(), 1) << "closing logs nothing";
  // Everything the console put on the line has arrived before the test's marker.
  const std::optional<Bytes> sent = recorder_.BytesBeforeMarker();
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, Bytes{}) << "an open or a close sends nothing";
}

TEST_F(WindowSerialTest, FramesAreSentAndLoggedOnlyWhileOpen) {
  SendBreak130();
  EXPECT_TRUE(LogLines().isEmpty());

  form_->BtnSwitch->click();
  SendBreak130();
  EXPECT_EQ(LogLines().last(), QString::fromUtf8("【成功发送】︰AC 25 26 0E 0D 0D"));
  ASSERT_TRUE(recorder_.WaitForBytes(6, 5s));
  EXPECT_EQ(recorder_.AllBytes(), (Bytes{0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}));

  form_->Button2->click();
  EXPECT_TRUE(form_->Memo1->toPlainText().isEmpty());
}

// Every frame the log shows as sent reaches the line, also when the button closes the port
// right after: here more than the system holds waits in the port while the far end reads
// nothing, and the far end reads again only as the close begins (the button pressed).
TEST_F(WindowSerialTest, FramesLoggedAsSentAllArriveWhenTheButtonClosesThePort) {
  constexpr int kFrames = 5000;  // 30 kB, some 31 s on the wire at 9600 baud
  form_->BtnSwitch->click();
  ExpectOpen();
  recorder_.Pause();
  for (int i = 0; i < kFrames; ++i) SendBreak130();
  ASSERT_EQ(LogLines().size(), 1 + kFrames);
  std::mutex mutex;
  std::condition_variable pressed_changed;
  bool pressed = false;
  const QMetaObject::Connection press =
      QObject::connect(form_->BtnSwitch, &QPushButton::pressed, [&] {
        const std::lock_guard lock(mutex);
        pressed = true;
        pressed_changed.notify_all();
      });
  std::thread far_end([&] {
    std::unique_lock lock(mutex);
    // Only a hang runs out the time.
    pressed_changed.wait_for(lock, 60s, [&] { return pressed; });
    recorder_.Resume();
  });
  form_->BtnSwitch->click();
  far_end.join();
  QObject::disconnect(press);
  ExpectClosed();
  ASSERT_TRUE(recorder_.WaitForBytes(6 * kFrames, 30s)) << recorder_.ByteCount() << " bytes";
  const Bytes frame = {0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D};
  Bytes expected;
  for (int i = 0; i < kFrames; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(recorder_.AllBytes(), expected);
}

TEST_F(WindowSerialTest, BaudWarningWhenTheRateIsNoNumber) {
  form_->ComboBox7->SetItemIndex(0);  // "输入"
  const std::vector<ShownBox> boxes = RunDismissingBoxes([&] { form_->BtnSwitch->click(); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString::fromUtf8("波特率设定有误\n 请重新输入"));
  EXPECT_EQ(boxes[0].text_lines, 2) << "the carriage return shows as a line break";
  EXPECT_EQ(boxes[0].title, QString::fromUtf8("警告"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(boxes[0].owner, nullptr);
  // The window's focus widget, which has the keyboard whenever the window is active.
  QWidget* focus = form_->focusWidget();
  EXPECT_TRUE(focus == form_->ComboBox7 || form_->ComboBox7->isAncestorOf(focus))
      << "the focus goes to the baud selector";
  ExpectClosed();
  EXPECT_TRUE(LogLines().isEmpty());
}

struct FailedOpen {
  const char* what;
  std::function<void(TForm1&, SerialLink& other_port)> spoil;
  // The port the log line names (null: the line's own) and a part of the reason it gives.
  const char* port;
  const char* reason;
};

class WindowOpenFailureTest : public WindowSerialTest,
                              public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(WindowOpenFailureTest, ShowsThePortErrorAndChangesNothing) {
  SerialLink other_port;
  other_port.SetCommName(PathOf(line_));
  GetParam().spoil(*form_, other_port);

  const std::vector<ShownBox> boxes = RunDismissingBoxes([&] { form_->BtnSwitch->click(); });
  ASSERT_EQ(boxes.size(), 1u) << GetParam().what;
  EXPECT_EQ(boxes[0].text, QString::fromUtf8("打开串口出错，请确定串口\n是否存在或者被占用！"));
  EXPECT_EQ(boxes[0].text_lines, 2);
  EXPECT_EQ(boxes[0].title, "Velmora");
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(boxes[0].owner, form_.get());
  ExpectClosed();
  EXPECT_FALSE(form_->ImageOn->isHidden());
  EXPECT_FALSE(form_->ImageOff->isHidden());
  // The box is the same for every cause; the log tells them apart.
  const QString port = GetParam().port ? QString::fromUtf8(GetParam().port) : PathOf(line_);
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(
      lines[0].startsWith(QString::fromUtf8("打开串口失败︰") + port + QString::fromUtf8("（")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(GetParam().reason), Qt::CaseInsensitive))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8("）"))) << lines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowOpenFailureTest,
    ::testing::Values(FailedOpen{"empty port list",
                                 [](TForm1& form, SerialLink&) {
                                   form.ComboBox6->clear();
                                   form.ComboBox6Change();
                                 },
                                 "", "no port name"},
                      FailedOpen{"missing device",
                                 [](TForm1& form, SerialLink&) {
                                   form.ComboBox6->setEditText(
                                       QStringLiteral("/dev/lumoset-no-such-port"));
                                   form.ComboBox6Change();
                                 },
                                 "/dev/lumoset-no-such-port", "no such file"},
                      FailedOpen{"busy device",
                                 [](TForm1&, SerialLink& other_port) { other_port.Open(); },
                                 nullptr, "in use"},
                      FailedOpen{"1.5 stop bits",
                                 [](TForm1& form, SerialLink&) {
                                   form.ComboBox10->SetItemIndex(1);
                                   form.ComboBox10Change();
                                 },
                                 nullptr, "1.5 stop bits are not supported"},
                      FailedOpen{"rate 0",
                                 [](TForm1& form, SerialLink&) {
                                   form.ComboBox7->setEditText(QStringLiteral("0"));
                                   form.ComboBox7Change();
                                 },
                                 nullptr, "baud rate 0"},
                      FailedOpen{"no parity selected",
                                 [](TForm1& form, SerialLink&) {
                                   form.ComboBox8->SetItemIndex(-1);
                                   form.ComboBox8Change();
                                 },
                                 nullptr, "no parity selected"}),
    NameFromWhat());

TEST_F(WindowSerialTest, BaudSelectorSwitchesBetweenFixedListAndFreeText) {
  QApplication::setActiveWindow(form_.get());
  form_->ComboBox7->SetItemIndex(7);  // the user picks "115200"
  form_->ComboBox7Change();
  EXPECT_TRUE(form_->ComboBox7->IsFixedList());
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 115200);

  form_->ComboBox7->SetItemIndex(0);  // "输入"
  form_->ComboBox7Change();
  EXPECT_FALSE(form_->ComboBox7->IsFixedList());
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 115200) << "picking 输入 keeps the rate";

  // No item begins with 5: every digit leaves a number, and the rate follows it.
  const std::pair<char, int> typed[] = {{'5', 5}, {'7', 57}, {'6', 576}, {'0', 5760}, {'0', 57600}};
  for (const auto& [key, rate] : typed) {
    QTest::keyClick(form_->ComboBox7, key);
    EXPECT_EQ(form_->Comm1->Settings().baud_rate, rate) << form_->ComboBox7->Text().toStdString();
  }
  EXPECT_EQ(form_->ComboBox7->Text(), "57600");
  EXPECT_FALSE(form_->ComboBox7->IsFixedList());

  // The typed rate is the one the port opens with.
  form_->BtnSwitch->click();
  ExpectOpen();
  termios seen{};
  ASSERT_EQ(tcgetattr(line_.interface_fd(), &seen), 0);
  EXPECT_EQ(cfgetospeed(&seen), static_cast<speed_t>(B57600));
  form_->BtnSwitch->click();

  // Back to "输入", then a 1: it stays a 1, no completion to the listed 1200.
  form_->ComboBox7->SetItemIndex(0);
  form_->ComboBox7Change();
  QTest::keyClick(form_->ComboBox7, '1');
  EXPECT_EQ(form_->ComboBox7->Text(), "1");
  EXPECT_EQ(form_->ComboBox7->ItemIndex(), -1);
  EXPECT_FALSE(form_->ComboBox7->IsFixedList());
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 1);
}

// The keyboard alone: Up to "输入", the digits, then Enter or Tab.
struct RateTyping {
  const char* what;
  const char* digits;
  Qt::Key last;  // Enter, or Tab to leave the field
  QString text;
  int item;  // -1: typed text
  int rate;
};

void PrintTo(const RateTyping& row, std::ostream* out) { *out << row.what; }

class RateTypingTest : public WindowSerialTest, public ::testing::WithParamInterface<RateTyping> {};

TEST_P(RateTypingTest, DigitsStayAsTypedUntilEnterOrLeaving) {
  const RateTyping& row = GetParam();
  form_->ComboBox7->setFocus();
  for (int step = 0; step < 4; ++step)
    QTest::keyClick(form_->ComboBox7, Qt::Key_Up);  // 9600 -> 输入
  ASSERT_EQ(form_->ComboBox7->ItemIndex(), 0);
  ASSERT_TRUE(form_->ComboBox7->IsTypingFreely());

  QTest::keyClicks(form_->ComboBox7, QString::fromLatin1(row.digits));
  EXPECT_EQ(form_->ComboBox7->Text(), QString::fromLatin1(row.digits)) << "no completion";
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, QString::fromLatin1(row.digits).toInt());
  QTest::keyClick(form_->ComboBox7, row.last);

  EXPECT_FALSE(form_->ComboBox7->IsTypingFreely());
  EXPECT_EQ(form_->ComboBox7->Text(), row.text);
  EXPECT_EQ(form_->ComboBox7->ItemIndex(), row.item);
  EXPECT_EQ(form_->ComboBox7->IsFixedList(), row.item > 0);
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, row.rate);
  // Once finished, a typed rate is still retyped as typed: no completion to 38400.
  if (row.item == -1 && row.last == Qt::Key_Return) {
    form_->ComboBox7->lineEdit()->selectAll();
    QTest::keyClick(form_->ComboBox7, '3');
    EXPECT_EQ(form_->ComboBox7->Text(), "3");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RateTypingTest,
    ::testing::Values(RateTyping{"250000 and Enter", "250000", Qt::Key_Return, "250000", -1,
                                 250000},
                      RateTyping{"1000000 and Tab", "1000000", Qt::Key_Tab, "1000000", -1, 1000000},
                      RateTyping{"a listed rate typed whole picks it on Enter", "2400",
                                 Qt::Key_Return, "2400", 2, 2400},
                      RateTyping{"a listed rate typed whole picks it on leaving", "115200",
                                 Qt::Key_Tab, "115200", 7, 115200}),
    NameFromWhat());

TEST_F(WindowSerialTest, LineSelectorsSetThePort) {
  form_->ComboBox8->SetItemIndex(3);
  form_->ComboBox8Change();
  form_->ComboBox9->SetItemIndex(0);
  form_->ComboBox9Change();
  form_->ComboBox10->SetItemIndex(2);
  form_->ComboBox10Change();
  form_->ComboBox6->setEditText(QStringLiteral("COM12"));
  form_->ComboBox6Change();
  EXPECT_EQ(form_->Comm1->Settings().parity, 3);
  EXPECT_EQ(form_->Comm1->Settings().byte_size, 0);
  EXPECT_EQ(form_->Comm1->Settings().stop_bits, 2);
  EXPECT_EQ(form_->Comm1->CommName(), "COM12");
}

// As when the USB adapter is pulled mid-show: the lamp goes out and one log line names the port;
// caption and selectors stay, so the operator closes the port with the button and opens another.
TEST_F(WindowSerialTest, FarEndVanishingPutsTheLampOutAndTheNextPortOpens) {
  form_->BtnSwitch->click();
  ExpectOpen();
  SendBreak130();
  ASSERT_TRUE(recorder_.WaitForBytes(6, 5s));
  recorder_.Stop();
  line_.CloseInterfaceEnd();

  // Noticed without a frame sent; only a hang runs out the time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->ImageOn->isHidden(); }, 10000))
      << "the lamp stays lit";
  EXPECT_FALSE(form_->ImageOff->isHidden());
  const QStringList told = LogLines();
  ASSERT_EQ(told.size(), 3) << told.join(u'|').toStdString();
  EXPECT_EQ(told[2], QString::fromUtf8("串口已断开︰") + PathOf(line_));
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  for (EditableSelector* selector : PortSelectors()) EXPECT_FALSE(selector->isEnabled());

  // Frames are dropped without a line each: the log is written as a frame is handed over, and
  // whatever those hand-overs set going has run once the posted events are through.
  for (int i = 0; i < 3; ++i) SendBreak130();
  EXPECT_EQ(LogLines(), told);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(LogLines(), told);

  const std::vector<ShownBox> boxes = RunDismissingBoxes([&] { form_->BtnSwitch->click(); });
  EXPECT_TRUE(boxes.empty());
  ExpectClosed();
  EXPECT_TRUE(form_->ImageOn->isHidden());
  EXPECT_FALSE(form_->ImageOff->isHidden());

  PseudoTerminal replacement;
  LineRecorder recorder(replacement);
  UsePort(replacement);
  form_->BtnSwitch->click();
  ExpectOpen();
  SendBreak130();
  ASSERT_TRUE(recorder.WaitForBytes(6, 5s));
  EXPECT_EQ(recorder.AllBytes(), (Bytes{0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}));
  EXPECT_EQ(LogLines().size(), told.size() + 2) << "opened, sent";
}

}  // namespace
