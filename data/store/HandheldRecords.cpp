/*
 * Inserts handheld time records into TimeHist in one transaction and announces the table without
 * IDs. It also classifies a DbError as a key or constraint refusal. It does this by its message
 * text or by its native code.
 */
#include "data/store/HandheldRecords.h"

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Sql.h"
#include "data/StampText.h"

namespace HandheldRecords {

void Insert(const std::vector<HandheldRecord>& records)
{
    const QSqlDatabase db = DM->Db();
    // Every record goes in under one commit. A throw on any record leaves Commit unreached, so
    // none of them are kept.
    TransactionGuard tx(db);
    for (const HandheldRecord& r : records)
        ExecSql(db,
                QStringLiteral("INSERT INTO TimeHist (LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime, Comments) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {r.loginID, r.clientID, r.projectID, r.taskID, SQLDateTimeLiteral(r.start), SQLDateTimeLiteral(r.end),
                 r.comments});
    tx.Commit();
    // An empty vector still commits an empty transaction and announces the table.
    NotifyDataChanged(QStringLiteral("TimeHist"));
}

bool IsKeyViolation(const DbError& e)
{
    const QString code = e.nativeCode();
    // SQLite's constraint codes (plain and extended); the server's integrity class 23.
    return e.message().contains(QLatin1String("violation"), Qt::CaseInsensitive) || code == QLatin1String("19") ||
           code == QLatin1String("1555") || code == QLatin1String("2067") || code == QLatin1String("275") ||
           code == QLatin1String("1299") || code == QLatin1String("787") || code.startsWith(QLatin1String("23"));
}

}  // namespace HandheldRecords
