#pragma once
// One of the 32 mutually exclusive page buttons. Click() runs when the button becomes checked,
// by the user or from code; checking the checked button does nothing. A disabled button may
// stay checked. With the keyboard focus it shows the focus however it got it (the arrow keys
// move the check to the next page), where styles show it only after a key moved it.

#include <QRadioButton>

class QStyleOptionButton;

class PageButton : public QRadioButton {
  Q_OBJECT
 public:
  PageButton(int page_index, QWidget* parent = nullptr);

  // The button's place in the strip's tab order: the page it selects, 0..31.
  int PageIndex() const { return page_index_; }

 signals:
  void Click();

 protected:
  void initStyleOption(QStyleOptionButton* option) const override;

 private:
  int page_index_;
};
