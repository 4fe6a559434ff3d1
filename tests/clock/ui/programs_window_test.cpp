#include <QFile>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "clock/ProgramTracking.h"
#include "clock/fManagePrograms.h"
#include "data/DM.h"
#include "data/ProgramRecords.h"
#include "security/Secure.h"
#include "settings/Config.h"

namespace {

// A process list of three programs under the test's home.
QString FakeProc(const QString& home)
{
    const QString proc = home + "/proc";
    int pid = 10;
    for (const char* exe : {"/usr/bin/editor", "/usr/bin/viewer", "/opt/mail/mailer"}) {
        const QString dir = proc + "/" + QString::number(pid++);
        QDir().mkpath(dir);
        QFile::link(QString::fromLatin1(exe), dir + "/exe");
    }
    return proc;
}

QStringList GridRows(QTableWidget* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text();
    return out;
}

}  // namespace

TEST(ManageProgramsWindow, AddsTheChosenRunningProgramsOnceAndDeletesTheCurrentRow)
{
    TestEnv env;
    TProgramTracker tracker;
    tracker.ProcRoot = FakeProc(env.home());
    TfrmManagePrograms frm(&tracker);
    frm.show();
    ASSERT_EQ(frm.lstRunning->count(), 3);
    EXPECT_EQ(frm.lstRunning->item(0)->text(), "editor");  // sorted by name in the list

    frm.btnAddClick();
    EXPECT_EQ(env.messageTexts(), QStringList({"You must select a program to add it."}));
    EXPECT_TRUE(ProgramRecords::Tracked(DM->Db()).isEmpty());

    frm.lstRunning->item(0)->setSelected(true);
    frm.lstRunning->item(2)->setSelected(true);
    QTest::mouseClick(frm.btnAdd, Qt::LeftButton);
    QTest::mouseClick(frm.btnAdd, Qt::LeftButton);
    EXPECT_EQ(GridRows(frm.grdPrograms), QStringList({"editor", "viewer"}));
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({"editor", "viewer"}));

    frm.grdPrograms->setCurrentCell(0, 0);
    QTest::mouseClick(frm.btnDelete, Qt::LeftButton);
    EXPECT_EQ(ProgramRecords::Tracked(DM->Db()), QStringList({"viewer"}));
    EXPECT_EQ(GridRows(frm.grdPrograms), QStringList({"viewer"}));
    EXPECT_EQ(env.messages.size(), 1u);
}

TEST(ManageProgramsWindow, AUserOfAReadOnlyDatabaseIsRefused)
{
    const struct {
        bool security, readOnly;
        char level;
        bool may;
    } cases[] = {{true, true, 'U', false}, {true, true, 'M', false}, {true, true, 'A', true},
                 {true, false, 'U', true}, {false, true, 'U', true}};
    for (const auto& c : cases) {
        TestEnv env;
        TSecure secure;
        secure.Security = c.security;
        Secure = &secure;
        Config->DataReadOnly = c.readOnly;
        Config->SecurityLevel = QLatin1Char(c.level);
        EXPECT_EQ(MayManagePrograms(), c.may) << c.level << c.security << c.readOnly;
        if (!c.may) {
            TProgramTracker tracker;
            ShowManagePrograms(nullptr, &tracker);  // refused before any window is made
            EXPECT_EQ(env.messageTexts(), QStringList({"Only administrators may view this table."}));
        }
        Secure = nullptr;
    }
}
