#pragma once
// The generic error box: how a handler's failure is shown.

#include <QString>

class QWidget;

// The application title, shown by the taskbar and as the error box's title.
inline constexpr char kApplicationTitle[] = "DMX512Lumoset";

// The failure's message, with "." appended when its last character has a higher code than ".".
QString ErrorBoxText(const QString& message);

// Modal box with ErrorBoxText(message), an error icon, OK and the application title; returns
// when the user has dismissed it.
void ShowErrorBox(QWidget* owner, const QString& message);
