// The dashboard: its charts show the sums, a bar opens the time history filtered to it.
#include <QApplication>
#include <QBarSet>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "Seed.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "records/fManageTimeHistory.h"
#include "reports/fDashboard.h"
#include "settings/Config.h"
#include "ui/AccountCombo.h"
#include "ui/Doors.h"

namespace {
// Monday 2024-03-11. The fixture's clock stands at 10:00 two days later, so the week view runs
// from here to Sunday 2024-03-17 and the month view covers March.
const QDate kMonday(2024, 3, 11);
QString At(const QDate& d, const char* t) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(t); }

class DashboardWindow : public WindowTest<TfrmDashboard> {
protected:
    DashboardWindow() : clock(QDateTime(kMonday.addDays(2), QTime(10, 0)))
    {
        Config->wrdDOW = 1;
        Config->CurrentProject = QStringLiteral("P1");
        AddProject(QStringLiteral("P1"), QStringLiteral("Web"), {}, {.depositHours = 10});
        AddProject(QStringLiteral("P2"), QStringLiteral("App"));
        // Monday has 2.5 h for ann on P1 and 4 h for bob on P2, and Tuesday has 1 h for ann on P2.
        // Bob's 4 h on P1 on 4 March falls only in the month view. P1 also has a 10 h deposit and
        // a 20 h estimate.
        AddTime(QStringLiteral("ann"), QStringLiteral("P1"), At(kMonday, "09:00:00.000"), At(kMonday, "11:30:00.000"));
        AddTime(QStringLiteral("bob"), QStringLiteral("P2"), At(kMonday, "13:00:00.000"), At(kMonday, "17:00:00.000"));
        AddTime(QStringLiteral("ann"), QStringLiteral("P2"), At(kMonday.addDays(1), "09:00:00.000"),
                At(kMonday.addDays(1), "10:00:00.000"));
        AddTime(QStringLiteral("bob"), QStringLiteral("P1"), At(QDate(2024, 3, 4), "08:00:00.000"),
                At(QDate(2024, 3, 4), "12:00:00.000"));
        AddEstimate(QStringLiteral("ann"), QStringLiteral("P1"), {.hours = 20});
        // The real time history opener is saved and replaced by one that records each filter. The
        // destructor puts it back for later tests.
        saved = Doors().timeHistory;
        Doors().timeHistory = [this](QWidget*, const TimeHistoryFilter& f) { opened.push_back(f); };
    }
    ~DashboardWindow() override { Doors().timeHistory = saved; }

    FakeClock clock;
    std::function<void(QWidget*, const TimeHistoryFilter&)> saved;
    std::vector<TimeHistoryFilter> opened;
};

std::vector<double> Values(const TDashboardChart* c)
{
    std::vector<double> v;
    for (int i = 0; i < c->Bars()->count(); ++i)
        v.push_back(c->Bars()->at(i));
    return v;
}

