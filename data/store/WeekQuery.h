#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// A login's time records of one week (its first day 00:00 to the seventh day 23:59:59.999),
// read for the timesheet and replaced by it. Failures throw DbError.

// One record as the timesheet groups them; an open record counts no time.
struct WeekCharge {
    QString client, project, task, comments;
    QDate day;            // the day the record starts on
    qint64 seconds = 0;   // whole seconds charged
    bool printed = false; // marked by a printed report or invoice
};

// The week's records ordered by client, project, task and comment (NULL reads as ""), then start.
std::vector<WeekCharge> ReadWeekCharges(const QString& login, const QDate& firstDay);


// One record the timesheet writes: a filled day cell of the grid.
struct WeekRecord {
    QString client, project, task, comments;
    QDateTime start, end;
};

// Saves the grid's cells as the login's closed records of the week, in one transaction. A cell
// is its accounts, comment and day: one whose time is what is stored keeps its records as they
// are; a changed one's records give way to one record that keeps the fields the grid does not
// show (item, billing type, invoice, printed mark ...) of the first of them; a cell no longer
// given loses its records. A running charge (no end) is never touched. The audit log gets every
// line and listeners hear of it once committed.
void ReplaceWeek(const QString& login, const QDate& firstDay, const std::vector<WeekRecord>& records);

// The records already on an invoice that saving these cells would replace, and those invoices
// in order.
struct WeekInvoices {
    int records = 0;
    QStringList invoices;
};
WeekInvoices InvoicedInWeek(const QString& login, const QDate& firstDay, const std::vector<WeekRecord>& records);
