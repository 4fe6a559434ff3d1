#pragma once
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <sqlite3.h>

// The text of every statement SQLite runs on a connection while this lives, as it was written:
// a value bound to a "?" does not show in it. Records nothing on the server.
class StatementTexts {
public:
    explicit StatementTexts(const QSqlDatabase& db)
    {
        if (db.driverName() != QLatin1String("QSQLITE"))
            return;
        m_handle = *static_cast<sqlite3**>(db.driver()->handle().data());
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &Record, &texts);
    }
    ~StatementTexts()
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    StatementTexts(const StatementTexts&) = delete;
    StatementTexts& operator=(const StatementTexts&) = delete;

    // The statements that hold the text (empty on the server).
    QStringList Holding(const QString& text) const { return texts.filter(text); }

    QStringList texts;

private:
    static int Record(unsigned, void* context, void* statement, void*)
    {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
        return 0;
    }
    sqlite3* m_handle = nullptr;
};
