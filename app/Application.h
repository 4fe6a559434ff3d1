#pragma once

// The window program's run: single instance, settings, database, main window, message loop.
// The program reaches it through the windows module's HourvaneWindowMain; the terminal
// commands are answered before (app/main.cpp).
int RunHourvane(int argc, char** argv);

#include <exception>

// Shows an error that no handler caught instead of ending the program; a lost database
// session is reopened silently. Returns true when the error was reported to the user.
bool ReportUncaughtException(std::exception_ptr error);
