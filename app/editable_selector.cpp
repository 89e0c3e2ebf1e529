#include "app/editable_selector.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

namespace {

// Every list item the same height: 13 pixels.
class FixedHeightItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(EditableSelector::kListItemHeight);
    return size;
  }
};

// Text that a key press types, or an empty string for keys that type nothing (arrows, Enter,
// shortcuts with Ctrl or Alt, control characters).
QString TypedText(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const QString text = event->text();
  if (text.isEmpty()) return {};
  for (const QChar character : text) {
    if (!character.isPrint() && !character.isSurrogate()) return {};
  }
  return text;
}

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = previous_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

EditableSelector::EditableSelector(QWidget* parent) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
  auto* list = new QListView(this);
  list->setUniformItemSizes(true);
  setView(list);
  setItemDelegate(new FixedHeightItemDelegate(list));
  // After the drop-down's own filter was installed (by setView), so this one sees keys first.
  list->installEventFilter(this);
  connect(this, &QComboBox::currentTextChanged, this, &EditableSelector::UpdateToolTip);
  connect(this, &QComboBox::editTextChanged, this, &EditableSelector::UpdateToolTip);
  // A pick from the drop-down, an arrow key, the mouse wheel or (in a fixed list) a typed
  // letter: Qt reports each of these, and only these, as activated().
  connect(this, &QComboBox::activated, this, [this] {
    typing_freely_ = false;
    // The picked item's text is highlighted, so that typing replaces it.
    HighlightTextIfFocused();
    emit Changed();
  });
  SetFixedList(false);
}

int EditableSelector::ItemIndex() const {
  const int index = currentIndex();
  // Text changed behind our back (setEditText) no longer names the item.
  if (index >= 0 && isEditable() && lineEdit()->text() != itemText(index)) return -1;
  return index;
}

void EditableSelector::SetItemIndex(int index) {
  // Neither setCurrentIndex nor the line edit's setText emit activated() or textEdited(),
  // so nothing here reaches Changed().
  if (index < 0 || index >= count()) index = -1;
  setCurrentIndex(index);
  if (isEditable()) {
    if (index < 0) lineEdit()->clear();
    // As the native control does: the new text is highlighted, so that typing replaces it.
    HighlightTextIfFocused();
    ShowTextFromItsStart();
  }
}

QString EditableSelector::Text() const { return currentText(); }

void EditableSelector::SetTypedText(const QString& text) {
  if (!isEditable()) return;
  SetItemIndex(-1);
  lineEdit()->setText(text);
  HighlightTextIfFocused();
  ShowTextFromItsStart();
}

void EditableSelector::SetFixedList(bool fixed) {
  if (fixed) typing_freely_ = false;
  if (fixed == IsFixedList()) return;
  // Qt keeps the current index across the switch. Going to a fixed list drops free text; the
  // old line edit is deleted later, so this is safe from inside a Changed() handler.
  setEditable(!fixed);
  if (!fixed) {
    ConfigureLineEdit();
    // As the native control does when it becomes editable: the whole text is highlighted (now,
    // or when the focus comes), so what the user types next replaces it.
    HighlightTextIfFocused();
    ShowTextFromItsStart();
  }
  UpdateToolTip();
}

bool EditableSelector::IsFixedList() const { return !isEditable(); }

void EditableSelector::TypeFreely() { typing_freely_ = isEditable(); }

void EditableSelector::NeverCompleteTyping() { never_completes_ = true; }

void EditableSelector::showPopup() {
  if (item_source_) ReplaceItemsKeepingSelection(item_source_());
  QComboBox::showPopup();
}

void EditableSelector::ReplaceItemsKeepingSelection(const QStringList& items) {
  QStringList current;
  for (int i = 0; i < count(); ++i) current << itemText(i);
  if (items == current) return;
  const int index = ItemIndex();
  const QString text = Text();
  QLineEdit* edit = lineEdit();
  const int cursor = edit ? edit->cursorPosition() : 0;
  const int selection_start = edit ? edit->selectionStart() : -1;
  const int selection_length = edit ? int(edit->selectedText().size()) : 0;
  // None of these reports activated() or textEdited(): no Changed().
  clear();
  addItems(items);
  setCurrentIndex(index >= 0 ? int(items.indexOf(text)) : -1);
  if (edit == nullptr || currentIndex() >= 0) return;
  edit->setText(text);
  if (selection_start >= 0) {
    edit->setSelection(selection_start, selection_length);
  } else {
    edit->setCursorPosition(cursor);
  }
}

bool EditableSelector::TypesWithoutCompletion() const {
  return typing_freely_ || (never_completes_ && isEditable()) ||
         (keeps_typed_text_ && isEditable() && ItemIndex() == -1);
}

void EditableSelector::FinishFreeTyping() {
  typing_freely_ = false;
  if (ItemIndex() != -1) return;
  const int item = findText(lineEdit()->text(), Qt::MatchFixedString);  // letter case ignored
  if (item < 0) return;
  setCurrentIndex(item);
  emit Changed();
}

void EditableSelector::ConfigureLineEdit() {
  QLineEdit* edit = lineEdit();
  // Our completion replaces Qt's: its completer would leave the index unchanged.
  edit->setCompleter(nullptr);
  // Enter and leaving the field must neither add an item nor pick one that matches.
  disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
  disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
  connect(edit, &QLineEdit::textEdited, this, &EditableSelector::OnTextEditedByUser);
}

