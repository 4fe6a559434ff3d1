/*
 * Decides which filters a template's SQL can use, turns the chosen filters into bound conditions,
 * and builds the catalogue of templates on disk. EnableFilters looks for table names in the
 * statement's text, and a ReportFilters carries those flags with the chosen values.
 * BuildFilterConditions reads them to produce each condition twice: once with a join prefix for
 * the statement, and once bare for strWhere. ListReports walks the reports folder recursively into
 * a ReportNode tree and uses ReportFileListed to pick the templates.
 */
#include "reports/ReportFilters.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "data/DataFns.h"
#include "data/store/TimeRecords.h"
#include "reports/ReportTemplate.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// True when any of the words occurs as a substring of lower; callers pass a lower-cased statement,
// so case is ignored and a word inside a longer name also counts.
bool MentionsAny(const QString& lower, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.contains(QLatin1String(w)); });
}

}  // namespace

FilterEnable EnableFilters(const QString& statement, bool userAllowed)
{
    const QString s = statement.toLower();
    FilterEnable e;
    // These are plain substring tests, so any text containing "users" enables the User box; the
    // user filter also needs userAllowed.
    e.user = userAllowed && MentionsAny(s, {"timehist", "archive", "estimate", "expenses", "workgrp", "userprojects",
                                            "users", "security"});
    e.client = MentionsAny(s, {"projects", "clients", "timehist", "archive", "estimate", "expenses"});
    e.project = MentionsAny(s, {"projects", "tasks", "timehist", "archive", "estimate", "expenses", "userprojects"});
    e.task = MentionsAny(s, {"tasks", "timehist", "archive", "estimate", "expenses"});
    // Only time history and archive templates get the date range, since the BETWEEN condition
    // below names StartTime.
    e.dates = MentionsAny(s, {"timehist", "archive"});
    return e;
}

FilterConditions BuildFilterConditions(const QString& statement, const ReportFilters& f)
{
    FilterConditions c;
    // Each condition goes into c.statement after the prefix GetJoinPrefix gives for the listed
    // tables, and bare into c.strWhere. The value is bound under the placeholder name, so a chosen
    // login or project never enters the SQL text.
    auto add = [&](const QString& column, const QString& name, const QVariant& value, const char* tables) {
        const QString condition = column + QStringLiteral(" = ") + name;
        c.statement = AddAnd(c.statement, GetJoinPrefix(statement, QLatin1String(tables)) + condition);
        c.strWhere = AddAnd(c.strWhere, condition);
        c.values.insert(name, value);
    };
    static const char* const loginTables =
        "TimeHist,Expenses,Estimate,Archive,ProgramTime,UserClients,UserProjects,UserTasks,Security,Users,WorkGrp";
    // Under security anyone but an administrator sees only the own login; otherwise a login
    // chosen in the User box filters (without security too: the box would else do nothing).
    if (SecurityOn() && !Config->IsAdmin())
        add(QStringLiteral("LoginID"), QStringLiteral(":Login"), Config->LoginID.left(30), loginTables);
    else if (f.enabled.user && !f.user.isEmpty())
        add(QStringLiteral("LoginID"), QStringLiteral(":Login"), f.user, loginTables);
    if (f.enabled.project && !f.project.isEmpty())
        add(QStringLiteral("ProjectID"), QStringLiteral(":Project"), f.project,
            "TimeHist,Expenses,Estimate,Archive,UserProjects,Projects,Tasks");
    if (f.enabled.task && !f.task.isEmpty())
        add(QStringLiteral("TaskID"), QStringLiteral(":Task"), f.task, "TimeHist,Expenses,Estimate,Archive,UserTasks,Tasks");
    if (f.enabled.client && !f.client.isEmpty())
        add(QStringLiteral("ClientID"), QStringLiteral(":Client"), f.client,
            "TimeHist,Expenses,Estimate,Archive,UserClients,Clients,Projects");
    // The date condition goes unprefixed into both strings. The "null" test below is
    // case-sensitive on the original statement, so a statement that writes NULL only in capitals
    // does not count.
    if (f.enabled.dates) {
        const QString dates = QStringLiteral("StartTime BETWEEN :Date1 AND :Date2");
        c.statement = AddAnd(c.statement, dates);
        c.strWhere = AddAnd(c.strWhere, dates);
        // The range covers whole days, from the start of f.from to the end of f.to, so equal dates
        // select that one day.
        c.values.insert(QStringLiteral(":Date1"), SQLDayStart(f.from));
        c.values.insert(QStringLiteral(":Date2"), SQLDayEnd(f.to));
        // A template that deals with NULLs itself wants its running records marked too.
        if (!statement.contains(QLatin1String("null")))
            c.strWhere = AddAnd(c.strWhere, QStringLiteral("EndTime IS NOT NULL"));
    }
    return c;
}

