// The main window as designed: every control with its name, place, caption, list and
// initial value, and the wiring of each control event to its handler.
#include "app/tform1.h"

#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <utility>

#include "app/activity_log.h"
#include "app/design_font.h"
#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/group_box_style.h"
#include "app/handler_guard.h"
#include "app/label_fit.h"
#include "app/line_keeper_parts.h"
#include "app/page_button.h"
#include "app/window_placement.h"
#include "console/looks_file_shelf.h"
#include "looks/window/looks_window.h"
#include "resources/artwork.h"
#include "serial/port_presence.h"
#include "serial/reconnect_watch.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"

namespace {

constexpr int kClientWidth = 740;
constexpr int kClientHeight = 662;

// Single fixed border; system menu and minimize, no maximize.
constexpr Qt::WindowFlags kWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Page strip: four rows of eight buttons.
constexpr std::array<int, 4> kPageRowTops{16, 35, 56, 75};
constexpr std::array<int, 8> kPageColumnLefts{8, 96, 184, 272, 360, 448, 544, 635};
constexpr int kPageButtonHeight = 17;

int PageButtonWidth(int number) {
  switch (number) {
    case 6:
    case 13:
    case 22:
      return 97;
    case 8:
    case 16:
    case 32:
      return 94;
    case 24:
      return 93;
    default:
      return 89;
  }
}

// Faders and their labels: four groups of four.
constexpr std::array<int, 16> kFaderLefts{24,  64,  104, 144, 200, 240, 280, 320,
                                          384, 424, 464, 504, 560, 600, 640, 680};
constexpr int kFaderTop = 160;
constexpr QSize kFaderSize{33, 289};
constexpr int kFaderLabelTop = 136;
constexpr QSize kFaderLabelSize{33, 25};

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& caption, QStyle* style) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setStyle(style);  // the box only, not its children
  box->setGeometry(geometry);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitLabelText(*label);  // a fallback font may be wider than the designed one
  return label;
}

EditableSelector* MakeSelector(QWidget* parent, const char* name, const QRect& geometry,
                               const QStringList& items, int index) {
  auto* selector = new EditableSelector(parent);
  selector->setObjectName(QString::fromLatin1(name));
  selector->setGeometry(geometry);
  selector->addItems(items);
  selector->SetItemIndex(index);
  return selector;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

// A picture at its natural size from the top-left corner, on a transparent background.
QLabel* MakePicture(QWidget* parent, const char* name, const QRect& geometry, Artwork picture) {
  auto* image = new QLabel(parent);
  image->setObjectName(QString::fromLatin1(name));
  image->setGeometry(geometry);
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setPixmap(LoadArtwork(picture));
  return image;
}

}  // namespace