void EditableSelector::keyPressEvent(QKeyEvent* event) {
  if (!isEditable() && never_completes_) {
    const QString typed = TypedText(event);
    if (!typed.isEmpty()) {
      event->accept();
      TypeOverFixedList(typed);
      return;
    }
  }
  if (isEditable()) {
    if (TypesWithoutCompletion() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      event->accept();
      FinishFreeTyping();
      return;
    }
    if (event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      event->accept();
      Backspace();
      return;
    }
    const QString typed = TypedText(event);
    if (!typed.isEmpty()) {
      event->accept();
      TypeText(typed);
      return;
    }
  }
  QComboBox::keyPressEvent(event);
}

void EditableSelector::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // The native control highlights its whole text whenever it takes the focus, also when the
  // program moves the focus to it.
  if (isEditable()) HighlightWholeText();
}

void EditableSelector::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The selector's own drop-down taking the focus is no leaving.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (TypesWithoutCompletion()) FinishFreeTyping();
  ShowTextFromItsStart();
}

// The drop-down's list would pick the first item a typed key begins (a 2 in the rates picks
// 2400, and the digits after it are lost): under NeverCompleteTyping the key goes into the text.
bool EditableSelector::eventFilter(QObject* watched, QEvent* event) {
  if (never_completes_ && watched == view() && event->type() == QEvent::KeyPress) {
    const QString typed = TypedText(static_cast<QKeyEvent*>(event));
    if (!typed.isEmpty()) {
      event->accept();
      hidePopup();
      if (isEditable()) {
        TypeText(typed);
      } else {
        TypeOverFixedList(typed);
      }
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void EditableSelector::TypeOverFixedList(const QString& typed) {
  SetFixedList(false);
  SetTypedText(QString());
  TypeText(typed);
}

void EditableSelector::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  UpdateToolTip();
}

// From the end back to the start: the cursor, which the line edit keeps in view, at the start.
void EditableSelector::HighlightWholeText() {
  QLineEdit* edit = lineEdit();
  const int length = int(edit->text().size());
  edit->setSelection(length, -length);
}

void EditableSelector::ShowTextFromItsStart() {
  // The line edit scrolls to keep its cursor in view.
  if (isEditable() && !hasFocus()) lineEdit()->setCursorPosition(0);
}

void EditableSelector::UpdateToolTip() {
  // A fixed list shows only its items, which fit.
  const QString text = Text();
  const QLineEdit* edit = lineEdit();
  // QLineEdit keeps a margin of two pixels on either side of its text.
  const bool fits = edit == nullptr ||
                    edit->fontMetrics().horizontalAdvance(text) + 4 <= edit->contentsRect().width();
  setToolTip(fits ? QString() : text);
}

void EditableSelector::initStyleOption(QStyleOptionComboBox* option) const {
  QComboBox::initStyleOption(option);
  // The arrow keys change a selection: it must be plain which selector has them.
  if (hasFocus()) option->state |= QStyle::State_KeyboardFocusChange;
}

void EditableSelector::HighlightTextIfFocused() {
  // Unfocused, the native control shows no highlight; focusInEvent highlights the text then.
  if (isEditable() && hasFocus()) HighlightWholeText();
}

void EditableSelector::inputMethodEvent(QInputMethodEvent* event) {
  if (!isEditable()) {
    QComboBox::inputMethodEvent(event);
    return;
  }
  if (event->commitString().isEmpty() || event->replacementLength() != 0) {
    // Composing is no edit yet: the text counts once it is committed.
    ScopedFlag guard(handling_key_);
    QComboBox::inputMethodEvent(event);
    return;
  }
  event->accept();
  {
    ScopedFlag guard(handling_key_);
    QInputMethodEvent end_composing;  // removes the composing text from the line edit
    QComboBox::inputMethodEvent(&end_composing);
  }
  TypeText(event->commitString());
}

void EditableSelector::TypeText(const QString& typed) {
  QLineEdit* edit = lineEdit();
  {
    ScopedFlag guard(handling_key_);
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const QString prefix = edit->text().left(start) + typed;
    const int match = TypesWithoutCompletion() ? -1 : FirstItemBeginning(prefix);
    if (match >= 0) {
      const QString item = itemText(match);
      setCurrentIndex(match);
      edit->setText(item);
      // Highlight the completed part; the cursor ends at the end of the text.
      edit->setSelection(int(prefix.size()), int(item.size() - prefix.size()));
    } else {
      edit->insert(typed);
      SelectNoItemKeepingText();
    }
  }
  // Last: the handler may switch this selector to a fixed list, which retires the line edit.
  emit Changed();
}

void EditableSelector::Backspace() {
  {
    ScopedFlag guard(handling_key_);
    // Removes the highlighted part, or else the character before the cursor.
    lineEdit()->backspace();
    SelectNoItemKeepingText();
  }
  emit Changed();
}

void EditableSelector::OnTextEditedByUser() {
  if (handling_key_) return;
  {
    ScopedFlag guard(handling_key_);
    SelectNoItemKeepingText();
  }
  emit Changed();
}

void EditableSelector::SelectNoItemKeepingText() {
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int cursor = edit->cursorPosition();
  setCurrentIndex(-1);  // empties the line edit
  edit->setText(text);
  edit->setCursorPosition(cursor);
}

int EditableSelector::FirstItemBeginning(const QString& prefix) const {
  for (int i = 0; i < count(); ++i) {
    if (itemText(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
  }
  return -1;
}