TEST_F(DashboardWindow, ShowsTheWeekAndTheMonthAndTheProjectsUse)
{
    TfrmDashboard& w = Open();
    using V = std::vector<double>;
    // Week sums: P2 is 4+1 and P1 is 2.5; Monday is 2.5+4 and Tuesday is 1; bob has 4 and ann
    // 2.5+1. P1's use is 6.5 hours in all, followed by its deposit and estimate.
    EXPECT_EQ(Values(w.charts[TfrmDashboard::ByProject]), (V{5.0, 2.5}));  // P2, then P1
    EXPECT_EQ(Values(w.charts[TfrmDashboard::ByDay]), (V{6.5, 1.0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Values(w.charts[TfrmDashboard::ByLogin]), (V{4.0, 3.5}));  // bob, ann
    EXPECT_EQ(Values(w.charts[TfrmDashboard::ProjectUseChart]), (V{6.5, 10.0, 20.0}));
    EXPECT_TRUE(w.lblTotal->text().contains(QStringLiteral("7.50")));
    Shoot(&w, QStringLiteral("dashboard.png"));

    // Index 1 switches to the month, where bob's 4 h from 4 March lifts P1 to 6.5 and the total to
    // 11.5. The day chart then has a bar for each of March's 31 days.
    w.cboPeriod->setCurrentIndex(1);
    EXPECT_EQ(Values(w.charts[TfrmDashboard::ByProject]), (V{6.5, 5.0}));
    EXPECT_EQ(w.charts[TfrmDashboard::ByDay]->BarCount(), 31);
    EXPECT_TRUE(w.lblTotal->text().contains(QStringLiteral("11.50")));
    EXPECT_EQ(w.lblPeriod->buddy(), w.cboPeriod);
}

TEST_F(DashboardWindow, ABarClickedOrChosenWithTheKeysOpensTheHistoryFilteredToIt)
{
    TfrmDashboard& w = Open();
    // Bar 1 is P1 on the project chart and Tuesday on the day chart. The project bar keeps the
    // week as its range, while the day bar narrows it to that day.
    emit w.charts[TfrmDashboard::ByProject]->Bars()->clicked(1);
    emit w.charts[TfrmDashboard::ByDay]->Bars()->clicked(1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (TimeHistoryFilter{.project = QStringLiteral("P1"), .from = kMonday, .to = kMonday.addDays(6)}));
    EXPECT_EQ(opened[1], (TimeHistoryFilter{.from = kMonday.addDays(1), .to = kMonday.addDays(1)}));

    // From the keyboard: Home chooses the first bar, the arrows move on, Enter opens.
    TDashboardChart* logins = w.charts[TfrmDashboard::ByLogin];
    QTest::keyClick(logins, Qt::Key_Home);
    EXPECT_EQ(logins->Chosen(), 0);
    QTest::keyClick(logins, Qt::Key_Right);
    QTest::keyClick(logins, Qt::Key_Right);  // stays on the last
    EXPECT_EQ(logins->Chosen(), 1);
    QTest::keyClick(logins, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], (TimeHistoryFilter{.login = QStringLiteral("ann"), .from = kMonday, .to = kMonday.addDays(6)}));
    QTest::keyClick(w.charts[TfrmDashboard::ProjectUseChart], Qt::Key_Home);
    QTest::keyClick(w.charts[TfrmDashboard::ProjectUseChart], Qt::Key_Space);
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[3], TimeHistoryFilter{.project = QStringLiteral("P1")});
}

TEST_F(DashboardWindow, FollowsALightOrDarkPalette)
{
    TfrmDashboard& w = Open();
    // A dark Window and Base should switch every chart to the dark theme with the Base colour as
    // background. processEvents lets the palette change reach the charts first.
    QPalette dark = w.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    w.setPalette(dark);
    QApplication::processEvents();
    for (TDashboardChart* c : w.charts) {
        EXPECT_EQ(c->chart()->theme(), QChart::ChartThemeDark);
        EXPECT_EQ(c->chart()->backgroundBrush().color(), QColor(20, 20, 20));
    }
    Shoot(&w, QStringLiteral("dashboard_dark.png"));
    QPalette light = dark;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::Base, Qt::white);
    w.setPalette(light);
    QApplication::processEvents();
    EXPECT_EQ(w.charts[0]->chart()->theme(), QChart::ChartThemeLight);
}

TEST_F(DashboardWindow, TheDoorOpensTheTimeHistoryWithItsFilterSet)
{
    Doors().timeHistory = saved;
    ASSERT_TRUE(Doors().timeHistory);  // filled by the time history's own code
    (void)&ShowManageTimeHistory;
    Config->IDsInFirstColumn = true;
    int rows = -1;
    QString project;
    // Once the time history dialogue shows, this reads its row count and project filter and then
    // rejects it. P2 has two records this week, bob's Monday and ann's Tuesday, hence 2 rows.
    OnModal<TfrmManageTimeHistory>([&](TfrmManageTimeHistory* h) {
        rows = h->Model->rowCount();
        project = GetSelectedID(h->cboFilterProject);
        h->reject();
    });
    Doors().timeHistory(nullptr, {.project = QStringLiteral("P2"), .from = kMonday, .to = kMonday.addDays(6)});
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(project, "P2");
}
}  // namespace