TForm1::TForm1(FormEnvironment environment, QWidget* parent)
    : QWidget(parent, kWindowFlags), environment_(std::move(environment)) {
  Comm1 = std::make_unique<SerialLink>();
  connect(Comm1.get(), &SerialLink::LinkFailed, this, &TForm1::Comm1LinkFailed);
  reconnect_watch_ = std::make_unique<ReconnectWatch>(
      IsPortPresent, environment_.reconnect_timer ? environment_.reconnect_timer() : nullptr);
  kept_line_ = std::make_unique<SerialReopenableLine>(*Comm1);
  port_watch_ =
      std::make_unique<ReconnectPortWatch>(*reconnect_watch_, [this] { Comm1Reappeared(); });
  restore_timer_ = std::make_unique<QtStepTimer>(this);
  LineKeeperLog& keeper_log = *this;
  line_keeper_ = std::make_unique<LineKeeper>(console_, *kept_line_, *port_watch_, *restore_timer_,
                                              keeper_log);
  output_timer_ = std::make_unique<QtStepTimer>(this);
  console_.SetOutputTimer(output_timer_.get());
  ConnectLooksKeys();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("DMX-512Lumoset"));
  setWindowIcon(QIcon(LoadArtwork(Artwork::WindowIcon)));
  setFont(DesignFont());
  // A fixed-size window the operator cannot resize must stay reachable on a small or scaled
  // screen: moved inside it and, where it is too large for it, with its content scrolling.
  const QRect available =
      environment_.available_geometry ? environment_.available_geometry() : QRect();
  const QSize designed(kClientWidth, kClientHeight);
  const WindowFit fit = FitWindow(designed, kFrameAllowance, available,
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  setFixedSize(fit.client);
  move(available.isEmpty()
           ? kDesignedPosition
           : ReachablePosition(kDesignedPosition, size().grownBy(kFrameAllowance), available));
  QWidget* const content = fit.scrolls ? MakeScrollingContent(*this, designed) : this;

  // Containers. The page strip and the serial group come first among their siblings, as in the
  // design, which is also the order of the keyboard focus.
  auto* group_box_style = new GroupBoxStyle;
  group_box_style->setParent(this);
  GroupBox1 = MakeGroupBox(content, "GroupBox1", {0, 198, 740, 464}, QStringLiteral("控制欄"),
                           group_box_style);
  GroupBox5 = MakeGroupBox(GroupBox1, "GroupBox5", {2, 15, 736, 114}, QString(), group_box_style);
  GroupBox2 = MakeGroupBox(content, "GroupBox2", {0, 0, 740, 198}, QStringLiteral("系統設置"),
                           group_box_style);
  GroupBox6 = MakeGroupBox(GroupBox2, "GroupBox6", {2, 15, 196, 181}, QStringLiteral("串口设置"),
                           group_box_style);
  GroupBox4 = MakeGroupBox(GroupBox2, "GroupBox4", {198, 15, 540, 181},
                           QStringLiteral("DMX-512 設置"), group_box_style);

  // Serial port group.
  Label7 = MakeLabel(GroupBox6, "Label7", {19, 21, 57, 13}, QStringLiteral("串     口："));
  Label8 = MakeLabel(GroupBox6, "Label8", {19, 43, 49, 13}, QStringLiteral("波特率："));
  Label9 = MakeLabel(GroupBox6, "Label9", {19, 65, 57, 13}, QStringLiteral("校验位："));
  Label10 = MakeLabel(GroupBox6, "Label10", {19, 87, 49, 13}, QStringLiteral("数据位："));
  Label11 = MakeLabel(GroupBox6, "Label11", {19, 109, 49, 13}, QStringLiteral("停止位："));
  ComboBox6 = MakeSelector(GroupBox6, "ComboBox6", {80, 13, 105, 21}, {}, -1);
  // An adapter plugged in after start-up is in the list the next time it opens.
  if (environment_.list_ports) ComboBox6->SetItemSource(environment_.list_ports);
  ComboBox7 = MakeSelector(GroupBox6, "ComboBox7", {80, 37, 105, 21},
                           {QStringLiteral("输入"), QStringLiteral("1200"), QStringLiteral("2400"),
                            QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                            QStringLiteral("38400"), QStringLiteral("115200")},
                           4);
  // A rate not in the list is typed; coming back to it must not complete it to a listed one.
  ComboBox7->KeepTypedTextAsTyped();
  // Nor may typing over a listed rate (or into the list) pick the rate its first digit begins.
  ComboBox7->NeverCompleteTyping();
  ComboBox8 = MakeSelector(GroupBox6, "ComboBox8", {80, 61, 105, 21},
                           {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                            QStringLiteral("Mark"), QStringLiteral("Space")},
                           0);
  ComboBox9 = MakeSelector(
      GroupBox6, "ComboBox9", {80, 85, 105, 21},
      {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}, 3);
  ComboBox10 = MakeSelector(GroupBox6, "ComboBox10", {80, 109, 105, 21},
                            {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}, 0);
  ImageOn = MakePicture(GroupBox6, "ImageOn", {32, 136, 33, 33}, Artwork::LampOn);
  ImageOff = MakePicture(GroupBox6, "ImageOff", {32, 137, 33, 33}, Artwork::LampOff);
  ImageOff->raise();  // over ImageOn
  BtnSwitch = MakeButton(GroupBox6, "BtnSwitch", {80, 137, 105, 33}, QStringLiteral("打开串口"));

  // DMX settings group.
  Label3 = MakeLabel(GroupBox4, "Label3", {8, 20, 48, 13}, QStringLiteral("通道数："));
  ComboBox2 = MakeSelector(GroupBox4, "ComboBox2", {8, 35, 97, 21},
                           {QStringLiteral("96"), QStringLiteral("256"), QStringLiteral("512")}, 2);
  Label5 = MakeLabel(GroupBox4, "Label5", {8, 76, 64, 13}, QStringLiteral("Break时间："));
  ComboBox4 =
      MakeSelector(GroupBox4, "ComboBox4", {8, 91, 97, 21},
                   {QStringLiteral("90us"), QStringLiteral("100us"), QStringLiteral("110us"),
                    QStringLiteral("120us"), QStringLiteral("130us"), QStringLiteral("140us"),
                    QStringLiteral("150us"), QStringLiteral("160us"), QStringLiteral("170us")},
                   0);
  Label6 = MakeLabel(GroupBox4, "Label6", {8, 132, 92, 13}, QStringLiteral("Mark After Break："));
  ComboBox5 = MakeSelector(GroupBox4, "ComboBox5", {8, 147, 97, 21},
                           {QStringLiteral("10us"), QStringLiteral("20us"), QStringLiteral("30us"),
                            QStringLiteral("40us"), QStringLiteral("50us"), QStringLiteral("60us"),
                            QStringLiteral("70us")},
                           2);
  Image1 = MakePicture(GroupBox4, "Image1", {136, 8, 57, 57}, Artwork::Logo);
  Image1->setScaledContents(true);  // stretched
  Button1 = MakeButton(GroupBox4, "Button1", {120, 72, 89, 41}, QStringLiteral("清空所有通道"));
  Button2 = MakeButton(GroupBox4, "Button2", {120, 128, 89, 41}, QStringLiteral("清空显示→"));
  Memo1 = new QPlainTextEdit(GroupBox4);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(216, 15, 322, 164);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The log grows by a line a frame for a whole show; an undo history of every append would
  // grow beside it for nothing.
  Memo1->setUndoRedoEnabled(false);
  LimitLogLines(*Memo1);

  // Page strip: RadioButton n selects page n-1, channels 16(n-1)+1 ... 16n; created in number
  // order, so the strip's tab order is the page index.
  for (int page = 0; page < kPageCount; ++page) {
    const int number = page + 1;
    auto* button = new PageButton(page, GroupBox5);
    button->setObjectName(QStringLiteral("RadioButton%1").arg(number));
    button->setText(
        QStringLiteral("通道%1-%2").arg(ChannelOf(page, 0)).arg(ChannelOf(page, kFaderCount - 1)));
    button->setGeometry(kPageColumnLefts[page % 8], kPageRowTops[page / 8], PageButtonWidth(number),
                        kPageButtonHeight);
    RadioButtons[page] = button;
  }
  RadioButtons[0]->setChecked(true);

  // Faders and their labels: ScrollBar k stands for channel k on page 1.
  const QFont fader_label_font = DesignFont(16, /*bold=*/true);
  for (int i = 0; i < kFaderCount; ++i) {
    const int number = i + 1;
    auto* label = new QLabel(QString::number(number), GroupBox1);
    label->setObjectName(QStringLiteral("L%1").arg(number));
    label->setGeometry(QRect({kFaderLefts[i], kFaderLabelTop}, kFaderLabelSize));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(fader_label_font);
    Labels[i] = label;
  }
  for (int i = 0; i < kFaderCount; ++i) {
    const int number = i + 1;
    auto* fader = new Fader(GroupBox1);
    fader->setObjectName(QStringLiteral("ScrollBar%1").arg(number));
    fader->setGeometry(QRect({kFaderLefts[i], kFaderTop}, kFaderSize));
    fader->SetTag(number);
    fader->SetPosition(Fader::kMaximum);
    ScrollBars[i] = fader;
  }

  // Event wiring. Every handler runs through RunHandler, the one place where a failure is
  // caught and shown. FormCreate is run by the entry point, FormDestroy by closeEvent.
  const auto wire = [this](auto* control, auto signal, void (TForm1::*handler)()) {
    connect(control, signal, this,
            [this, handler] { RunHandler(this, [&] { (this->*handler)(); }); });
  };
  wire(BtnSwitch, &QPushButton::clicked, &TForm1::BtnSwitchClick);
  wire(ComboBox6, &EditableSelector::Changed, &TForm1::ComboBox6Change);
  wire(ComboBox7, &EditableSelector::Changed, &TForm1::ComboBox7Change);
  wire(ComboBox8, &EditableSelector::Changed, &TForm1::ComboBox8Change);
  wire(ComboBox9, &EditableSelector::Changed, &TForm1::ComboBox9Change);
  wire(ComboBox10, &EditableSelector::Changed, &TForm1::ComboBox10Change);
  wire(ComboBox2, &EditableSelector::Changed, &TForm1::ComboBox2Change);
  wire(ComboBox4, &EditableSelector::Changed, &TForm1::ComboBox4Change);
  wire(ComboBox5, &EditableSelector::Changed, &TForm1::ComboBox5Change);
  wire(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  wire(Button2, &QPushButton::clicked, &TForm1::Button2Click);
  for (Fader* fader : ScrollBars) {
    connect(fader, &Fader::Changed, this,
            [this, fader] { RunHandler(this, [&] { ScrollBar1Change(fader); }); });
  }
  ConnectPageButton(RadioButtons[0]);
  console_.AddObserver(this);
}

// The console outlives the window's parts it was handed.
TForm1::~TForm1() { console_.SetOutputTimer(nullptr); }

void TForm1::ConnectPageButton(PageButton* button) {
  disconnect(button, &PageButton::Click, this, nullptr);
  connect(button, &PageButton::Click, this,
          [this, button] { RunHandler(this, [&] { RadioButton1Click(button); }); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!form_destroy_run_) {
    form_destroy_run_ = true;
    RunHandler(this, [this] { FormDestroy(); });
  }
  QWidget::closeEvent(event);
}
