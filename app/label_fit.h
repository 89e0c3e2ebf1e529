#pragma once
// Labels of a fixed size whose font may be another than designed: where the designed font is
// missing, a fallback may draw the caption wider than its place and cut off its end.

class QLabel;

// Where label's text is wider than the label in its font, makes the label's font just small
// enough for the whole text to fit (down to a legible least size). A text that fits keeps the
// font as it is.
void FitLabelText(QLabel& label);
