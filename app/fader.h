#pragma once
// A channel fader: a vertical scroll bar 0..255 with 0 at the top, line and page step 1.
// Changed() follows every position change, from the user or from code; a value set from code
// is clamped to 0..255 and changes nothing (and emits nothing) when it clamps to the current one.

#include <QScrollBar>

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
  void SetTag(int tag) { tag_ = tag; }

 signals:
  void Changed();

 private:
  int tag_ = 0;
};
