#include "app/page_button.h"

#include <QStyleOptionButton>

PageButton::PageButton(int page_index, QWidget* parent)
    : QRadioButton(parent), page_index_(page_index) {
  // Siblings in the page strip exclude one another (QRadioButton's own auto-exclusivity).
  setAutoExclusive(true);
  // toggled() fires for the button that becomes checked and for the one that is unchecked;
  // only the first is a click. Checking the checked button toggles nothing.
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    if (checked) emit Click();
  });
}

void PageButton::initStyleOption(QStyleOptionButton* option) const {
  QRadioButton::initStyleOption(option);
  if (hasFocus()) option->state |= QStyle::State_KeyboardFocusChange;
}
