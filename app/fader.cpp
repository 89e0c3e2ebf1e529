#include "app/fader.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QTimerEvent>
#include <QToolTip>

#include "app/fader_texts.h"
#include "console/channel_layout.h"

Fader::Fader(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  setRange(kMinimum, kMaximum);
  setSingleStep(1);
  setPageStep(1);
  // Every position reported while the thumb is dragged is a change.
  setTracking(true);
  // Arrow, page, Home and End keys reach the fader once it has the focus.
  setFocusPolicy(Qt::StrongFocus);
  // QAbstractSlider clamps and only signals real changes, from the user and from code alike.
  connect(this, &QAbstractSlider::valueChanged, this, &Fader::Changed);
  connect(this, &QAbstractSlider::valueChanged, this, &Fader::RefreshTip);
}

int Fader::Position() const { return value(); }

void Fader::SetPosition(int position) { setValue(position); }

void Fader::SetTag(int tag) {
  if (tag_ == tag) return;
  tag_ = tag;
  RefreshTip();
}

QString Fader::TipText() const {
  const int level = LevelOfPosition(Position());
  return QString::fromUtf8(kFaderTipChannel) + QString::number(tag_) +
         QString::fromUtf8(kFaderTipLevel) + QString::number(level) +
         QStringLiteral(" (%1)").arg(level, 2, 16, QLatin1Char('0')).toUpper();
}

bool Fader::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), TipText(), this);
    return true;
  }
  return QScrollBar::event(event);
}

// QToolTip keeps one tip for the whole program; this fader's is the one shown over it.
void Fader::RefreshTip() {
  if (isSliderDown()) {
    QToolTip::showText(QCursor::pos(), TipText(), this);
  } else if (QToolTip::isVisible() && underMouse()) {
    QToolTip::showText(QCursor::pos(), TipText(), this);
  }
}

// The first step of a press runs its handler from inside QScrollBar::mousePressEvent, and the
// repeat timer is already running then. A modal box the handler shows runs its own event loop,
// and the release goes to the box or nowhere: left alone, QScrollBar would go on stepping
// behind the box, and after it.
void Fader::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  watched_window_ = window();
  watched_window_->installEventFilter(this);
  QScrollBar::mousePressEvent(event);
  // Ended during the first step: QScrollBar may have taken the thumb after the step.
  if (!pressed_ || PressTakenAway()) EndPress();
}

void Fader::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  if (!(event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) EndPress();
}

void Fader::timerEvent(QTimerEvent* event) {
  // A repeated step may be due; it is due only to a press still held.
  if (pressed_ && PressTakenAway()) {
    EndPress();
    return;
  }
  QScrollBar::timerEvent(event);
}

void Fader::focusOutEvent(QFocusEvent* event) {
  EndPress();
  QScrollBar::focusOutEvent(event);
}

void Fader::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled()) EndPress();
  QScrollBar::changeEvent(event);
}

bool Fader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_window_ &&
      (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate ||
       event->type() == QEvent::Hide)) {
    EndPress();
  }
  return QScrollBar::eventFilter(watched, event);
}

bool Fader::PressTakenAway() const {
  if (!isVisible() || !isEnabled()) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != window()) return true;
  return QApplication::activePopupWidget() != nullptr;
}

void Fader::EndPress() {
  if (watched_window_ != nullptr) {
    watched_window_->removeEventFilter(this);
    watched_window_ = nullptr;
  }
  pressed_ = false;
  // QScrollBar's own release handling: stops the repeat, lets the thumb go and repaints; it
  // does nothing when no part is pressed, as the rest does nothing when nothing is held.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QScrollBar::mouseReleaseEvent(&release);
  setRepeatAction(SliderNoAction);
  setSliderDown(false);
}

// Styles draw a scroll bar with the focus as one without; the arrow keys move a fader only when
// it has the focus, so it must be plain which one has it. The thumb takes the highlight colour,
// as a selected item does, framed as the style frames a focused control.
void Fader::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect thumb =
      style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  QPainter painter(this);
  const QColor highlight = palette().color(QPalette::Highlight);
  painter.fillRect(thumb.adjusted(1, 1, -1, -1), highlight);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = thumb;
  focus.backgroundColor = highlight;
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}
