/*
 * Converts one login's week of time records to timesheet rows and back. LoadWeek groups the week's
 * charges into rows of client, project, task, comment and seven day cells, each encoded as a
 * semicolon-delimited line; an empty week gets the default rows file instead. An optional
 * TSheetExact keeps each cell's exact seconds and the printed rows, keyed by the row's trimmed
 * text. SaveSheet runs CheckSheet, asks about long days and invoiced records, then replaces the
 * week's records inside an undo change, rebooking unchanged cells from the exact seconds.
 */
#include "entry/TimeSheet.h"

#include "data/store/TimeRecords.h"

#include <QFile>
#include <array>
#include <QHash>
#include <QLocale>
#include <cmath>
#include <functional>

#include "base/DelimitedText.h"
#include "base/Prompt.h"
#include "base/TextFileCodec.h"
#include "base/TextNumbers.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "data/store/UndoJournal.h"
#include "data/store/WeekQuery.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Every read and replace of the week goes through this cut login, so they all address the same
// records.
QString Login() { return Config->LoginID.left(30); }

// Cells are addressed by index, so each row is built full-length with Sheet::Cols empty cells.
QStringList EmptyRow() { return QStringList(Sheet::Cols, QString()); }

// A lookup done once per ID while a week is loaded.
QString Cached(QHash<QString, QString>& cache, const QString& id, const std::function<QString(const QString&)>& lookup)
{
    // With IDsInFirstColumn the IDs stand as they are; otherwise each distinct ID is looked up
    // once, so ten charges of one project make one GetProjectDescription call.
    if (id.isEmpty() || Config->IDsInFirstColumn)
        return id;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.insert(id, lookup(id));
    return *it;
}

// The default rows: client, project, task and comment a line. A missing file gives none.
QList<QStringList> DefaultRows()
{
    QFile f(Config->DefaultTSheetFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    QList<QStringList> rows;
    // The encoding is detected from the bytes; each line splits on ';' into client, project and
    // task, then the comment as the fourth field, with extra fields ignored and missing ones left
    // empty.
    for (const QString& line : DelimitedTextLines(DecodeText(raw, DetectTextEncoding(raw)))) {
        const QStringList fields = SplitDelimitedLine(line, QLatin1Char(';'));
        QStringList row = EmptyRow();
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            row[i] = fields[i];
        row[Sheet::Comment] = fields.value(3);
        rows << row;
    }
    return rows;
}

QString ColumnTerm(int col)
{
    // Column 0 names the client, 1 the project and any other the task, for the "is not a valid"
    // message.
    return col == 0 ? Config->ClientTerm : col == 1 ? Config->ProjectTerm : Config->TaskTerm;
}

bool IsBlank(const QString& s) { return s.trimmed().isEmpty(); }
}  // namespace

