#pragma once
// What the main window hands the surfaces' windows (the remote's 远程控制, MIDI's MIDI设置, OSC's
// OSC设置): itself as their parent, its settings file, its console core, its look book, its log
// and its error boundary. The surfaces see no more of the window than this.

#include "midi/window/midi_setup.h"
#include "osc/window/osc_window.h"
#include "remote/window/remote_window.h"

class TForm1;

// form has run FormCreate with a settings file (IniFile).
RemoteWindowHost RemoteWindowHostOf(TForm1& form);
// form has run FormCreate.
MidiSetupHost MidiSetupHostOf(TForm1& form);
// form has run FormCreate with a settings file (IniFile).
OscWindowHost OscWindowHostOf(TForm1& form);
