/*
 * Checks that account selectors filled in read-when-needed mode hold only the blank row and the
 * selected one until something needs the whole list, and that reading the list then keeps the
 * selection without any change signal. LazyRowsTest starts the clock window on saved client,
 * project and task settings through StartOn. Each test then needs the project selector in one way
 * (opening it, a menu, counting rows, its model, keys) and checks Pending, the rows and the
 * selected ID. A list's warnings, such as one for a project without a description, are expected
 * only when that list is read, and a failed read shows only when the list is needed.
 */
#include <QDir>
#include <QTest>
#include <functional>

#include "../../data/QueryFixture.h"
#include "ClockFixture.h"
#include "data/DataFns.h"

namespace {
// Every row's column 0 and ID column, in list order, the blank row first.
QStringList Rows(const TAccountCombo* c)
{
    QStringList l;
    // RowCount and Cell are what the tests use to see the rows, and counting rows is itself one of
    // the needs that reads a pending list, so this helper reads the list as a side effect.
    for (int r = 0; r < c->RowCount(); ++r)
        l << c->Cell(r, 0) + QLatin1Char('/') + c->Cell(r, IDColumn());
    return l;
}

// The fixture's projects, blank row first, in the order the selector lists them.
QStringList AllProjects(bool idsFirst)
{
    // With IDs first the rows sort by ID; with names first they sort by name, which puts P3
    // (Audit) before P2 (Ledger) and P1 (Website).
    if (idsFirst)
        return {"/", "P1/P1", "P2/P2", "P3/P3"};
    return {"/", "Audit/P3", "Ledger/P2", "Website/P1"};
}

class LazyRowsTest : public ClockFixture {
protected:
    // The clock started on a saved account, as at every start of the program.
    void StartOn(bool idsFirst, const QString& client, const QString& project, const QString& task)
    {
        // The settings are written before MakeWindow and RestoreClock, and the tests expect
        // RestoreClock to select exactly these saved accounts.
        Config->IDsInFirstColumn = idsFirst;
        Config->CurrentClient = client;
        Config->CurrentProject = project;
        Config->CurrentTask = task;
        MakeWindow();
        panel->RestoreClock();
    }
    TAccountCombo* Projects() const { return panel->AccountRows->cboProject; }
};
}  // namespace

TEST_F(LazyRowsTest, StartShowsTheSavedAccountsWithoutReadingTheLists)
{
    // A project without a description: the full list would warn of it.
    AddProject("P0", "");
    // Both column orders, because with names first P0's empty description gives a warning and with
    // IDs first it gives none.
    for (bool idsFirst : {false, true}) {
        SCOPED_TRACE(idsFirst ? "IDs first" : "names first");
        // Cleared on each pass so the checks below count only this start's warnings.
        env.messages.clear();
        StartOn(idsFirst, "C2", "P2", "T3");
        struct Shown {
            TAccountCombo* box;
            QString id, text;
        };
        for (const Shown& s : {Shown{panel->AccountRows->cboClient, "C2", "Birch"}, Shown{Projects(), "P2", "Ledger"},
                               Shown{panel->AccountRows->cboTask, "T3", "Review"}}) {
            SCOPED_TRACE(s.id.toStdString());
            EXPECT_TRUE(s.box->Pending());
            // No more than two held rows shows that nothing beyond the blank row and the selection
            // has been read.
            EXPECT_LE(s.box->HeldRowCount(), 2) << "the blank row and the selected one at most";
            // The visible text is column 0 of the selected row, so it is the ID or the name
            // depending on the setting.
            EXPECT_EQ(s.box->currentText(), idsFirst ? s.id : s.text);
            EXPECT_EQ(GetSelectedID(s.box), s.id);
        }
        EXPECT_EQ(panel->SelectedProjectID(), "P2");
        // Whether a list holds an ID is asked of that one row too.
        EXPECT_TRUE(panel->Lists(TAccountKind::Project, "P3"));
        EXPECT_FALSE(panel->Lists(TAccountKind::Project, "P9"));
        EXPECT_TRUE(Projects()->Pending());
        // No warning yet, because the project list holding P0 has not been read.
        EXPECT_TRUE(env.messages.empty());
        // Screenshots only when asked for: the closed boxes as a person sees them at start.
        if (const QString dir = qEnvironmentVariable("HOURVANE_SHOT_DIR"); !dir.isEmpty() && !idsFirst) {
            QDir().mkpath(dir);
            win->resize(260, 420);
            win->grab().save(dir + QStringLiteral("/clock_saved_accounts.png"));
            EXPECT_TRUE(Projects()->Pending()) << "painting needs no rows";
        }

        // The list's warnings come when it is read.
        EXPECT_EQ(Projects()->RowCount(), 5);
        EXPECT_EQ(env.messageTexts().size(), idsFirst ? 0 : 1);
        EXPECT_EQ(GetSelectedID(Projects()), "P2");
    }
}

