#include "data/CommentIndex.h"

#include <QSqlQuery>

#include "data/Engine.h"
#include "data/Sql.h"

namespace {
// SQLite: the trigram table over the time table's comments (external content, so the text is
// stored once) and the triggers that keep it. A comment shorter than a trigram gives no entry,
// so neither its insertion nor its removal is written.
const char* const kSqliteTable = "CommentIndex";
const char* const kSqliteTriggers[] = {"CommentIndex_Insert", "CommentIndex_Delete", "CommentIndex_Update"};
const char* const kSqliteCreate[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS \"CommentIndex\" USING fts5(Comments, content='TimeHist', "
    "content_rowid='ID', tokenize='trigram')",
    "CREATE TRIGGER IF NOT EXISTS \"CommentIndex_Insert\" AFTER INSERT ON \"TimeHist\" "
    "WHEN length(new.Comments) >= 3 BEGIN "
    "INSERT INTO \"CommentIndex\" (rowid, Comments) VALUES (new.ID, new.Comments); END",
    "CREATE TRIGGER IF NOT EXISTS \"CommentIndex_Delete\" AFTER DELETE ON \"TimeHist\" "
    "WHEN length(old.Comments) >= 3 BEGIN "
    "INSERT INTO \"CommentIndex\" (\"CommentIndex\", rowid, Comments) VALUES ('delete', old.ID, old.Comments); END",
    "CREATE TRIGGER IF NOT EXISTS \"CommentIndex_Update\" AFTER UPDATE OF ID, Comments ON \"TimeHist\" BEGIN "
    "INSERT INTO \"CommentIndex\" (\"CommentIndex\", rowid, Comments) "
    "SELECT 'delete', old.ID, old.Comments WHERE length(old.Comments) >= 3; "
    "INSERT INTO \"CommentIndex\" (rowid, Comments) SELECT new.ID, new.Comments WHERE length(new.Comments) >= 3; END",
};
const char* const kSqliteFill =
    "INSERT INTO \"CommentIndex\" (rowid, Comments) SELECT ID, Comments FROM \"TimeHist\" WHERE length(Comments) >= 3";

// The server: a trigram index of the lowered comment, which the plain LIKE condition uses.
const char* const kPgIndex = "TimeHist_CommentText";

// A trigram search needs three characters; a shorter text is found by the scan.
constexpr int kTrigram = 3;
// From this many records found on, the list's order is walked rather than each record looked up.
constexpr int kManyFound = 20000;

bool HasTimeTable(const QSqlDatabase& db) { return Engine::HasTables(db, {QStringLiteral("TimeHist")}); }

int SqlitePieces(const QSqlDatabase& db)
{
    return ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?)"),
                     {QLatin1String(kSqliteTable), QLatin1String(kSqliteTriggers[0]),
                      QLatin1String(kSqliteTriggers[1]), QLatin1String(kSqliteTriggers[2])})
        .toInt();
}

// Runs f under a savepoint: when the engine refuses (no FTS5, no right to make the extension)
// the transaction goes on without the index.
template <typename F>
void Tentatively(const QSqlDatabase& db, F f)
{
    ExecSql(db, QStringLiteral("SAVEPOINT comment_index"));
    try {
        f();
    } catch (const DbError& e) {
        if (e.isConnectionLost() || e.isBusy())
            throw;
        ExecSql(db, QStringLiteral("ROLLBACK TO SAVEPOINT comment_index"));
    }
    ExecSql(db, QStringLiteral("RELEASE SAVEPOINT comment_index"));
}

// A LIKE pattern that finds the text anywhere, its own wildcards taken literally.
QString ContainsPattern(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
}  // namespace

namespace CommentIndex {

bool Present(const QSqlDatabase& db)
{
    if (Engine::IsPostgres(db))
        return Engine::HasIndex(db, QLatin1String(kPgIndex));
    return SqlitePieces(db) == 4;
}

void Create(const QSqlDatabase& db)
{
    if (!HasTimeTable(db))
        return;
    if (Engine::IsPostgres(db)) {
        Tentatively(db, [&] {
            ExecSql(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            ExecSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON timehist USING gin (lower(comments) gin_trgm_ops)")
                            .arg(QLatin1String(kPgIndex)));
        });
        return;
    }
    if (Present(db))
        return;
    Tentatively(db, [&] {
        // A partial one (an older rebuild dropped the triggers) is built afresh.
        Drop(db);
        for (const char* sql : kSqliteCreate)
            ExecSql(db, QLatin1String(sql));
        ExecSql(db, QLatin1String(kSqliteFill));
    });
}

void Ensure(const QSqlDatabase& db)
{
    if (!HasTimeTable(db) || Present(db))
        return;
    TransactionGuard tx(db);
    Create(db);
    tx.Commit();
}

void Drop(const QSqlDatabase& db)
{
    if (Engine::IsPostgres(db)) {
        ExecSql(db, QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(QLatin1String(kPgIndex)));
        return;
    }
    for (const char* trigger : kSqliteTriggers)
        ExecSql(db, QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(QLatin1String(trigger)));
    ExecSql(db, QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(QLatin1String(kSqliteTable)));
}

void Repaired(const QSqlDatabase& db, const QString& table)
{
    // The server's index is rebuilt with its table; the trigram table mirrors TimeHist's rows.
    if (Engine::IsPostgres(db) || (table != QLatin1String("TimeHist") && !table.startsWith(QLatin1String(kSqliteTable))))
        return;
    TransactionGuard tx(db);
    Drop(db);
    Create(db);
    tx.Commit();
}

SqlCondition Contains(const QSqlDatabase& db, const QString& text)
{
    // Both sides lowered by the engine itself, so its own idea of letter case holds on both.
    SqlCondition scan{QStringLiteral("lower(Comments) LIKE lower(?) ESCAPE '!'"), {ContainsPattern(text)}};
    // The server's planner takes its index for this very condition.
    if (Engine::IsPostgres(db) || text.toUcs4().size() < kTrigram || !Present(db))
        return scan;
    // The trigram table folds letter case more widely than lower(), so it names a superset of the
    // records; the scan's condition, tried on those alone, keeps exactly the scan's result.
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    phrase = QLatin1Char('"') + phrase + QLatin1Char('"');
    // Few records are looked up by their keys. Many are met sooner walking the list's own order
    // (its start index) and trying the condition on each: a page fills after a few thousand
    // records, where fetching and sorting every one of, say, 60,000 found costs five times more.
    const bool few = ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM \"CommentIndex\" "
                                                  "WHERE \"CommentIndex\" MATCH ? LIMIT %1)").arg(kManyFound),
                               {phrase}).toLongLong() < kManyFound;
    if (!few)
        return scan;
    return {QStringLiteral("ID IN (SELECT rowid FROM \"CommentIndex\" WHERE \"CommentIndex\" MATCH ?) AND ") + scan.text,
            {phrase, scan.values.first()}};
}

}  // namespace CommentIndex
