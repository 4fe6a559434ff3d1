// "hourvane --copy-database FROM TO" run as the real program with no display: a firm's SQLite
// folder goes to the middle database and from there to a new SQLite folder. The middle is the
// PostgreSQL server in the pg. run and another SQLite file otherwise.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "base/AtomicFile.h"
#include "data/CommentIndex.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Sql.h"

namespace {

// Exit code -1 marks a run that timed out or did not end normally. out and err hold the program's
// standard output and standard error.
struct CommandRun {
    int exitCode = -1;
    QString out, err;
};

// The command as a user starts it from a terminal on a machine without a desktop session.
CommandRun CopyCommand(const QString& home, const QString& from, const QString& to)
{
    // Removing the display and session variables makes the program start without a desktop. The
    // fixed time zone and the HOME and XDG folders under the test home keep the run apart from the
    // user's own settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HOURVANE_BINARY), {QStringLiteral("--copy-database"), from, to});
    CommandRun r;
    // Two minutes at most. A hung run is killed, reported as a failure and returned with exit code
    // -1, so the callers' checks on the code stop the test.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the copy command did not end";
        return r;
    }
    // A crash counts as -1 rather than its exit code, so only a normal end with code 0 passes.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The per-table lines the command prints: "Table rows, checksum ...", without the timing line.
QStringList TableFigures(const CommandRun& r)
{
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Keeps only lines carrying " rows, checksum ", which drops the timing line and other
    // messages, so two runs compare line for line.
    lines.removeIf([](const QString& l) { return !l.contains(QLatin1String(" rows, checksum ")); });
    return lines;
}

// Every row of every table, each value as the engine's driver reads it, rows sorted.
QStringList Dump(const Engine::Target& target)
{
    QStringList rows;
    // The fresh connection name keeps this open apart from every other. The inner block destroys
    // the QSqlDatabase before removeDatabase, which Qt needs to drop the connection cleanly.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = Engine::Open(name, target, true);
        EXPECT_TRUE(db.isOpen()) << target.Describe().toStdString();
        QStringList tables = AllTables();
        // TableVersions is not in AllTables, so it is added to compare the schema's version rows
        // too.
        tables << QStringLiteral("TableVersions");
        for (const QString& table : tables) {
            QSqlQuery q = ExecSql(db, QStringLiteral("SELECT * FROM %1").arg(table));
            QStringList part;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : Engine::StoredText(q.value(i)));
                part << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
            }
            // SELECT * has no ORDER BY, so rows are sorted within each table. Tables keep their
            // list order, so two dumps match only when every table holds the same rows.
            part.sort();
            rows << part;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

qint64 Count(const Engine::Target& target, const QString& table)
{
    const QString name = QUuid::createUuid().toString();
    qint64 n = -1;
    {
        QSqlDatabase db = Engine::Open(name, target, true);
        n = ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

// A firm's database with the values that are easy to get wrong on the way: milliseconds, an
// open record, keys with gaps, fractions, dates, booleans, NULLs, long and non-ASCII texts.
void FillFirm(const QString& folder)
{
    const QString name = QStringLiteral("firm");
    {
        QSqlDatabase db = OpenSqlite(name, DatabaseFile(folder));
        ASSERT_TRUE(db.isOpen());
        // All inserts go in one transaction, committed before the connection closes, so the file
        // is complete when the command reads it.
        TransactionGuard tx(db);
        ExecSql(db, QStringLiteral("INSERT INTO Clients (ClientID, Name, City, Rate, Active, DepositHours) VALUES "
                                   "('C1', 'Müller & Søn', 'Zürich', 85.5, 1, 40), ('C2', 'O''Brien', NULL, NULL, 0, NULL)"));
        ExecSql(db, QStringLiteral("INSERT INTO Projects (ProjectID, Description, Rate, ClientID, Active) VALUES "
                                   "('P1', 'Bridge inspection', 0.1, 'C1', 1), ('P2', 'Audit', NULL, 'C2', 0)"));
        ExecSql(db, QStringLiteral("INSERT INTO Tasks (TaskID, Description, ProjectID, Priority, IssueDate, Active) "
                                   "VALUES ('T1', 'Survey', 'P1', 3, '2026-02-28', 1)"));
        ExecSql(db, QStringLiteral("INSERT INTO Expenses (ExpenseID, LoginID, ProjectID, Amount, ExpenseDate) VALUES "
                                   "(4, 'anna', 'P1', ?, '2026-03-01')"),
                {1.0 / 3.0});
        // 3000 characters outside ASCII, 6000 bytes in UTF-8.
        const QString longComment = QString(3000, QChar(u'é'));
        ExecSql(db, QStringLiteral("INSERT INTO TimeHist (ID, LoginID, ClientID, ProjectID, TaskID, StartTime, EndTime, "
                                   "Comments, Printed, Billable, NumItems, BillingType) VALUES "
                                   "(5, 'anna', 'C1', 'P1', 'T1', '2026-03-02 08:00:00.001', '2026-03-02 12:30:59.999', "
                                   "?, 0, 1, NULL, 0), "
                                   "(17, 'anna', 'C1', 'P1', NULL, '2026-03-02 23:59:59.500', '2026-03-03 00:00:00.250', "
                                   "'over' || char(9) || 'midnight\\ \\N' || char(10) || char(13), 1, 0, 2, 2), "
                                   "(18, 'bo', 'C2', 'P2', NULL, '2026-03-03 09:15:00.000', NULL, '', NULL, NULL, 0, 1)"),
                {longComment});
        // The second charge lies in the hour that clocks in Berlin skip on 29 March 2026 (the
        // command runs there): a stamp is what was stored, not a time of the local clock.
        ExecSql(db, QStringLiteral("INSERT INTO Archive (ID, LoginID, ProjectID, StartTime, EndTime) VALUES "
                                   "(2, 'anna', 'P1', '2019-12-31 22:00:00.000', '2020-01-01 01:00:00.000'), "
                                   "(3, 'bo', 'P2', '2026-03-29 02:15:00.000', '2026-03-29 02:45:30.125')"));
        ExecSql(db, QStringLiteral("INSERT INTO Users (LoginID, LastIn, LastOut, VacationTime) VALUES "
                                   "('anna', '2026-03-02 23:59:59.500', '2026-03-03 00:00:00.250', 12.75)"));
        tx.Commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class CopyDatabaseCommand : public ::testing::Test {
protected:
    // Makes the three folders, gives the firm folder a blank schema and fills it. The middle is a
    // fresh server database on PostgreSQL runs, and otherwise a SQLite file path that the first
    // copy writes to.
    void SetUp() override
    {
        for (const QString& f : {firmFolder(), finalFolder(), blankFolder()})
            ASSERT_TRUE(QDir().mkpath(f));
        QString error;
        ASSERT_TRUE(CreateBlankDatabase(firmFolder(), &error)) << error.toStdString();
        FillFirm(firmFolder());
        if (TestOnPostgres()) {
            m_serverDatabase = CreateServerDatabase(env.home() + QStringLiteral("/server"));
            middle = QStringLiteral("postgresql:dbname=") + m_serverDatabase;
        } else {
            middle = env.home() + QStringLiteral("/middle.db");
        }
    }
    void TearDown() override
    {
        // Only a server database made in SetUp needs dropping; the folders and the middle file
        // live under the test home.
        if (!m_serverDatabase.isEmpty())
            DropServerDatabase(m_serverDatabase);
    }

    QString firmFolder() const { return env.home() + QStringLiteral("/firm"); }
    QString finalFolder() const { return env.home() + QStringLiteral("/final"); }
    QString blankFolder() const { return env.home() + QStringLiteral("/blank"); }
    Engine::Target firm() const { return Engine::ParseTarget(firmFolder()); }
    Engine::Target final() const { return Engine::ParseTarget(finalFolder()); }
    Engine::Target mid() const { return Engine::ParseTarget(middle); }

    TestEnv env{false};
    QString middle;

private:
    QString m_serverDatabase;
};

}  // namespace

TEST_F(CopyDatabaseCommand, ThereAndBackKeepsEveryRowWithEqualFigures)
{
    const CommandRun there = CopyCommand(env.home(), firmFolder(), middle);
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    const CommandRun back = CopyCommand(env.home(), middle, finalFolder());
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();

    // Both hops report the same count and checksum for every table.
    const QStringList figures = TableFigures(there);
    // The firm has three TimeHist rows, and a checksum is 16 hex digits.
    EXPECT_TRUE(figures.contains(QRegularExpression(QStringLiteral("^TimeHist +3 rows, checksum [0-9a-f]{16}$"))))
        << there.out.toStdString();
    // One figure line more than AllTables lists.
    EXPECT_EQ(figures.size(), AllTables().size() + 1);
    // The return hop must print the same lines as the first, counts and checksums alike.
    EXPECT_EQ(TableFigures(back), figures);

    // The server holds real rows, and the folder that came back stores every value as the firm's did.
    EXPECT_EQ(Count(mid(), QStringLiteral("TimeHist")), 3);
    EXPECT_EQ(Count(mid(), QStringLiteral("Expenses")), 1);
    const QStringList original = Dump(firm());
    // The final folder must match the firm value for value. The middle is compared by row count
    // only, since Dump reads each value as its own engine's driver does.
    EXPECT_EQ(Dump(final()), original);
    EXPECT_EQ(Dump(mid()).size(), original.size());
    EXPECT_TRUE(TablesExist(finalFolder()));
    // The indexes, built after the rows, are all there on both.
    for (const Engine::Target& t : {mid(), final()}) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = Engine::Open(name, t, true);
            for (const QString& index : SchemaIndexes())
                EXPECT_TRUE(Engine::HasIndex(db, index)) << index.toStdString() << " on " << t.Describe().toStdString();
            EXPECT_TRUE(CommentIndex::Present(db)) << t.Describe().toStdString();
            // The search through the comment index checks both that the index exists and that row
            // 17's unusual comment arrived intact.
            const SqlCondition c = CommentIndex::Contains(db, QStringLiteral("midnight\\ \\N"));
            QSqlQuery q = ExecSqlList(db, QStringLiteral("SELECT ID FROM TimeHist WHERE ") + c.text, c.values);
            EXPECT_TRUE(q.next() && q.value(0).toInt() == 17) << t.Describe().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The progress reached the end of the largest table.
    EXPECT_TRUE(there.err.contains(QRegularExpression(QStringLiteral("TimeHist +\\[#+\\] 3/3")))) << there.err.toStdString();
}

TEST_F(CopyDatabaseCommand, CountingKeysGoOnAfterTheCopiedOnes)
{
    ASSERT_EQ(CopyCommand(env.home(), firmFolder(), middle).exitCode, 0);
    ASSERT_EQ(CopyCommand(env.home(), middle, finalFolder()).exitCode, 0);
    for (const Engine::Target& t : {mid(), final()}) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = Engine::Open(name, t);
            TransactionGuard tx(db);
            ExecSql(db, QStringLiteral("INSERT INTO TimeHist (LoginID, StartTime) VALUES ('cy', '2026-03-04 08:00:00.000')"));
            // The firm's highest TimeHist ID is 18, so a row added without an ID must get 19 on
            // both engines. A counter restarted at 1, or one counting the three rows, would give
            // another number.
            EXPECT_EQ(ScalarSql(db, QStringLiteral("SELECT ID FROM TimeHist WHERE LoginID = 'cy'")).toInt(), 19)
                << t.Describe().toStdString();
            tx.Commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

TEST_F(CopyDatabaseCommand, RefusesWhatItCannotCopyAndChangesNothing)
{
    ASSERT_EQ(CopyCommand(env.home(), firmFolder(), middle).exitCode, 0);
    QString error;
    ASSERT_TRUE(CreateBlankDatabase(blankFolder(), &error)) << error.toStdString();
    const QString emptyFile = env.home() + QStringLiteral("/empty.db");
    // A zero-byte file: it opens as a SQLite database but holds no tables.
    ASSERT_TRUE(AtomicFile::Write(emptyFile, QByteArray()));

    struct Case {
        const char* what;
        QString from, to;
        const char* says;
    };
    // The first two cases aim at targets that already hold rows, and the third reads from a source
    // with no tables. Each must be refused before anything is written.
    const std::vector<Case> cases = {
        {"into the server that holds the firm", firmFolder(), middle, "already holds data (table"},
        {"into a folder that holds the firm", middle, firmFolder(), "already holds data (table"},
        {"from a file that holds no tables", emptyFile, finalFolder(), "holds no Hourvane database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dumps are taken before each run and compared after, so a refused copy that still wrote
        // rows into the firm or the middle would show.
        const QStringList firmBefore = Dump(firm()), midBefore = Dump(mid());
        const CommandRun r = CopyCommand(env.home(), c.from, c.to);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // No figure lines means the refusal came before any table was copied.
        EXPECT_TRUE(TableFigures(r).isEmpty()) << r.out.toStdString();
        EXPECT_EQ(Dump(firm()), firmBefore);
        EXPECT_EQ(Dump(mid()), midBefore);
    }
    // A blank database (tables, no rows) is a fine target.
    const CommandRun r = CopyCommand(env.home(), middle, blankFolder());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A blank target has the tables but no rows, so it takes the copy, and the result matches the
    // firm value for value.
    EXPECT_EQ(Dump(Engine::ParseTarget(blankFolder())), Dump(firm()));
}
