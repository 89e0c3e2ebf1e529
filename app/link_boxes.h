#pragma once
// The two message boxes of the open/close button. Both are modal and return when dismissed.

#include <QString>

class QWidget;

// The box's text as shown: each carriage return (the texts' line break) as a line feed, which
// every style breaks the line at.
QString BoxTextForDisplay(const char* text);

// "波特率设定有误\r 请重新输入", title "警告", OK, warning icon; owned by the application
// (no parent window).
void ShowBaudWarning();

// "打开串口出错，请确定串口\r是否存在或者被占用！", title "Velmora", OK, no icon; owned by
// owner.
void ShowPortError(QWidget* owner);
