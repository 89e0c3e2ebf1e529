#pragma once
// A drop-down selector that behaves the way the console's handlers expect:
// - Changed() is emitted exactly when the user picks an item or edits the text, never when the
//   index is set from code;
// - typing completes to the first item that the typed text begins (letter case ignored), with the
//   completed part highlighted; text that begins no item leaves no item selected (index -1);
// - Enter never adds an item;
// - it can switch between an editable drop-down and a fixed list;
// - it may take its items afresh each time its list opens (the serial ports present now);
// - without the focus it shows its text from the start, the whole of a text too long for the
//   field as its tooltip;
// - with the keyboard focus it shows the focus however it got it (Tab, a click, from code),
//   where styles show it only after a key moved it.

#include <QComboBox>
#include <QStringList>
#include <functional>
#include <utility>

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QResizeEvent;
class QStyleOptionComboBox;

class EditableSelector : public QComboBox {
  Q_OBJECT
 public:
  // Height of one item in the drop-down list, in pixels.
  static constexpr int kListItemHeight = 13;

  explicit EditableSelector(QWidget* parent = nullptr);

  // Selected item, or -1 when none is.
  int ItemIndex() const;
  // From code: no Changed(). An index outside the list selects nothing and empties the text.
  void SetItemIndex(int index);
  QString Text() const;
  // From code, in an editable selector: no Changed(), no item selected, the text as given.
  void SetTypedText(const QString& text);

  // A fixed list takes no free text; an editable one does.
  void SetFixedList(bool fixed);
  bool IsFixedList() const;

  // Until Enter is pressed or the focus leaves, what the user types stays as typed: no
  // completion. Then text that is exactly an item's selects that item, as a change. Picking an
  // item or becoming a fixed list ends it at once.
  void TypeFreely();
  bool IsTypingFreely() const { return typing_freely_; }

  // From now on, text typed freely stays as typed whenever the user comes back to it (a click,
  // Tab, the focus from code, selecting it again): while no item is selected, typing completes
  // nothing, and Enter or leaving selects only an item the text names exactly, as at the end of
  // free typing.
  void KeepTypedTextAsTyped() { keeps_typed_text_ = true; }

  // From now on nothing the user types completes to an item or picks one by its first
  // characters: typed over a selected item, or into a fixed list (its drop-down open or not),
  // which becomes editable for it, the text goes in as typed, as in free typing. Enter or
  // leaving then selects only an item the text names exactly.
  void NeverCompleteTyping();

  // Each time the list opens, the items are those source gives then. What is selected stays
  // selected, typed text stays as typed, and a selected item that is gone stays as typed text
  // (a fixed list selects nothing then); none of it is a change.
  void SetItemSource(std::function<QStringList()> source) { item_source_ = std::move(source); }
  void showPopup() override;

 signals:
  void Changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Text committed by an input method (Chinese, for one) is typed like a key's text.
  void inputMethodEvent(QInputMethodEvent* event) override;
  void initStyleOption(QStyleOptionComboBox* option) const override;
  void resizeEvent(QResizeEvent* event) override;
  // Keys typed into the open drop-down (NeverCompleteTyping).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Fits Qt's fresh line edit to the rules above (no completer, no insertion on Enter).
  void ConfigureLineEdit();
  // The user typed text (one key's worth) at the cursor, replacing the highlighted part.
  void TypeText(const QString& typed);
  void Backspace();
  // Any other edit of the text by the user (Delete, paste, input method, undo ...).
  void OnTextEditedByUser();
  // Highlights the whole text when the selector has the focus.
  void HighlightTextIfFocused();
  void HighlightWholeText();
  // Without the focus the text is shown from its start (a long typed path by its beginning,
  // not its end), with the whole of it as the tooltip when it does not fit.
  void ShowTextFromItsStart();
  void UpdateToolTip();
  // A fixed list under NeverCompleteTyping: the typed text replaces the item, as typed.
  void TypeOverFixedList(const QString& typed);
  // Selects no item, leaving the edited text and the cursor as they are.
  void SelectNoItemKeepingText();
  int FirstItemBeginning(const QString& prefix) const;
  // Ends free typing: the text selects the item it names, if any.
  void FinishFreeTyping();
  void ReplaceItemsKeepingSelection(const QStringList& items);
  // What the user types now goes in as typed, without completion.
  bool TypesWithoutCompletion() const;

  // True while this class itself changes the line edit's text in answer to a key.
  bool handling_key_ = false;
  bool typing_freely_ = false;
  bool keeps_typed_text_ = false;
  bool never_completes_ = false;
  std::function<QStringList()> item_source_;
};
