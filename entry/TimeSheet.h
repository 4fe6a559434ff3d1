#pragma once
#include <QSet>
#include <QDate>
#include <QString>
#include <QStringList>

#include "base/TimeText.h"  // WeekStart
#include <map>
#include <vector>

// The weekly timesheet as rules: which week a date belongs to, the row texts a week is
// exchanged in, loading a week into rows and saving rows back as the week's records.

namespace Sheet {
constexpr int Cols = 11;      // client, project, task, seven days, comment
constexpr int FirstDay = 3;   // column of the week's first day
constexpr int Comment = 10;
constexpr int MinRows = 10;   // a loaded week offers at least this many rows
}  // namespace Sheet

// The day column's title: the first two letters of the day's English name, never translated.
QString DayTitle(const QDate& day);

// One row as one line: fields separated by ";", a field holding ";" or a double quote is
// quoted (quotes inside doubled). Reading honours those quotes, trims the fields and always
// gives Sheet::Cols of them.
QString EncodeSheetRow(const QStringList& fields);
QStringList DecodeSheetRow(const QString& line);

// Hours with at most one decimal, halves rounded up ("1.3" for 1.25, "2" for 2.0).
QString FormatSheetHours(double hours);

// The login's week as row lines (LoadWeek): one row per client, project, task and comment with
// the hours of each day summed; accounts as IDs or as names, as IDsInFirstColumn says. A week
// without time gives the rows of the default timesheet file. At least Sheet::MinRows lines.
// Throws DbError.
// The exact hours behind the rounded day cells of a loaded week: a cell that still shows what
// was loaded saves them, so saving an untouched week does not move its times by the rounding.
struct TSheetExact {
    std::map<QString, qint64> seconds;
    // Rows (by RowKey) holding a printed record while the print lock holds: shown, never edited.
    QSet<QString> printedRows;
    static QString RowKey(const QStringList& row);
    // The cell by its row's accounts and comment, its column and its text.
    static QString Key(const QStringList& row, int col);
};
void LoadWeek(QStringList& list, const QDate& firstDay, TSheetExact* exact = nullptr);

// What a save found in the rows. row and col point at the cell of the first failure.
struct TSheetCheck {
    QString message;  // the first failure; empty when the rows may be saved
    int row = -1, col = -1;
    bool over18 = false, over24 = false;
};
// Checks the rows top to bottom (each row Sheet::Cols cell texts). A day cell above 24 is set
// to "24" in rows. Stops at the first failure.
TSheetCheck CheckSheet(std::vector<QStringList>& rows);

enum class TSheetSave { Saved, Refused, Failed };
struct TSheetSaveResult {
    TSheetSave result = TSheetSave::Refused;
    int row = -1, col = -1;  // the cell a refusal points at, when it points at one
};
// The save: checks the rows (messages through the prompt), asks about more than 18 hours a day
// and about records on invoices it would replace, then saves the cells (ReplaceWeek): a changed
// cell becomes one record from midnight of its day, an untouched one keeps its records, a
// running charge stays. A database failure is shown and rolled back.
TSheetSaveResult SaveSheet(std::vector<QStringList>& rows, const QDate& firstDay, const TSheetExact* exact = nullptr);
