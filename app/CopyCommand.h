#pragma once

// "hourvane --copy-database FROM TO": runs without a display and returns the exit code.
// FROM and TO are a data folder or database file, or "postgresql:key=value ..." (libpq keys).
bool IsCopyDatabaseCommand(int argc, char** argv);
int RunCopyDatabase(int argc, char** argv);
