#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class ClockView;
class TClockLogic;
class TClockCommands;
class TTotals;

// The clock's commands from a terminal: punch in, punch out, status and hours add. They run
// through the same clock the window uses: a running window's own, or one without a window.

enum class VerbKind { PunchIn, PunchOut, Status, HoursAdd };

struct VerbRequest {
    VerbKind kind = VerbKind::Status;
    // Accounts by ID or by name; empty = not given.
    QString project, client, task, item, amount;
    std::optional<QString> comment;
    std::optional<QTime> at;
    QDate date;
    QString hours;
    bool json = false;
    bool yes = false;  // the long-charge question is answered yes
};

// True when the word starts a clock command ("punch", "status", "hours").
bool IsVerbWord(const QString& word);
// Reads a command's words (the program name left off). A usage mistake is named in *error.
std::optional<VerbRequest> ParseVerb(const QStringList& words, QString* error);

// The exit codes of every command-line mode.
enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct VerbOutcome {
    int exitCode = ExitOk;
    QString out;           // the answer for standard output
    QStringList messages;  // what the rules said, one line each, for standard error
};

// The clock a command works on.
struct ClockHost {
    ClockView& view;
    TClockLogic& logic;
    TClockCommands& commands;
    TTotals& totals;
};

// Runs a parsed command on the clock; what the rules say or ask is collected, never shown.
// Needs a connected database and Config. The selection stays in the clock; a window saves
// it as always, a clock without one through Config.
VerbOutcome RunVerb(const VerbRequest& request, ClockHost& host);

// The command as it travels to a running window, and the answer back: one line of JSON each.
QByteArray EncodeVerbCall(const QStringList& words, const QString& login);
bool DecodeVerbCall(const QByteArray& line, QStringList* words, QString* login);
QByteArray EncodeOutcome(const VerbOutcome& outcome);
std::optional<VerbOutcome> DecodeOutcome(const QByteArray& line);

// A window's answer to a command handed over: checks the login against the window's own,
// parses and runs the command.
VerbOutcome AnswerHandedVerb(const QByteArray& call, ClockHost& host);
