// The least a program on Qt Core and Qt's SQLite driver does for a terminal command: construct
// the core application, open the database file, run the statements given on standard input
// (one per line) and print their rows. cli_bench.sh times it beside `hourvane` and the sqlite3
// tool, so what the stack itself costs is measured on the machine at hand rather than assumed.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt_sql_floor DATABASE < statements\n");
        return 2;
    }
    int failed = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        QTextStream in(stdin);
        QTextStream out(stdout);
        QString line;
        while (in.readLineInto(&line)) {
            if (line.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(line)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(line), qPrintable(q.lastError().text()));
                failed = 1;
                break;
            }
            while (q.next())
                out << q.value(0).toString() << '\n';
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return failed;
}
