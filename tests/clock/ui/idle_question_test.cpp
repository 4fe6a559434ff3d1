/*
 * Checks the question the clock puts to a user coming back after being away: the dialog's text,
 * the keys that answer it, the countdown that answers it on its own, and how an absence across
 * midnight is shown. The first test goes through TIdleQuestionWindow::Ask, which runs the dialog
 * modally, so the dialog is inspected and answered from the OnModal callback before Ask returns.
 * The other tests build TfrmIdleQuestion directly and drive its countdown by calling CountDownTick
 * by hand instead of waiting on the timer.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "TestEnv.h"
#include "WindowTest.h"
#include "base/TimeText.h"
#include "clock/fIdleQuestion.h"
#include "settings/Config.h"

namespace {
// Both on the same day and 35 minutes apart, so the label is expected to show both times with
// seconds and the minute count 35.
const QDateTime kAway(QDate(2024, 3, 11), QTime(10, 10)), kBack(QDate(2024, 3, 11), QTime(10, 45));

TEST(IdleQuestion, AnsweredFromTheKeyboard)
{
    TestEnv env;
    // 24-hour display keeps the expected "10:10:00" and "10:45:00" free of any am/pm text.
    Config->b24Hour = true;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        AwayAnswer answer;
    };
    const Case cases[] = {
        {"Alt+K", Qt::Key_K, Qt::AltModifier, AwayAnswer::Keep},
        {"Alt+D", Qt::Key_D, Qt::AltModifier, AwayAnswer::Drop},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, AwayAnswer::Split},
        {"Enter", Qt::Key_Return, Qt::NoModifier, AwayAnswer::Keep},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, AwayAnswer::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The question as the clock asks it: modal, over its window.
        TIdleQuestionWindow asker(nullptr);
        bool shown = false;
        OnModal<TfrmIdleQuestion>([&](TfrmIdleQuestion* w) {
            shown = true;
            EXPECT_TRUE(w->lblAway->text().contains(QStringLiteral("10:10:00")));
            EXPECT_TRUE(w->lblAway->text().contains(QStringLiteral("10:45:00")));
            EXPECT_TRUE(w->lblAway->text().contains(QStringLiteral("35")));
            QApplication::setActiveWindow(w);
            // The key goes to the focused widget when there is one, otherwise to the dialog
            // itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key(c.key), c.mods);
        });
        // Escape is expected to keep the time, just as Enter does, and not to drop it.
        EXPECT_EQ(asker.Ask(kAway, kBack), c.answer);
        EXPECT_TRUE(shown);
    }
}

TEST(IdleQuestion, NobodyAnsweringKeepsTheTime)
{
    TestEnv env;
    // The last argument starts the countdown at 3, and the label is expected to show how many
    // ticks are left.
    TfrmIdleQuestion dlg(kAway, kBack, nullptr, 3);
    dlg.show();
    EXPECT_TRUE(dlg.tmrCountDown.isActive());
    EXPECT_TRUE(dlg.lblCountDown->text().contains(QStringLiteral("3")));
    Shoot(&dlg, QStringLiteral("idle_question.png"));
    // 3 goes to 2 and then to 1 with the dialog still up; the third tick closes it as accepted
    // with Keep and stops the timer.
    dlg.CountDownTick();
    dlg.CountDownTick();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.lblCountDown->text().contains(QStringLiteral("1")));
    dlg.CountDownTick();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Answer(), AwayAnswer::Keep);
    EXPECT_FALSE(dlg.tmrCountDown.isActive());
}

TEST(IdleQuestion, AcrossMidnightNamesTheDay)
{
    TestEnv env;
    Config->b24Hour = true;
    // 23:50 to 01:00 on the next day is 70 minutes, and because the return falls on another day
    // the start is expected to carry its date in the locale's short format.
    TfrmIdleQuestion dlg(QDateTime(QDate(2024, 3, 11), QTime(23, 50)), QDateTime(QDate(2024, 3, 12), QTime(1, 0)));
    dlg.show();
    const QString day = QLocale().toString(QDate(2024, 3, 11), QLocale::ShortFormat);
    EXPECT_TRUE(dlg.lblAway->text().contains(day + QStringLiteral(" 23:50:00"))) << dlg.lblAway->text().toStdString();
    EXPECT_TRUE(dlg.lblAway->text().contains(QStringLiteral("(70 ")));
}
}  // namespace
