/*
 * Reads a UTF-8 text file and runs it on the shared database in one transaction, either whole as
 * one statement or split by SplitSqlScript.
 */
#include "app/SqlScript.h"

#include <QFile>
#include <QSqlQuery>

#include "data/DM.h"
#include "data/Sql.h"

namespace {
// The guard is committed only after every statement succeeds. A failing statement is stored in
// failedStatement before ThrowSqlError leaves, so Commit is skipped.
void RunStatements(const QStringList& statements, QString* failedStatement)
{
    TransactionGuard tx(DM->Db());
    for (const QString& s : statements) {
        QSqlQuery q(DM->Db());
        if (!q.exec(s)) {
            if (failedStatement)
                *failedStatement = s;
            ThrowSqlError(q.lastError());
        }
    }
    tx.Commit();
}

bool ReadFile(const QString& fileName, QString* text)
{
    QFile f(fileName);
    // A missing or unreadable file returns false, and both callers then do nothing.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(f.readAll());
    return true;
}
}  // namespace

void RunSqlFile(const QString& fileName, QString* failedStatement)
{
    QString text;
    if (!ReadFile(fileName, &text))
        return;
    RunStatements({text}, failedStatement);
}

void RunSqlScriptFile(const QString& fileName, QString* failedStatement)
{
    QString text;
    if (!ReadFile(fileName, &text))
        return;
    RunStatements(SplitSqlScript(text), failedStatement);
}
