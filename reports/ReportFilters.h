#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// Which filters a template's statement can use.
struct FilterEnable {
    bool user = false, client = false, project = false, task = false, dates = false;
};
// userAllowed: security is off or the login is an administrator.
FilterEnable EnableFilters(const QString& statement, bool userAllowed);

// The filters as the report window holds them.
struct ReportFilters {
    FilterEnable enabled;
    QString user, client, project, task;  // empty: none chosen
    QDate from, to;
};

// The conditions for a statement (columns qualified by the statement's join alias) and the
// same without qualifiers for Config->strWhere, with the values of their placeholders
// (":Login", ":Project", ":Task", ":Client", ":Date1", ":Date2"), bound and never spliced.
struct FilterConditions {
    QString statement;
    QString strWhere;
    QVariantMap values;
};
FilterConditions BuildFilterConditions(const QString& statement, const ReportFilters& filters);

// The login a report runs for: with security on, the chosen user for an administrator and the
// current login for anyone else; empty with security off.
QString ReportLogin(const QString& chosenUser);

// The catalogue: folders and templates under the reports folder, sorted by text.
struct ReportNode {
    QString text;  // the folder name or the file name without its extension
    QString path;  // full path of the folder or file
    bool folder = false;
    std::vector<ReportNode> children;
};
// A file name the tree lists: it holds the template extension after its first character and
// does not begin with a lower-case "r" (those are sub-reports) or a ".".
bool ReportFileListed(const QString& fileName);
ReportNode ListReports(const QString& reportsPath);

// The report files of an old version that cannot run any more, present in the folder.
QStringList OldReportFiles(const QString& reportsPath);
