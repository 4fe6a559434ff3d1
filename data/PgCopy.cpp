/*
 * Streams rows into and out of a PostgreSQL table with COPY in text form, over the libpq
 * connection that the Qt driver already holds. Api resolves the libpq functions once, and
 * Connection takes the PGconn out of the driver's handle. Loader enters COPY FROM STDIN in its
 * constructor, builds tab-separated escaped rows in a buffer sent in 256 KiB chunks, and ends the
 * copy in Finish or cancels it in the destructor. Read runs COPY TO STDOUT and splits each line
 * into unescaped fields. Both drain the trailing results through EndResults, which turns the first
 * failed one into a DbError.
 */
#include "data/PgCopy.h"

#include <QSqlDriver>
#include <QVariant>
#include <postgresql/libpq-fe.h>

#include "base/LazyLibrary.h"
#include "data/Sql.h"

namespace {
// The server's driver has already loaded libpq; this finds the same library.
#define PQ_FUNCTIONS(X)                           \
    X(exec, PQexec, lib)                          \
    X(resultStatus, PQresultStatus, lib)          \
    X(resultErrorMessage, PQresultErrorMessage, lib) \
    X(errorMessage, PQerrorMessage, lib)          \
    X(clear, PQclear, lib)                        \
    X(getResult, PQgetResult, lib)                \
    X(putCopyData, PQputCopyData, lib)            \
    X(putCopyEnd, PQputCopyEnd, lib)              \
    X(getCopyData, PQgetCopyData, lib)            \
    X(cmdTuples, PQcmdTuples, lib)                \
    X(freemem, PQfreemem, lib)

struct Pq {
    PQ_FUNCTIONS(LAZY_MEMBER)
};

// The library and the function table are function-local statics, so they are built on the first
// call and then shared by every later call; PQ_FUNCTIONS expands once into Pq's members and once
// into the steps that fill table.
const Pq& Api()
{
    static LazyLibrary lib("libpq.so.5");
    static const Pq api = [] {
        Pq table;
        PQ_FUNCTIONS(LAZY_RESOLVE)
        return table;
    }();
    return api;
}

// Any of these throws DbError before the pointer is read out of the variant's storage: no driver,
// an invalid handle, or a handle of another type.
PGconn* Connection(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is named after the typedef or after the struct behind it.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw DbError(QStringLiteral("The connection is not a PostgreSQL session."));
    return *static_cast<PGconn* const*>(h.constData());
}

// The message comes from the failed result when there is one, otherwise from the connection. It is
// copied into a QString before clear, so it outlives the result.
[[noreturn]] void Fail(PGconn* c, PGresult* r = nullptr)
{
    const QString message = QString::fromUtf8(r ? Api().resultErrorMessage(r) : Api().errorMessage(c)).trimmed();
    if (r)
        Api().clear(r);
    throw DbError(message);
}

// Reads the results a COPY leaves; throws on the first failed one. Returns the rows counted.
qint64 EndResults(PGconn* c)
{
    qint64 rows = 0;
    QString error;
    // libpq needs every result read and cleared until getResult returns null before the connection
    // takes another command. The loop therefore runs past a failure and keeps only the first
    // error; rows holds the count of the last successful result.
    while (PGresult* r = Api().getResult(c)) {
        if (Api().resultStatus(r) == PGRES_COMMAND_OK)
            rows = QByteArray(Api().cmdTuples(r)).toLongLong();
        else if (error.isEmpty())
            error = QString::fromUtf8(Api().resultErrorMessage(r)).trimmed();
        Api().clear(r);
    }
    if (!error.isEmpty())
        throw DbError(error);
    return rows;
}

// Text form: backslash, tab, newline and carriage return written as escapes.
void Escape(QByteArray& out, const QString& text)
{
    // Escaping works on the UTF-8 bytes. The four escaped characters are ASCII, and no multibyte
    // sequence contains those byte values, so all other bytes are copied unchanged.
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

std::optional<QString> Unescape(const char* p, const char* end)
{
    // Only a field of exactly the two characters backslash-N is NULL. An escaped backslash
    // followed by N reaches here as three characters and stays text.
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N')
        return std::nullopt;
    QByteArray out;
    out.reserve(end - p);
    for (; p < end; ++p) {
        // A backslash that is the last character has nothing to escape, so it is kept as it is.
        if (*p != '\\' || p + 1 >= end) {
            out += *p;
            continue;
        }
        const char e = *++p;
        switch (e) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default:
            // An octal escape takes up to three digits. For \101, v goes 1, then 8, then 65,
            // giving the byte A; a fourth digit stays plain text.
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int i = 0; i < 2 && p + 1 < end && p[1] >= '0' && p[1] <= '7'; ++i)
                    v = v * 8 + (*++p - '0');
                out += char(v);
            } else {
                // Any other escaped character stands for itself, so two backslashes give one.
                out += e;
            }
        }
    }
    return QString::fromUtf8(out);
}

