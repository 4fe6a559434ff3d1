#pragma once
#include <QStringList>
#include <functional>

// `hourvane report TEMPLATE ...` without a display. The program hands over how a terminal command
// opens its session and logs in: runInSession(loginWords, work) connects, logs in with the login
// options in loginWords and runs work, returning its exit code (or the session's own failure).
using ReportSessionRunner = std::function<int(const QStringList& loginWords, const std::function<int()>& work)>;

// The module's entry (HourvaneReportCommand): parses the words after "report", runs the template
// with the report window's filters and writes PDF, HTML or CSV. Exit codes as every command:
// 0 done, 1 failed, 2 usage mistake.
extern "C" int HourvaneReportCommand(int argc, char** argv, const ReportSessionRunner* runInSession);
