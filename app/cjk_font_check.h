#pragma once
// Every caption of the window is Chinese: without a font that has the characters, each one is
// a row of boxes.

// Writes a warning to standard error, naming packages that provide such a font, when no
// installed font has Chinese characters. Needs the QApplication.
void WarnIfNoChineseFont();
