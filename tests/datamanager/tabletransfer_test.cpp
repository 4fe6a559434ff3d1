#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "EveryTable.h"
#include "Seed.h"
#include "TestEnv.h"
#include "base/TextFileCodec.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "datamanager/TableTransfer.h"
#include "settings/Config.h"

namespace {
// A table's rows as the texts SQLite keeps, in one order whatever order they were read in.
std::vector<QString> Rows(const QString& table)
{
    std::vector<QString> rows;
    QSqlQuery q = ExecSql(DM->Db(), QStringLiteral("SELECT * FROM %1").arg(table));
    while (q.next()) {
        QStringList r;
        for (int c = 0; c < q.record().count(); ++c)
            r << q.record().fieldName(c).toLower() + QLatin1Char('=') +
                     (q.value(c).isNull() ? QStringLiteral("<null>") : Engine::StoredText(q.value(c)));
        rows.push_back(r.join(QLatin1Char('|')));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}
}  // namespace

// Every table out as the data manager's CSV and back in as the terminal's import reads it (the
// formats found in the file): the same rows, keys included, with and without a line of names
// and with another separator.
TEST(TableTransfer, EveryTableComesBackRowForRowThroughItsCsv)
{
    const struct {
        const char* name;
        bool names;
        QChar separator;
    } cases[] = {{"names, comma", true, u','}, {"no names, semicolon", false, u';'}, {"names, tab", true, u'\t'}};
    for (const auto& c : cases) {
        TestEnv env;
        SeedEveryListedTable();
        Config->UseFieldNamesInCSVExport = c.names;
        Config->CSVFieldSeparator = c.separator;
        std::map<QString, std::vector<QString>> before;
        std::map<QString, QByteArray> files;
        for (const QString& table : DataManagerTables()) {
            before[table] = Rows(table);
            qint64 rows = -1;
            files[table] = TableCsv(table, nullptr, &rows);
            EXPECT_EQ(rows, qint64(before[table].size())) << c.name << " " << table.toStdString();
        }
        EXPECT_TRUE(files["Clients"].contains("\"Acme, \"\"North\"\"; Ltd\"")) << files["Clients"].toStdString();
        for (const QString& table : DataManagerTables())
            ExecSql(DM->Db(), QStringLiteral("DELETE FROM %1").arg(table));
        for (const QString& table : DataManagerTables()) {
            const QByteArray& data = files[table];
            const QString text = DecodeText(data, DetectTextEncoding(data));
            const CsvImportFormat format = ImportFormatFor(table, text, {});
            EXPECT_EQ(format.headers, c.names) << c.name << " " << table.toStdString();
            const CsvImportResult r = ImportCsvText(DM->Db(), table, text, format);
            ASSERT_TRUE(r) << c.name << " " << table.toStdString() << ": " << r.message.toStdString();
            EXPECT_EQ(Rows(table), before[table]) << c.name << " " << table.toStdString();
        }
        // The counting keys go on after the imported ones.
        const qint64 next = AddTime("ann", "P1", QDateTime(QDate(2026, 3, 9), QTime(8, 0)), {});
        EXPECT_GT(next, ScalarSql(DM->Db(), "SELECT MIN(ID) FROM TimeHist").toLongLong()) << c.name;
    }
}

// Dates and times are found in the columns that hold them (the rate 1.5 is no time), and
// formats the terminal is told win over the ones found.
TEST(TableTransfer, FormatsAreFoundInTheDateColumnsAndToldOnesWin)
{
    TestEnv env;
    const QString tasks = QStringLiteral("T1;Design;1.5;P1;0;25.03.2026;\n");
    const CsvImportFormat task = ImportFormatFor("Tasks", tasks, {});
    EXPECT_EQ(task.delimiter, QChar(u';'));
    EXPECT_FALSE(task.headers);
    EXPECT_EQ(task.dateFormat, "d.m.yyyy");
    const QString times = QStringLiteral("LoginID,StartTime,EndTime,NumItems\nann,03/25/2026 2:30 PM,03/25/2026 4:00 PM,2\n");
    const CsvImportFormat time = ImportFormatFor("TimeHist", times, {});
    EXPECT_EQ(time.delimiter, QChar(u','));
    EXPECT_TRUE(time.headers);
    EXPECT_EQ(time.dateFormat, "m/d/yyyy");
    EXPECT_EQ(time.timeFormat, "hh:mm ampm");
    const CsvImportResult r = ImportCsvText(DM->Db(), "TimeHist", times, time);
    ASSERT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(Engine::StoredText(ScalarSql(DM->Db(), "SELECT StartTime FROM TimeHist")), "2026-03-25 14:30:00.000");

    const CsvImportFormat told = ImportFormatFor(
        "Tasks", tasks, {.delimiter = u',', .headers = true, .dateFormat = "d/m/y", .timeFormat = "h:mm AM/PM"});
    EXPECT_EQ(told.delimiter, QChar(u','));
    EXPECT_TRUE(told.headers);
    EXPECT_EQ(told.dateFormat, "d/m/y");
    EXPECT_EQ(told.amLiteral, "AM");
    EXPECT_EQ(told.pmLiteral, "PM");
}
