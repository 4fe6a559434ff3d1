#pragma once
#include <QString>
#include <QStringList>

// The modes that answer in the terminal and need no display: --help, --version, /EXECSQL,
// /EXECSQLSCRIPT and the clock's commands (Verbs.h). Exit codes: ExitCode of Verbs.h.

// True when the words (program name left off) ask for one of them.
bool IsTerminalCommand(const QStringList& words);
// Runs it on a core application object; errors go to standard error, one line each.
int RunTerminalCommand(int argc, char** argv);
// `report TEMPLATE ...`: runs in the reports module, which draws the pages.
bool IsReportCommand(const QStringList& words);
int RunReportCommand(int argc, char** argv);
QString CommandLineHelp();
// A usage mistake found in the words before any mode starts: an unknown "--" option in the
// command's place, an option given to a mode that takes none, a password among the arguments.
// Empty when there is none.
QString CommandLineMistake(const QStringList& words);
// Says a usage mistake on standard error in one line; the exit code of a usage mistake.
int UsageMistake(const QString& text);
QString VersionText();
