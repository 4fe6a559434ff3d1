#pragma once

// The whole program run: single instance, settings, database, main window, message loop.
int RunHourvane(int argc, char** argv);
