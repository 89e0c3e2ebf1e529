#pragma once
// Every caption of the window is Chinese: without a font that has the characters, each one is
// a row of boxes.

#include <QString>
#include <QStringList>

class QPlainTextEdit;

// The installed font families that have Chinese characters. Needs the QApplication.
QStringList InstalledChineseFontFamilies();

// What to tell the operator when chinese_families is empty, in English, since Chinese text is
// what cannot be shown; naming packages that provide such a font. Empty otherwise.
QString MissingChineseFontWarning(const QStringList& chinese_families);

// Writes the warning to standard error when no installed font has Chinese characters.
void WarnIfNoChineseFont();

// Appends the warning to the window's log (which a desktop launcher shows, unlike standard
// error) when chinese_families is empty.
void LogIfNoChineseFont(QPlainTextEdit& log, const QStringList& chinese_families);
