#pragma once
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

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
        const QSqlDatabase db = DM->Db();
        for (auto [id, name] : {std::pair{"C1", "Acme"}, {"C2", "Birch"}, {"C3", "Cobalt"}})
            ExecSql(db, QStringLiteral("INSERT INTO Clients (ClientID, Name, Active) VALUES (?, ?, TRUE)"),
                    {QString::fromLatin1(id), QString::fromLatin1(name)});
        for (auto [id, desc, client] : {std::tuple{"P1", "Website", "C1"}, {"P2", "Ledger", "C2"}, {"P3", "Audit", "C3"}})
            ExecSql(db, QStringLiteral("INSERT INTO Projects (ProjectID, Description, ClientID, Active) VALUES (?, ?, ?, TRUE)"),
                    {QString::fromLatin1(id), QString::fromLatin1(desc), QString::fromLatin1(client)});
        for (auto [id, desc, project] :
             {std::tuple{"T1", "Design", "P1"}, {"T2", "Build", "P1"}, {"T3", "Review", "P2"}, {"T4", "Count", "P3"}})
            ExecSql(db, QStringLiteral("INSERT INTO Tasks (TaskID, Description, ProjectID, Active) VALUES (?, ?, ?, TRUE)"),
                    {QString::fromLatin1(id), QString::fromLatin1(desc), QString::fromLatin1(project)});
        ExecSql(db, QStringLiteral("INSERT INTO Items (ItemID, Description) VALUES ('I1', 'Paper')"));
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
