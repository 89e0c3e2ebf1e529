#include "app/fader.h"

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
}

int Fader::Position() const { return value(); }

void Fader::SetPosition(int position) { setValue(position); }
