/*
 * Seeds one database through the Seed.h helpers, so the rows go to DM's connection or to a live
 * SeedInto's. Each helper call becomes a single INSERT. The values sit where an export or import
 * round trip has to keep them exact.
 */
#pragma once
#include <QDate>
#include <QDateTime>

#include "Seed.h"

// A row or more in every table the data manager lists, with the values that trip a CSV up:
// separators and quotes in texts, a letter outside ASCII, fractions, NULLs, flags, stamps.
inline void SeedEveryListedTable()
{
    // The name holds a comma, a semicolon and double quotes at once, so a CSV writer has to quote
    // the field and double the inner quotes. Contact and city carry non-ASCII letters, and the
    // rate has a fraction.
    AddClient("C1", "Acme, \"North\"; Ltd", {.contact = "Zoë Brandt", .city = "Köln", .rate = 85.5, .depositHours = 10});
    // ClientMore defaults active to true, so false has to be given to get an inactive client. The
    // columns not given keep the schema's defaults.
    AddClient("C2", "Idle", {.active = false});
    AddProject("P1", "Website", "C1", {.rate = 90.25, .depositHours = 40});
    AddTask("T1", "Design", "P1", {.rate = 70, .priority = 2, .issueDate = QDate(2026, 3, 1)});
    AddItem("I1", "Ink", 2.25);
    // The end stamp carries seconds and milliseconds, and the comment mixes quotes, a semicolon
    // and a comma in one text.
    AddTime("ann", "P1", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QDateTime(QDate(2026, 3, 5), QTime(10, 30, 15, 250)),
            {.client = "C1", .task = "T1", .comments = "first; \"quoted\", with a comma", .item = "I1", .numItems = 3,
             .billingType = 1, .printed = true, .billable = true, .invoice = "INV1"});
    // The end is an invalid QVariant, so EndTime is not written and the record stays open.
    AddTime("bob", "P1", QDateTime(QDate(2026, 3, 6), QTime(23, 0)), {});
    // Archive has no typed helper. Its stamps go in as literal texts and are bound unchanged.
    AddRow("Archive", {{"LoginID", "ann"}, {"ProjectID", "P1"}, {"StartTime", "2024-01-02 08:00:00.000"},
                       {"EndTime", "2024-01-02 12:00:00.000"}, {"Comments", "archived"}, {"Billable", false}});
    // The password holds a space and is stored hashed, so the stored text differs from it.
    AddLogin("ann", "pw 1", "U");
    AddUser("ann", {.lastIn = QDateTime(QDate(2026, 3, 5), QTime(9, 0)), .rate = 40, .vacationTime = 1.5});
    AddToWorkGroup("Field", "ann");
    AssignClient("ann", "C1", 50);
    AssignProject("ann", "P1");
    AssignTask("ann", "T1", 55.5);
    AddInvoice("INV1", {.client = "C1", .date = QDate(2026, 3, 31), .paid = true});
    AddExpense("ann", {.client = "C1", .project = "P1", .description = "Train", .amount = 12.4,
                       .date = QDate(2026, 3, 5), .currency = 1});
    AddEstimate("ann", "P1", {.description = "Launch", .hours = 12.5, .start = QDate(2026, 3, 1), .priority = 1,
                              .status = 0, .notified = false});
    AddRow("Currencies", {{"Currency", 1}, {"Description", "EUR"}, {"Symbol", "E"}, {"ExchangeRate", 1.0825}});
    AddRow("Programs", {{"Program", "editor"}, {"Rate", 12}});
    AddRow("ProgramTime", {{"LoginID", "ann"}, {"Program", "editor"}, {"StartTime", "2026-03-05 09:00:00.000"},
                           {"EndTime", "2026-03-05 09:30:00.000"}});
}