QString DayTitle(const QDate& day)
{
    static const char* const names[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so index 0 is Monday.
    return QString::fromLatin1(names[day.dayOfWeek() - 1]);
}

QString EncodeSheetRow(const QStringList& fields)
{
    QStringList out;
    for (int i = 0; i < Sheet::Cols; ++i) {
        QString f = fields.value(i);
        // A field holding ';' or '"' is quoted with its quotes doubled, so a;"b becomes "a;""b";
        // fields past Sheet::Cols are dropped and missing ones written empty.
        if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')))
            f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        out << f;
    }
    return out.join(QLatin1Char(';'));
}

QStringList DecodeSheetRow(const QString& line)
{
    QStringList fields = SplitDelimitedLine(line, QLatin1Char(';'));
    // Short lines are padded and long ones cut, so every decoded row has exactly Sheet::Cols
    // fields.
    while (fields.size() < Sheet::Cols)
        fields << QString();
    return fields.mid(0, Sheet::Cols);
}

QString FormatSheetHours(double hours)
{
    // Rounded to tenths, with whole hours shown bare: 1.25 gives 12.5, rounded to 13, shown "1.3";
    // 2.96 gives 30, shown "3".
    const double tenths = std::round(hours * 10.0);  // halves away from zero
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool whole = std::fmod(tenths, 10.0) == 0.0;
    return loc.toString(tenths / 10.0, 'f', whole ? 0 : 1);
}

QString TSheetExact::Key(const QStringList& row, int col)
{
    // A day cell's key: the trimmed account texts, the column, the trimmed cell text and the
    // untrimmed comment. Editing any of them makes the lookup miss, so the typed hours are booked
    // instead.
    return EncodeSheetRow({row.value(0).trimmed(), row.value(1).trimmed(), row.value(2).trimmed(), QString::number(col),
                           row.value(col).trimmed(), row.value(Sheet::Comment)});
}

QString TSheetExact::RowKey(const QStringList& row)
{
    // The same key without a day, naming a whole row whatever its hours.
    return EncodeSheetRow({row.value(0).trimmed(), row.value(1).trimmed(), row.value(2).trimmed(), row.value(Sheet::Comment)});
}

void LoadWeek(QStringList& list, const QDate& firstDay, TSheetExact* exact)
{
    // The previous week's lines and exact values are cleared before anything is read.
    list.clear();
    if (exact) {
        exact->seconds.clear();
        exact->printedRows.clear();
    }
    const std::vector<WeekCharge> charges = ReadWeekCharges(Login(), firstDay);
    if (charges.empty()) {
        for (const QStringList& row : DefaultRows())
            list << EncodeSheetRow(row);
        while (list.size() < Sheet::MinRows)
            list << EncodeSheetRow(EmptyRow());
        return;
    }

    QHash<QString, QString> clients, projects, tasks;
    std::vector<QStringList> rows;
    std::vector<std::array<qint64, 7>> seconds;
    std::vector<bool> printed;
    const bool locked = TimeRecords::PrintedLockHolds();
    const WeekCharge* current = nullptr;
    for (const WeekCharge& c : charges) {
        // Only a charge whose account or comment differs from the current row's starts a new row,
        // so charges join one row only when they come in sequence.
        if (!current || c.client != current->client || c.project != current->project || c.task != current->task ||
            c.comments != current->comments) {
            current = &c;
            QStringList row = EmptyRow();
            row[0] = Cached(clients, c.client, GetClientName);
            row[1] = Cached(projects, c.project, GetProjectDescription);
            row[2] = Cached(tasks, c.task, GetTaskDescription);
            row[Sheet::Comment] = c.comments;
            rows.push_back(row);
            seconds.push_back({});
            printed.push_back(false);
        }
        // A row counts as printed when any of its charges is printed and the printed lock holds.
        if (c.printed && locked)
            printed.back() = true;
        // Charges dated outside the seven days from firstDay add to no cell.
        const qint64 day = firstDay.daysTo(c.day);
        if (day >= 0 && day < 7)
            seconds.back()[size_t(day)] += c.seconds;
    }
    // Summed in whole seconds and rounded once, so many small records do not drift.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int d = 0; d < 7; ++d)
            if (const qint64 s = seconds[r][size_t(d)]; s != 0) {
                // 5400 seconds show as "1.5"; the key built from that text keeps the 5400 for
                // saving.
                rows[r][Sheet::FirstDay + d] = FormatSheetHours(double(s) / 3600.0);
                if (exact)
                    exact->seconds[TSheetExact::Key(rows[r], Sheet::FirstDay + d)] = s;
            }
        if (exact && printed[r])
            exact->printedRows.insert(TSheetExact::RowKey(rows[r]));
        list << EncodeSheetRow(rows[r]);
    }
    // Padded with empty rows up to Sheet::MinRows.
    while (list.size() < Sheet::MinRows)
        list << EncodeSheetRow(EmptyRow());
}

TSheetCheck CheckSheet(std::vector<QStringList>& rows)
{
    TSheetCheck check;
    struct Ids {
        QString client, project, task, comment;
        bool any() const { return !client.isEmpty() || !project.isEmpty() || !task.isEmpty(); }
    };
    std::vector<Ids> ids;
    ids.reserve(rows.size());
    for (QStringList& row : rows) {
        // Rows are padded in place, so SaveSheet can index every column afterwards.
        while (row.size() < Sheet::Cols)
            row << QString();
        // Names are turned into IDs once per row up front; a name not found gives whatever the
        // lookup returns, checked below.
        ids.push_back({GetClientID(row[0].trimmed()), GetProjectID(row[1].trimmed()), GetTaskID(row[2].trimmed()),
                       row[Sheet::Comment]});
    }
    // The returned copy also carries the over18 and over24 flags gathered so far.
    const auto fail = [&check](int row, int col, const QString& message) {
        check.row = row;
        check.col = col;
        check.message = message;
        return check;
    };
    for (int r = 0; r < int(rows.size()); ++r) {
        QStringList& row = rows[size_t(r)];
        for (int d = Sheet::FirstDay; d < Sheet::FirstDay + 7; ++d) {
            if (IsBlank(row[d]))
                continue;
            const double hours = StrToFloatLenient(row[d]);
            // A cell over 24 is rewritten to "24" in the caller's rows and, being over 18, sets
            // both flags: 30 becomes "24".
            if (hours > 24) {
                row[d] = QStringLiteral("24");
                check.over24 = true;
            }
            if (hours > 18)
                check.over18 = true;
            // A negative cell would store a record that ends before it starts.
            if (hours < 0)
                return fail(r, d, Translate(QStringLiteral("You cannot enter negative hours.")));
        }
        const Ids& id = ids[size_t(r)];
        const std::pair<const QString*, bool (*)(const QString&)> known[] = {
            {&id.client, ClientExists}, {&id.project, ProjectExists}, {&id.task, TaskExists}};
        for (int col = 0; col < 3; ++col) {
            const QString& value = *known[col].first;
            if (!value.isEmpty() && !known[col].second(value))
                return fail(r, col,
                            value + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid")) + QLatin1Char(' ') +
                                ColumnTerm(col) + QLatin1Char('.'));
        }
        // Rows with no account, such as blank or comment-only rows, are never compared for
        // repeats.
        if (!id.any())
            continue;
        // A repeat is reported at the later row, in its client column.
        for (size_t later = size_t(r) + 1; later < ids.size(); ++later) {
            const Ids& o = ids[later];
            // Rows of one account with different comments are separate rows of a loaded week.
            if (o.client == id.client && o.project == id.project && o.task == id.task && o.comment == id.comment)
                return fail(int(later), 0,
                            Translate(QStringLiteral(
                                "You cannot have more than one timesheet entry with the same Client Project and Task.")));
        }
    }
    return check;
}

