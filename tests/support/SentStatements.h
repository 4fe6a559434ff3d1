#pragma once
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <cstdio>
#include <sqlite3.h>

// libpq's trace calls; the tests need no more of its header than these.
extern "C" {
typedef struct pg_conn PGconn;
void PQtrace(PGconn* conn, FILE* debug_port);
void PQuntrace(PGconn* conn);
void PQsetTraceFlags(PGconn* conn, int flags);
}
constexpr int kTraceWithoutTimestamps = 1 << 0;  // PQTRACE_SUPPRESS_TIMESTAMPS

// What a connection runs while this lives, with the values in it. On the server: every message
// that makes the server answer (a query, or the Sync of the extended protocol), read from
// libpq's own trace, so each is one round trip. On SQLite: every statement run, without the
// statements of triggers.
class SentStatements {
public:
    explicit SentStatements(const QSqlDatabase& db)
    {
        if (db.driverName() == QLatin1String("QPSQL")) {
            m_conn = *static_cast<PGconn**>(db.driver()->handle().data());
            m_trace = std::tmpfile();
            PQtrace(m_conn, m_trace);
            PQsetTraceFlags(m_conn, kTraceWithoutTimestamps);
        } else {
            m_sqlite = *static_cast<sqlite3**>(db.driver()->handle().data());
            sqlite3_trace_v2(m_sqlite, SQLITE_TRACE_STMT, &Record, &m_texts);
        }
    }
    ~SentStatements()
    {
        Stop();
        if (m_trace)
            std::fclose(m_trace);
    }
    SentStatements(const SentStatements&) = delete;
    SentStatements& operator=(const SentStatements&) = delete;

    // Ends the recording; the texts, in the order they ran.
    const QStringList& Texts()
    {
        Stop();
        return m_texts;
    }

private:
    void Stop()
    {
        if (m_sqlite) {
            sqlite3_trace_v2(m_sqlite, 0, nullptr, nullptr);
            m_sqlite = nullptr;
        }
        if (!m_conn)
            return;
        PQuntrace(m_conn);
        m_conn = nullptr;
        std::fflush(m_trace);
        std::rewind(m_trace);
        QFile f;
        if (!f.open(m_trace, QIODevice::ReadOnly))
            return;
        // "F <length> Query "<text>"" and "F <length> Sync": what the program sent.
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QList<QByteArray> fields = raw.split('\t');
            if (fields.size() < 3 || fields[0] != "F")
                continue;
            if (fields[2] == "Sync") {
                m_texts << QStringLiteral("(sync)");
            } else if (fields[2] == "Query") {
                QByteArray text = raw.mid(raw.indexOf('"') + 1);
                text.chop(text.endsWith('"') ? 1 : 0);
                m_texts << QString::fromUtf8(text);
            }
        }
    }
    static int Record(unsigned, void* context, void* statement, void* sql)
    {
        // Statements of a trigger come as comments naming it.
        if (QByteArray(static_cast<const char*>(sql)).startsWith("--"))
            return 0;
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        static_cast<QStringList*>(context)->append(QString::fromUtf8(expanded));
        sqlite3_free(expanded);
        return 0;
    }

    PGconn* m_conn = nullptr;
    std::FILE* m_trace = nullptr;
    sqlite3* m_sqlite = nullptr;
    QStringList m_texts;
};
