/*
 * Tests the tips window: shown at start from the configured starting tip, moved with Enter,
 * Previous and Next, and wrapping past either end. Its show-at-start box is written straight to
 * the settings, and the tip after the last one shown is kept in the user's settings file. Other
 * tests cover the empty case and, in German, opening from the Help menu and that each shipped tip
 * is a translatable message. OpenTips pumps events and returns the window only while it is
 * visible.
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QKeySequence>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "WindowTest.h"
#include "app/fMain.h"
#include "app/fTips.h"
#include "settings/Config.h"
#include "settings/Tips.h"
#include "ui/LangTemplate.h"

namespace {
// The build's program folder holds the shipped files, the tips among them.
QString ShippedFolder() { return QFileInfo(QStringLiteral(HOURVANE_BINARY)).absolutePath() + QLatin1Char('/'); }

TfrmTips* OpenTips(const TfrmMain& w)
{
    // A few rounds of events let work queued by earlier events, such as showing the window, happen
    // before it is looked for.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    auto* tips = w.findChild<TfrmTips*>();
    // A closed tips window may still be a child of the main window; counting only a visible one
    // lets callers check that it closed.
    return tips && tips->isVisible() ? tips : nullptr;
}
}  // namespace

TEST(Tips, ShownAtStartFromTheStartingTipAndTheNextOneAndTheBoxAreKept)
{
    TestEnv env;
    Config->AppPath = ShippedFolder();
    const QStringList tips = ShippedTips();
    ASSERT_GE(tips.size(), 5) << "the shipped tips";
    Config->ShowTips = true;
    // Tips count from 1, so tip 3 is the third shipped line, tips.at(2).
    Config->StartingTip = 3;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.ShowOnStart();
    TfrmTips* frm = OpenTips(w);
    ASSERT_TRUE(frm) << "no tips window at start";
    EXPECT_EQ(frm->ShownTip(), 3);
    EXPECT_EQ(frm->lblTip->text(), tips.at(2));
    Shoot(frm, QStringLiteral("tips.png"));

    // Enter reads on, Previous goes back, the box is cleared, Escape closes; each control has a
    // letter of its own to reach it by.
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    QTest::keyClick(frm, Qt::Key_Return);
    EXPECT_EQ(frm->ShownTip(), 4);
    EXPECT_EQ(frm->lblTip->text(), tips.at(3));
    QTest::keyClick(frm, Qt::Key_Return);
    auto* previous = frm->findChild<QPushButton*>(QStringLiteral("btnPrevious"));
    ASSERT_TRUE(previous);
    previous->click();
    // The second Enter moved to tip 5, so two clicks on Previous bring it back to 3.
    previous->click();
    EXPECT_EQ(frm->ShownTip(), 3);
    auto* box = frm->findChild<QCheckBox*>(QStringLiteral("chkShowTips"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    QStringList keys;
    for (QAbstractButton* b : frm->findChildren<QAbstractButton*>())
        keys << QKeySequence::mnemonic(b->text()).toString();
    // The check box is a QAbstractButton too, so it is one of the four controls that each need a
    // distinct, non-empty mnemonic.
    EXPECT_EQ(keys.size(), 4);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 4) << keys.join(' ').toStdString();
    EXPECT_FALSE(keys.contains(QString())) << keys.join(' ').toStdString();
    box->click();
    EXPECT_FALSE(Config->ShowTips) << "the box is the setting at once";
    QTest::keyClick(frm, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(OpenTips(w)) << "Escape closes the tips";

    // Kept in the user's settings file: the tip after the one last shown, and the box.
    Config->ShowTips = true;
    // Changed in memory only; reading the user's settings back must restore the saved values: the
    // box cleared and tip 4, the one after tip 3 last shown.
    Config->StartingTip = 1;
    Config->LoadUserSettings();
    EXPECT_FALSE(Config->ShowTips);
    EXPECT_EQ(Config->StartingTip, 4);

    // Off: no tips at the next start, but the Help menu still has them, at the kept tip.
    AllowClose = false;
    TfrmMain again;
    ASSERT_TRUE(again.Initialize());
    again.ShowOnStart();
    EXPECT_FALSE(OpenTips(again));
    QAction* entry = again.Action(QStringLiteral("mnuTips"));
    ASSERT_TRUE(entry);
    entry->trigger();
    frm = OpenTips(again);
    ASSERT_TRUE(frm) << "the Help menu opens the tips";
    EXPECT_EQ(frm->ShownTip(), 4);
    frm->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    EXPECT_FALSE(OpenTips(again));
}

TEST(Tips, CountOnPastEitherEnd)
{
    TestEnv env(false);
    const QStringList three{"one", "two", "three"};
    const struct {
        int starting, shown;
    } cases[] = {{1, 1}, {3, 3}, {4, 1}, {0, 3}, {65535, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.starting);
        Config->StartingTip = static_cast<quint16>(c.starting);
        TfrmTips frm(nullptr, three);
        EXPECT_EQ(frm.ShownTip(), c.shown);
        EXPECT_EQ(frm.lblTip->text(), three.at(c.shown - 1));
        frm.findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
        // Next wraps from the last to the first: shown 3 gives 3 % 3 + 1 = 1.
        EXPECT_EQ(frm.ShownTip(), c.shown % 3 + 1);
        // The kept tip is one past the one now shown: after Next from 3 the window shows 1 and
        // keeps 2.
        EXPECT_EQ(Config->StartingTip, (c.shown % 3 + 1) % 3 + 1) << "the tip after the one shown";
        frm.findChild<QPushButton*>(QStringLiteral("btnPrevious"))->click();
        frm.findChild<QPushButton*>(QStringLiteral("btnPrevious"))->click();
        // Two clicks back from the tip after the shown one land one before it, wrapping: shown 1
        // goes to 2, then 1, then 3.
        EXPECT_EQ(frm.ShownTip(), c.shown == 1 ? 3 : c.shown - 1);
    }
}

TEST(Tips, WithoutTipsTheWindowSaysSoAndCannotMove)
{
    TestEnv env(false);
    // No tips file can be found in a folder that does not exist, so the window has nothing to
    // show.
    Config->AppPath = env.home() + QStringLiteral("/nowhere/");
    EXPECT_TRUE(ShippedTips().isEmpty());
    TfrmTips frm;
    EXPECT_EQ(frm.ShownTip(), 0);
    EXPECT_EQ(frm.lblTip->text(), "There are no tips to show.");
    EXPECT_FALSE(frm.findChild<QPushButton*>(QStringLiteral("btnNext"))->isEnabled());
    EXPECT_FALSE(frm.findChild<QPushButton*>(QStringLiteral("btnPrevious"))->isEnabled());
}

TEST(Tips, InGermanTheTipsAreTheLanguageFilesLinesAndInTheTemplate)
{
    TestEnv env;
    Config->AppPath = ShippedFolder();
    const QStringList tips = ShippedTips();
    ASSERT_FALSE(tips.isEmpty());
    // Every shipped tip has to appear as a whole message among the template's translatable
    // messages.
    const QStringList messages = TranslatableMessages();
    for (const QString& t : tips)
        EXPECT_TRUE(messages.contains(t)) << "not in the template: " << t.toStdString();

    Config->Language = QStringLiteral("German");
    Config->ShowTips = false;
    Config->StartingTip = 1;
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    w.show();
    w.Action(QStringLiteral("mnuTips"))->trigger();
    TfrmTips* frm = OpenTips(w);
    ASSERT_TRUE(frm);
    EXPECT_EQ(frm->windowTitle(), "Tipps");
    // The German tip is checked only by its opening words, so the rest of the translated line can
    // change freely.
    EXPECT_TRUE(frm->lblTip->text().startsWith("Stempeln Sie ein")) << frm->lblTip->text().toStdString();
    EXPECT_EQ(frm->findChild<QCheckBox*>(QStringLiteral("chkShowTips"))->text(), "&Tipps beim Start anzeigen");
    QSet<QString> keys;
    for (QAbstractButton* b : frm->findChildren<QAbstractButton*>())
        keys << QKeySequence::mnemonic(b->text()).toString();
    // A set keeps one entry per letter, so four entries means no two controls share an access key.
    EXPECT_EQ(keys.size(), 4) << "a letter of its own for each control in German too";
}
