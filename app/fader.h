#pragma once
// A channel fader: a vertical scroll bar 0..255 with 0 at the top, line and page step 1.
// Changed() follows every position change, from the user or from code; a value set from code
// is clamped to 0..255 and changes nothing (and emits nothing) when it clamps to the current one.
//
// A press on an arrow or the track steps once and, held, repeats; the press ends with the mouse
// release or as soon as the fader can no longer have heard it: a modal box comes up (the one a
// handler shows for a failed store, say), its window is blocked or loses the focus, or the fader
// is hidden or disabled. Whatever a handler does during a step, one press never steps on alone.
// With the keyboard focus the fader highlights its thumb, so that it is plain which fader the
// arrow keys move. Hovered or dragged, it shows its channel and level as a tip (TipText), which
// follows the fader while it moves.

#include <QScrollBar>

class QFocusEvent;
class QMouseEvent;
class QPaintEvent;
class QTimerEvent;

class Fader : public QScrollBar {
  Q_OBJECT
 public:
  static constexpr int kMinimum = 0;
  static constexpr int kMaximum = 255;

  explicit Fader(QWidget* parent = nullptr);

  int Position() const;
  void SetPosition(int position);

  // The channel this fader stands for.
  int Tag() const { return tag_; }
  void SetTag(int tag);

  // The tip: the channel (the tag) and the level the position sends, in decimal and as the
  // log's hex byte.
  QString TipText() const;

 signals:
  void Changed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Ends the press as its release would: no repeat, the thumb let go, the arrow drawn raised.
  void EndPress();
  // Something the operator did not do to this fader holds the mouse or the keyboard now.
  bool PressTakenAway() const;
  // The tip shows what the fader stands for now: at the mouse while the thumb is dragged, and
  // wherever it is while it is up for this fader.
  void RefreshTip();

  int tag_ = 0;
  bool pressed_ = false;
  // The window watched during a press, for being blocked by a modal box.
  QWidget* watched_window_ = nullptr;
};
