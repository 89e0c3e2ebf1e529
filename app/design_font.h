#pragma once
// The fonts of the window design: "MS Sans Serif" at an 11-pixel em for every window and box
// of ours, 16 pixels bold for the fader labels.

#include <QFont>

// Height -11 in the design: an 11-pixel em.
inline constexpr int kDesignFontPixels = 11;

// The design's face at pixel_size, with the substitutes that stand in for it where it is
// missing.
QFont DesignFont(int pixel_size = kDesignFontPixels, bool bold = false);

// Makes DesignFont() the application's font, for the windows and boxes beside the main window
// (the platform's default face may differ: Wine's dialog font draws Latin text in SimSun).
// Needs the QApplication.
void UseDesignFontEverywhere();
