#pragma once
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "Seed.h"
#include "StoredRows.h"
#include "TestEnv.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "clock/ClockPanel.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }

// The clock panel inside a plain main window with a Clock menu and a tray menu, over a
// database with three clients, three projects and four tasks.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config->LoginID = QStringLiteral("alice");
        AddClient("C1", "Acme");
        AddClient("C2", "Birch");
        AddClient("C3", "Cobalt");
        AddProject("P1", "Website", "C1");
        AddProject("P2", "Ledger", "C2");
        AddProject("P3", "Audit", "C3");
        AddTask("T1", "Design", "P1");
        AddTask("T2", "Build", "P1");
        AddTask("T3", "Review", "P2");
        AddTask("T4", "Count", "P3");
        AddItem("I1", "Paper");
        MakeWindow();
    }
    void TearDown() override { win.reset(); }

    void MakeWindow()
    {
        win = std::make_unique<QMainWindow>();
        win->setWindowTitle(QStringLiteral("Hourvane"));
        clockMenu = win->menuBar()->addMenu(QStringLiteral("&Clock"));
        trayMenu = new QMenu(win.get());
        panel = new TClockPanel(win.get());
        win->setCentralWidget(panel);
        panel->BuildMenus(clockMenu, trayMenu);
    }

    // A user's choice in a selector (not a program's).
    static void Choose(TAccountCombo* c, const QString& id)
    {
        const int i = FindListIndex(id, c);
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    // A menu as someone opening it sees it: the texts of its entries.
    static QStringList OpenMenu(QMenu* m)
    {
        m->popup(QPoint(0, 0));
        QStringList texts;
        for (QAction* a : m->actions())
            texts << a->text();
        m->hide();
        return texts;
    }

    qint64 OpenRecords()
    {
        return qint64(OpenTimeRows().size());
    }

    TestEnv env;
    std::unique_ptr<QMainWindow> win;
    QMenu* clockMenu = nullptr;
    QMenu* trayMenu = nullptr;
    TClockPanel* panel = nullptr;
};