// 2^18 = 262144 bytes. EndRow sends the buffer once it reaches this size, so every send but the
// last carries at least this much.
constexpr qsizetype kChunk = 1 << 18;
}  // namespace

namespace PgCopy {

Loader::Loader(const QSqlDatabase& db, const QString& table, const QStringList& columns)
{
    PGconn* c = Connection(db);
    m_conn = c;
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QLatin1Char(','))).toUtf8();
    PGresult* r = Api().exec(c, sql.constData());
    // Only PGRES_COPY_IN leaves the connection in copy mode. On anything else Fail throws from the
    // constructor, so no object exists and no destructor runs.
    if (!r || Api().resultStatus(r) != PGRES_COPY_IN)
        Fail(c, r);
    Api().clear(r);
    m_open = true;
    m_buffer.reserve(kChunk + 4096);
}

Loader::~Loader()
{
    if (!m_open)
        return;
    PGconn* c = static_cast<PGconn*>(m_conn);
    // Ending with an error message makes the server abort the COPY and keep none of the rows. The
    // error result that follows is expected and is swallowed, so the destructor does not throw.
    Api().putCopyEnd(c, "cancelled");
    try {
        EndResults(c);
    } catch (const DbError&) {  // the cancel's own error
    }
}

void Loader::Field(const QString& text)
{
    // m_rowStarted puts a tab before every field of a row except the first.
    if (m_rowStarted)
        m_buffer += '\t';
    m_rowStarted = true;
    Escape(m_buffer, text);
}

void Loader::Null()
{
    if (m_rowStarted)
        m_buffer += '\t';
    m_rowStarted = true;
    m_buffer += "\\N";
}

void Loader::EndRow()
{
    m_buffer += '\n';
    m_rowStarted = false;
    if (m_buffer.size() >= kChunk)
        Flush();
}

void Loader::Flush()
{
    if (m_buffer.isEmpty())
        return;
    PGconn* c = static_cast<PGconn*>(m_conn);
    // putCopyData returns 1 when the data is queued. The buffer is cleared only after that; any
    // other return value throws with the connection's message.
    if (Api().putCopyData(c, m_buffer.constData(), int(m_buffer.size())) != 1)
        Fail(c);
    m_buffer.clear();
}

qint64 Loader::Finish()
{
    Flush();
    PGconn* c = static_cast<PGconn*>(m_conn);
    // m_open is cleared before the end is sent. If sending fails, the destructor then does not
    // send a second end.
    m_open = false;
    if (Api().putCopyEnd(c, nullptr) != 1)
        Fail(c);
    return EndResults(c);
}

void Read(const QSqlDatabase& db, const QString& select, const std::function<void(const Fields& fields)>& row)
{
    PGconn* c = Connection(db);
    const QByteArray sql = QStringLiteral("COPY (%1) TO STDOUT").arg(select).toUtf8();
    PGresult* r = Api().exec(c, sql.constData());
    if (!r || Api().resultStatus(r) != PGRES_COPY_OUT)
        Fail(c, r);
    Api().clear(r);
    Fields fields;
    char* line = nullptr;
    int n = 0;
    std::exception_ptr failed;
    // With async set to 0, getCopyData blocks until a line arrives and returns its length. It
    // returns -1 when the copy is done and -2 on error. libpq allocates each line, and freemem
    // releases it even after a callback has failed.
    while ((n = Api().getCopyData(c, &line, 0)) > 0) {
        if (!failed) {
            fields.clear();
            const char* end = line + n;
            if (end > line && end[-1] == '\n')
                --end;
            const char* start = line;
            // A field is pushed at each tab and at the end of the line. For example, a, tab, tab,
            // b gives the fields "a", "" and "b", and an empty line gives one empty field.
            for (const char* p = line;; ++p) {
                if (p == end || *p == '\t') {
                    fields.push_back(Unescape(start, p));
                    start = p + 1;
                    if (p == end)
                        break;
                }
            }
            try {
                row(fields);
            } catch (...) {
                failed = std::current_exception();  // the stream is read to its end all the same
            }
        }
        Api().freemem(line);
    }
    if (n == -2)
        Fail(c);
    // The results are drained before the callback's exception is rethrown, so the connection is
    // idle again. A server error thrown here replaces the callback's exception.
    EndResults(c);
    if (failed)
        std::rethrow_exception(failed);
}

}  // namespace PgCopy
