#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The data manager's whole-folder and whole-table work from a terminal: `backup`, `restore`,
// `import` and `export`. Exit codes as every command: 0 done, 1 failed, 2 usage mistake.

// True when the word starts one of them.
bool IsDataVerbWord(const QString& word);

// Opens the data folder, logs in and runs work; gives work's exit code, or the session's own
// when it could not be opened.
using TerminalSession = std::function<int(const std::function<int()>& work)>;

// words: the command's words, the login options taken out. Usage mistakes are found before the
// session opens.
int RunDataVerb(const QStringList& words, const TerminalSession& session);
