/*
 * Bundles the main window's parts for the remote, MIDI and OSC windows; the log callbacks capture
 * the form by reference, so it must outlive their use.
 */
#include "app/surface_hosts.h"

#include "app/activity_log.h"
#include "app/handler_guard.h"
#include "app/tform1.h"

RemoteWindowHost RemoteWindowHostOf(TForm1& form) {
  return {
      form,
      *form.IniFile,
      form.Console(),
      [&form](const QString& line) { AppendLogLine(*form.Memo1, line); },
      [](QWidget* owner, const std::function<void()>& operation) { RunHandler(owner, operation); },
      form.Book()};
}

MidiSetupHost MidiSetupHostOf(TForm1& form) {
  // The settings file goes as a pointer, so null passes through instead of being dereferenced; the
  // operation names no owner, so RunHandler gets the form.
  return {form,
          form.IniFile.get(),
          form.Console(),
          [&form](const QString& line) { AppendLogLine(*form.Memo1, line); },
          [&form](const std::function<void()>& operation) { RunHandler(&form, operation); },
          form.Book()};
}

OscWindowHost OscWindowHostOf(TForm1& form) {
  // Values match by position: here the book precedes the log, unlike in the other two.
  return {
      form,
      *form.IniFile,
      form.Console(),
      form.Book(),
      [&form](const QString& line) { AppendLogLine(*form.Memo1, line); },
      [](QWidget* owner, const std::function<void()>& operation) { RunHandler(owner, operation); }};
}
