#pragma once
// One of the 32 mutually exclusive page buttons. Click() runs when the button becomes checked,
// by the user or from code; checking the checked button does nothing. A disabled button may
// stay checked.

#include <QRadioButton>

class PageButton : public QRadioButton {
  Q_OBJECT
 public:
  PageButton(int pageIndex, QWidget* parent = nullptr);

  // The button's place in the strip's tab order: the page it selects, 0..31.
  int PageIndex() const { return pageIndex_; }

 signals:
  void Click();

 private:
  int pageIndex_;
};