TEST_F(LazyRowsTest, WhateverNeedsTheRowsGetsTheWholeListWithTheSelectionKept)
{
    struct Need {
        const char* what;
        std::function<void(TClockPanel*)> use;
    };
    const std::vector<Need> needs = {
        {"opened", [](TClockPanel* p) { p->AccountRows->cboProject->showPopup(); }},
        {"quick-punch menu", [](TClockPanel* p) { OpenMenu(p->ProjectQuickPunchMenu()); }},
        {"rows counted", [](TClockPanel* p) { p->AccountRows->cboProject->RowCount(); }},
        {"model", [](TClockPanel* p) { p->AccountRows->cboProject->Model()->rowCount(); }},
    };
    for (bool idsFirst : {false, true})
        for (const Need& n : needs) {
            SCOPED_TRACE(std::string(n.what) + (idsFirst ? ", IDs first" : ", names first"));
            // A fresh start for each need, with only the project saved.
            StartOn(idsFirst, {}, "P2", {});
            int changes = 0, chosen = 0;
            // Both counters must stay at zero: reading the list must not look like the user
            // changing or choosing a project.
            QObject::connect(Projects(), &QComboBox::currentIndexChanged, [&] { ++changes; });
            QObject::connect(panel->AccountRows, &TAccountRows::projectChosen, [&] { ++chosen; });
            win->show();
            n.use(panel);
            EXPECT_FALSE(Projects()->Pending());
            EXPECT_EQ(Rows(Projects()), AllProjects(idsFirst));
            // In both orders the selection lands on index 2: Ledger/P2 among the names, P2/P2
            // among the IDs.
            EXPECT_EQ(Projects()->ItemIndex(), AllProjects(idsFirst).indexOf(idsFirst ? "P2/P2" : "Ledger/P2"));
            EXPECT_EQ(GetSelectedID(Projects()), "P2");
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(chosen, 0);
            // Closes the popup that the "opened" case leaves up, before the next start.
            Projects()->hidePopup();
        }
}

TEST_F(LazyRowsTest, KeysReadTheListBeforeTheyMoveInIt)
{
    struct Key {
        const char* what;
        std::function<void(TAccountCombo*)> press;
        QString selected;  // by names: Audit P3, Ledger P2, Website P1
    };
    // By name the list reads Audit, Ledger, Website. Starting on Ledger, Down must reach Website
    // (P1), Up must reach Audit (P3) and typing "Web" must find Website, which is only possible if
    // the keys read the whole list first.
    for (const Key& k : {Key{"typed", [](TAccountCombo* c) { QTest::keyClicks(c, "Web"); }, "P1"},
                         Key{"down", [](TAccountCombo* c) { QTest::keyClick(c, Qt::Key_Down); }, "P1"},
                         Key{"up", [](TAccountCombo* c) { QTest::keyClick(c, Qt::Key_Up); }, "P3"}}) {
        SCOPED_TRACE(k.what);
        StartOn(false, {}, "P2", {});
        win->show();
        Projects()->setFocus();
        k.press(Projects());
        EXPECT_EQ(Rows(Projects()), AllProjects(false));
        EXPECT_EQ(GetSelectedID(Projects()), k.selected);
    }
    // Moving on to the next control does not read it.
    StartOn(false, {}, "P2", {});
    win->show();
    Projects()->setFocus();
    // Tab only moves the focus, so the list stays unread.
    QTest::keyClick(Projects(), Qt::Key_Tab);
    EXPECT_TRUE(Projects()->Pending());
}