QString ReportLogin(const QString& chosenUser)
{
    // With security off no login is forced, so the result is empty.
    if (!SecurityOn())
        return {};
    return Config->IsAdmin() ? chosenUser : Config->LoginID;
}

bool ReportFileListed(const QString& fileName)
{
    // Only a lower-case leading "r" hides a file; a name starting with a capital R stays listed.
    if (fileName.startsWith(QLatin1Char('.')) || fileName.startsWith(QLatin1Char('r')))
        return false;
    // Searching from index 1 requires at least one character before the extension, so a file named
    // only the extension is left out; the extension may also sit mid-name.
    return fileName.toLower().indexOf(QLatin1String(kReportExtension), 1) >= 1;
}

namespace {

// Fills node.children from the folder at node.path, recursing into subfolders; depth stops the
// recursion after 33 levels.
void AddFolder(ReportNode& node, int depth)
{
    if (depth > 32)  // a link loop
        return;
    const QDir dir(node.path);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Hidden entries are requested so that files hidden by attribute still show, but names
        // starting with "." are dropped whatever their attribute.
        if (fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (fi.isDir()) {
            // Folders are added even when they hold no templates.
            ReportNode child{fi.fileName(), fi.absoluteFilePath(), true, {}};
            AddFolder(child, depth + 1);
            node.children.push_back(std::move(child));
        } else if (ReportFileListed(fi.fileName())) {
            QString name = fi.fileName();
            // lastIndexOf strips only the final copy of the extension, so a name holding it twice
            // keeps the first copy in its shown text.
            const qsizetype ext = name.toLower().lastIndexOf(QLatin1String(kReportExtension));
            node.children.push_back({name.left(ext), fi.absoluteFilePath(), false, {}});
        }
    }
    // Each level is sorted by shown text ignoring case, with folders and templates mixed rather
    // than folders first.
    std::sort(node.children.begin(), node.children.end(),
              [](const ReportNode& a, const ReportNode& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
}

}  // namespace

ReportNode ListReports(const QString& reportsPath)
{
    // The root node's text is the whole cleaned path, not a folder name.
    QString root = QDir::cleanPath(reportsPath);
    ReportNode node{root, root, true, {}};
    AddFolder(node, 0);
    return node;
}

QStringList OldReportFiles(const QString& reportsPath)
{
    static const char* const names[] = {
        "ClientSumm.frf",       "DetAcct.frf",     "DetAcctDateCode.frf", "DetUser.frf",   "Expenses.frf",
        "JobCodeClientSumm.frf", "ProjSumm.frf",   "rDetailProjDate.frf", "rInvoice.frf",  "rPerWeek.frf",
        "rProjCodeSummary.frf", "rProject.frf",    "rProjectSummary.frf", "rProjSummUser.frf", "rTimeSheet.frf"};
    QStringList found;
    // Names are checked in the listed order, and only the full paths of files that exist are
    // returned.
    for (const char* n : names) {
        const QString p = QDir(reportsPath).filePath(QLatin1String(n));
        if (QFileInfo::exists(p))
            found << p;
    }
    return found;
}
