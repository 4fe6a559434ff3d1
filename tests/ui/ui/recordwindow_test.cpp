/*
 * Tests the record-window frame through a probe window whose hooks only count how often the frame
 * calls them. The stored place is read back from the default ini file, and the answers queued on
 * TestEnv reply to the message boxes the window raises.
 */
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "ui/RecordWindow.h"

namespace {

// A window with nothing of its own but what the frame asks it for.
class TProbeWindow : public TRecordWindow {
public:
    explicit TProbeWindow(bool placeKept = true, bool fillEveryShow = false)
    {
        setObjectName(QStringLiteral("frmProbe"));
        SetPlaceKept(placeKept);
        SetFilledOnEveryShow(fillEveryShow);
    }
    // unsaved and saves decide what HasUnsaved and Save report; the three counters record each
    // hook call.
    bool unsaved = false, saves = true;
    int filled = 0, saved = 0, closed = 0;

protected:
    void FormShow() override { ++filled; }
    bool HasUnsaved() const override { return unsaved; }
    // Every attempt is counted, then success or failure is reported as saves says.
    bool Save() override { return ++saved, saves; }
    void Closing() override { ++closed; }
};

// The ini file is loaded afresh, so a place written on closing is seen; a Left key under frmProbe
// counts as a stored place.
bool PlaceStored()
{
    IniFile ini(Config->DefaultIniFile);
    ini.Load();
    return ini.HasKey(QStringLiteral("frmProbe"), QStringLiteral("Left"));
}

}  // namespace

TEST(RecordWindow, EveryWayOutAsksAboutUnsavedChangesFirst)
{
    struct Case {
        const char* what;
        bool unsaved;
        int answer;  // to "Save changes?"; none asked when nothing is unsaved
        bool saves;
        bool closes;
        int saved;
    } cases[] = {
        {"nothing unsaved", false, 0, true, true, 0},
        {"Yes and the save works", true, Btn::Yes, true, true, 1},
        {"Yes and the save fails", true, Btn::Yes, false, false, 1},
        {"No", true, Btn::No, true, true, 0},
        {"Cancel", true, Btn::Cancel, true, false, 0},
    };
    for (const Case& c : cases) {
        TestEnv env(false);
        TProbeWindow w;
        w.unsaved = c.unsaved;
        w.saves = c.saves;
        w.show();
        // An answer is queued only when the question is expected; with nothing unsaved, no box may
        // appear.
        if (c.unsaved)
            env.answers.push_back(c.answer);
        w.reject();
        EXPECT_EQ(env.messageTexts(), c.unsaved ? QStringList{"Save changes?"} : QStringList{}) << c.what;
        EXPECT_EQ(w.isVisible(), !c.closes) << c.what;
        EXPECT_EQ(w.saved, c.saved) << c.what;
        EXPECT_EQ(w.closed, c.closes ? 1 : 0) << c.what;
        // A failed save and Cancel leave the window open, and each case's own TestEnv leaves no
        // place behind.
        EXPECT_EQ(PlaceStored(), c.closes) << c.what;
    }
}

TEST(RecordWindow, FillsOnTheFirstShowOrEveryShowAndKeepsAPlaceOnlyWhenAsked)
{
    TestEnv env(false);
    {
        TProbeWindow once;
        once.show();
        once.hide();
        once.show();
        EXPECT_EQ(once.filled, 1);
        TProbeWindow every(false, true);
        every.show();
        every.hide();
        every.show();
        EXPECT_EQ(every.filled, 2);
        every.accept();
        // every keeps no place, and once has not been closed yet, so nothing is stored.
        EXPECT_FALSE(PlaceStored()) << "a window without a place leaves none behind";
    }
    {
        TProbeWindow placed;
        placed.show();
        placed.move(140, 90);
        placed.accept();
    }
    EXPECT_TRUE(PlaceStored());
    TProbeWindow again;
    again.show();
    // The place written by placed's accept is read back: 140,90.
    EXPECT_EQ(again.pos(), QPoint(140, 90));
}

TEST(RecordWindow, NamedMenusAndEntriesCarryTheirNamesAndReadableCaptions)
{
    TestEnv env(false);
    QMenuBar bar;
    QMenu* file = AddNamedMenu(&bar, "mnuFile", "&File");
    int chosen = 0;
    QAction* save = AddNamedAction(file, "mnuSaveAs", "Save &As...", &bar, [&chosen] { ++chosen; });
    QAction* fish = AddNamedAction(file, "mnuFish", "Fish && &Chips");
    EXPECT_EQ(file->objectName(), "mnuFile");
    EXPECT_EQ(file->menuAction()->objectName(), "mnuFile");
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(save->objectName(), "mnuSaveAs");
    // The caption is kept without its mnemonic and trailing dots, "Save &As..." giving "Save As",
    // while "&&" becomes a single "&".
    EXPECT_EQ(save->data().toString(), "Save As");
    EXPECT_EQ(fish->data().toString(), "Fish & Chips");
    save->trigger();
    EXPECT_EQ(chosen, 1);
}