TEST(LazyRows, ASecondFillBeforeTheReadIsTheOneRead)
{
    TestEnv env;
    AddClient("C1", "Acme");
    AddClient("C2", "Bolt");
    AddProject("P1", "", "C1");  // read, it would warn
    AddProject("P2", "Bolt shop", "C2");
    AddProject("P3", "Internal");
    TAccountCombo c;
    // The second fill replaces the first before anything reads it, so only C2's list (P2 and the
    // client-less P3) is ever read and P1's empty description never warns.
    c.SetReadWhenNeeded(true);
    FillProjects(&c, "C1", true);
    // Selecting by ID already works while the list is pending.
    EXPECT_TRUE(SelectByID(&c, "P1"));
    FillProjects(&c, "C2", true);
    EXPECT_EQ(GetSelectedID(&c), "") << "a fill selects nothing";
    EXPECT_TRUE(SelectByID(&c, "P3"));
    EXPECT_EQ(Rows(&c), (QStringList{"/", "Bolt shop/P2", "Internal/P3"}));
    EXPECT_EQ(GetSelectedID(&c), "P3");
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}

TEST(LazyRows, AnIdTheListDoesNotHoldSelectsNothing)
{
    TestEnv env;
    Config->LoginID = "ann";
    AddClient("C1", "Acme");
    AddProject("P1", "Acme site", "C1");
    AddProject("P2", "Closed", "C1", {.active = false});
    AddProject("P3", "Bolt shop", "C2");
    AddProject("P4", "Bob's", "C1");
    // Of the cases, P2 is assigned but inactive, P3 is assigned but belongs to C2, and P4 belongs
    // to C1 but is not assigned to ann.
    for (const char* p : {"P1", "P2", "P3"})
        AssignProject("ann", p);
    struct Case {
        const char* id;
        bool listed;
    };
    // ann's active projects of C1 or of no client: P1 only.
    for (const Case& k : {Case{"P1", true}, Case{"P2", false}, Case{"P3", false}, Case{"P4", false},
                          Case{"P9", false}, Case{"p1", false}, Case{"", false}}) {
        SCOPED_TRACE(k.id);
        TAccountCombo c;
        c.SetReadWhenNeeded(true);
        FillProjects(&c, "C1", true);
        // Each case starts with P1 selected, so a false answer shows that the selection is cleared
        // rather than left on P1.
        SelectByID(&c, "P1");
        // The lower-case "p1" case expects an ID to match only in its exact case, and the empty ID
        // selects nothing.
        EXPECT_EQ(SelectByID(&c, k.id), k.listed);
        EXPECT_EQ(GetSelectedID(&c), k.listed ? QString(k.id) : QString());
        EXPECT_EQ(c.currentText(), k.listed ? "Acme site" : "");
        // None of these calls read the list: it is still pending.
        EXPECT_TRUE(c.Pending());
        // Read, the list agrees.
        EXPECT_EQ(FindListIndex(k.id, &c) >= 0, k.listed);
        // Once read, P1 sits at index 1 after the blank row, and an ID the list does not hold
        // leaves no row selected (-1).
        EXPECT_EQ(c.ItemIndex(), k.listed ? 1 : -1);
    }
}

TEST(LazyRows, AFailingReadIsShownWhenTheListIsNeeded)
{
    TestEnv env;
    AddProject("P1", "Alpha");
    TAccountCombo c;
    c.SetReadWhenNeeded(true);
    FillProjects(&c);
    // Dropping the table after the fill makes the deferred read fail.
    ExecSql(DM->Db(), "DROP TABLE Projects");
    // The failed read shows one warning, ends the pending state so it is not tried again for this
    // fill, and leaves only the blank row.
    EXPECT_FALSE(SelectByID(&c, "P1"));
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(c.Pending()) << "read once per fill";
    EXPECT_EQ(Rows(&c), QStringList{"/"});
}