TSheetSaveResult SaveSheet(std::vector<QStringList>& rows, const QDate& firstDay, const TSheetExact* exact)
{
    TSheetSaveResult out;
    TSheetCheck check;
    try {
        // The account lookups may throw DbError; it is shown and the save reported Failed.
        check = CheckSheet(rows);
    } catch (const DbError& e) {
        Warn(e.message());
        out.result = TSheetSave::Failed;
        return out;
    }
    // A check failure returns the row and column to focus, with result left at its default.
    if (!check.message.isEmpty()) {
        ShowMessageBox(check.message, MsgIcon::Warning);
        out.row = check.row;
        out.col = check.col;
        return out;
    }
    // The question comes before the over-24 refusal, and a cell over 24 also sets over18.
    if (check.over18 &&
        AskConfirmation(Translate(QStringLiteral("Are you sure you want to bill over 18 hours a day?"))) != Btn::Yes)
        return out;
    if (check.over24) {
        Warn(QStringLiteral("You cannot have more than 24 hours charged to one day."));
        return out;
    }

    std::vector<WeekRecord> records;
    for (const QStringList& row : rows) {
        const QString client = GetClientID(row[0].trimmed()), project = GetProjectID(row[1].trimmed()),
                      task = GetTaskID(row[2].trimmed());
        for (int d = 0; d < 7; ++d) {
            const QString& cell = row[Sheet::FirstDay + d];
            if (IsBlank(cell))
                continue;
            // In whole milliseconds from midnight: 24 hours end exactly at the next midnight.
            qint64 ms = std::llround(StrToFloatLenient(cell) * 3600000.0);
            // An unchanged cell is booked from its exact seconds: a "1.5" loaded from 5405 seconds
            // saves 5405000 ms, not 5400000.
            if (exact)
                if (auto it = exact->seconds.find(TSheetExact::Key(row, Sheet::FirstDay + d)); it != exact->seconds.end())
                    ms = it->second * 1000;
            // A cell reading as no time (0, or not a number) books nothing.
            if (ms <= 0)
                continue;
            // Each record starts at midnight UTC of its day, so the ms count alone sets its end.
            const QDateTime start(firstDay.addDays(d), QTime(0, 0), Qt::UTC);
            records.push_back({client, project, task, row[Sheet::Comment], start, start.addMSecs(ms)});
        }
    }
    try {
        // Records on an invoice are billing history: replacing them is asked for first.
        const WeekInvoices billed = InvoicedInWeek(Login(), firstDay, records);
        // Declining here leaves the week as it was, with result at its default.
        if (billed.records > 0 &&
            AskConfirmation(Translate(QStringLiteral("This week holds %1 time records already on invoices (%2). Saving "
                                                     "replaces them with the hours of the timesheet. Save anyway?"))
                                .arg(billed.records)
                                .arg(billed.invoices.join(QStringLiteral(", ")))) != Btn::Yes)
            return out;
        // Keep is reached only when ReplaceWeek returns without throwing.
        TUndoChange undo(Translate(QStringLiteral("Timesheet save")));
        ReplaceWeek(Login(), firstDay, records);
        undo.Keep();
    } catch (const DbError& e) {
        Warn(e.message());
        out.result = TSheetSave::Failed;
        return out;
    }
    // Saved only after the week was replaced and the undo change kept.
    out.result = TSheetSave::Saved;
    return out;
}
