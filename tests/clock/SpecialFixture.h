#pragma once
#include <gtest/gtest.h>

#include "FakeClockView.h"
#include "Seed.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "clock/ClockCommands.h"
#include "clock/ClockLogic.h"
#include "clock/LastCharge.h"
#include "clock/SpecialPunches.h"
#include "base/TimeText.h"
#include "clock/Totals.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"

// The records in the order the day ran.
inline std::vector<TimeRow> Rows() { return ReadTimeRows(TimeRowOrder::ByStart); }

// A closed charge written directly, for totals and refusals that depend on existing time.
inline void AddCharge(const QString& project, const QString& start, const QString& end, int billingType = 0,
                      const QString& login = QStringLiteral("alice"))
{
    AddTime(login, project, start, end, {.billingType = billingType});
}

// Monday 11 March 2024 is "today" unless a test moves the clock.
inline const QDate kDay(2024, 3, 11);

// The clock area without widgets; the automatic punch-out timer remembers when it was armed,
// so a test can tell whether a real timer would have fired by a given time.
struct TimedView : FakeClockView {
    QDateTime armedAt;
    void StartAutoPunchOutTimer() override
    {
        FakeClockView::StartAutoPunchOutTimer();
        armedAt = Now();
    }
};

class SpecialClockFixture : public ::testing::Test {
protected:
    SpecialClockFixture()
        : clock(QDateTime(kDay, QTime(9, 0))), logic(v), special(v, logic), totals(v, logic), last(v),
          commands(v, logic, totals)
    {
        SetTimeLocale(TTimeLocale{});
        Config->LoginID = QStringLiteral("alice");
        Config->b24Hour = true;
        v.day = kDay;
        v.clients = {QStringLiteral("C1"), QStringLiteral("C2")};
        v.tasks = {QStringLiteral("T1"), QStringLiteral("T2")};
        v.amounts << QStringLiteral("04");
        v.client = QStringLiteral("C1");
        v.project = QStringLiteral("P1");
        v.task = QStringLiteral("T1");
        Config->CurrentProject = QStringLiteral("P1");
        totals.purgeOldBackups = [this] { ++purges; };
    }
    ~SpecialClockFixture() override { SetTimeLocale(std::nullopt); }

    void At(const QDate& d, const QTime& t)
    {
        v.day = d;
        clock.set(QDateTime(d, t));
    }
    static QString Stamp(const QDate& d, const QString& hms) { return d.toString(Qt::ISODate) + QLatin1Char(' ') + hms; }

    TestEnv env;
    FakeClock clock;
    TimedView v;
    TClockLogic logic;
    TSpecialPunches special;
    TTotals totals;
    TLastCharge last;
    TClockCommands commands;
    int purges = 0;
};
