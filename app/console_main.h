#pragma once
// The program's start-up as the entry point runs it, shared with the tests.

#include "app/tform1.h"

// Application-wide settings: the name "DMX512Lumoset" (the title the taskbar and the generic
// error box show) and the window icon; a warning on standard error when no font has Chinese
// characters. Needs the QApplication.
void SetUpApplication();

// Creates the main window Form1, runs FormCreate before it is first shown, adds the 远程控制
// window (Ctrl+R; remote_for_this_run: the remote runs whatever Config.ini says), shows Form1 and
// runs the event loop until it is closed (closing runs FormDestroy). Returns the loop's exit code.
int RunMainWindow(FormEnvironment environment, bool remote_for_this_run = false);

// Whether the command line asks for the remote for this run: --remote.
bool RemoteRequested(const QStringList& arguments);

// The whole program: QApplication, SetUpApplication, RunMainWindow on the machine's environment.
int RunConsole(int& argc, char** argv);
