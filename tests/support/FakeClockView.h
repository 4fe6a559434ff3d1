/*
 * Stands in for the clock window in logic tests. Each ClockView call reads or writes a public
 * field, so a test arranges the view by assigning fields, runs the clock logic, then checks what
 * it left behind. Selections go through Pick against the matching list; fills and rebuilds only
 * record what was asked or count calls. BeginPause and EndPause keep pauseLook in step with the
 * paused flag. Nothing resets between calls, so earlier setup holds until the test overwrites it.
 */
#pragma once
#include <QStringList>

#include "clock/ClockView.h"
#include "clock/SpecialPunches.h"

// The clock area as plain fields: what a test sets is what the logic reads.
struct FakeClockView : ClockView {
    QDate day;
    QString caption = QStringLiteral("Hourvane");
    QString in, out;
    bool outEnabled = false;
    QString client, project, task, item, amount;
    // With these three entries, SelectAmount accepts "01" to "03" without any setup; any other
    // text clears the amount.
    QStringList clients, tasks, items, amounts{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    QString comment;
    bool commentsEnabled = false;
    QStringList commentHistory;
    QString timeSpent, dayTotal, projTotal;
    // Counts RefreshTotals calls without computing anything, so a test checks how often the logic
    // asked for fresh totals.
    int totalsRefreshed = 0;
    bool trayRunning = false;
    QString trayHint;
    bool editLast = true, cancelCharge = true, previousAccount = true, pause = false;
    bool paused = false;
    bool timerRunning = false;
    bool totalsTimerRunning = false;
    bool projectSelectorEnabled = true;
    QString filledTasksFor, filledProjectsFor;
    // FillClientList and FillItemList share listFills, so a count of 2 cannot tell which list was
    // filled.
    int listFills = 0, quickPunchMenuBuilds = 0;
    QStringList recent;

    QDate WorkingDay() const override { return day; }
    QString CaptionText() const override { return caption; }
    QString InText() const override { return in; }
    void SetInText(const QString& t) override { in = t; }
    QString OutText() const override { return out; }
    void SetOutText(const QString& t) override { out = t; }
    void SetOutEnabled(bool e) override { outEnabled = e; }
    QString SelectedClientID() const override { return client; }
    QString SelectedProjectID() const override { return project; }
    QString SelectedTaskID() const override { return task; }
    QString SelectedItemID() const override { return item; }
    QString AmountText() const override { return amount; }
    void SetAmountText(const QString& t) override { amount = t; }
    // An empty id always succeeds and clears the selection. An id missing from the list returns
    // false and keeps the previous choice. Example: client "C1", clients {"C1","C2"}, Pick "C9"
    // gives false and client stays "C1".
    static bool Pick(QString& sel, const QStringList& list, const QString& id)
    {
        if (id.isEmpty()) {
            sel.clear();
            return true;
        }
        if (!list.contains(id))
            return false;
        sel = id;
        return true;
    }
    bool SelectClient(const QString& id) override { return Pick(client, clients, id); }
    bool SelectTask(const QString& id) override { return Pick(task, tasks, id); }
    bool SelectItem(const QString& id) override { return Pick(item, items, id); }
    // Unlike Pick, an unlisted text clears the amount, and an empty text returns false.
    bool SelectAmount(const QString& t) override
    {
        amount = amounts.contains(t) ? t : QString();
        return !amount.isEmpty();
    }
    // Also clears the comment. The lists and history stay as they were.
    void ClearAccountFields() override
    {
        client.clear();
        project.clear();
        task.clear();
        item.clear();
        amount.clear();
        comment.clear();
    }
    void FillTaskList(const QString& p) override { filledTasksFor = p; }
    // An unlimited fill records an empty string, the same as a limited fill for an empty client
    // ID. The project selection is cleared either way.
    void FillProjectList(const QString& clientID, bool limit) override
    {
        filledProjectsFor = limit ? clientID : QString();
        project.clear();
    }
    void FillClientList() override { ++listFills; }
    void FillItemList() override { ++listFills; }
    void BuildQuickPunchMenus() override { ++quickPunchMenuBuilds; }
    // The lists show IDs: a quick-punch caption is the ID.
    void SelectShownRow(TAccountKind kind, const QString& text) override
    {
        // Every kind other than Project, Client included, lands on the task selection. The success
        // flag is dropped.
        kind == TAccountKind::Project ? (void)SelectProject(text) : (void)SelectTask(text);
    }
    bool Lists(TAccountKind kind, const QString& id) const override
    {
        // An empty id is never listed, even though Pick accepts it for selecting.
        if (id.isEmpty())
            return false;
        switch (kind) {
        case TAccountKind::Client: return clients.contains(id);
        case TAccountKind::Task: return tasks.contains(id);
        case TAccountKind::Project: break;
        }
        // With no projects set, every non-empty id counts as listed, matching what SelectProject
        // accepts.
        return projects.isEmpty() || projects.contains(id);
    }
    void SetProjectSelectorEnabled(bool e) override { projectSelectorEnabled = e; }
    QString ProjectDescription(const QString& p) const override { return QStringLiteral("Desc ") + p; }
    QString CommentText() const override { return comment; }
    void SetCommentText(const QString& t) override { comment = t; }
    void SetCommentsEnabled(bool e) override { commentsEnabled = e; }
    bool CommentHistoryContains(const QString& t) const override { return commentHistory.contains(t); }
    void InsertCommentHistoryTop(const QString& t) override { commentHistory.prepend(t); }
    void SelectComment(const QString& t) override { comment = t; }
    QString TimeSpentText() const override { return timeSpent; }
    void SetTimeSpentText(const QString& t) override { timeSpent = t; }
    QString DayTotalText() const override { return dayTotal; }
    void SetDayTotalText(const QString& t) override { dayTotal = t; }
    QString ProjTotalText() const override { return projTotal; }
    void SetProjTotalText(const QString& t) override { projTotal = t; }
    void RefreshTotals() override { ++totalsRefreshed; }
    void SetTrayState(bool running, const QString& hint) override
    {
        trayRunning = running;
        trayHint = hint;
    }
    void SetEditLastEnabled(bool e) override { editLast = e; }
    void SetCancelChargeEnabled(bool e) override { cancelCharge = e; }
    void SetPreviousAccountEnabled(bool e) override { previousAccount = e; }
    void SetPauseEnabled(bool e) override { pause = e; }
    bool PauseInProgress() const override { return paused; }
    // Resets the look together with the flag, so a test sees both pause states agree.
    void EndPause() override
    {
        paused = false;
        pauseLook = PauseLook(false);
    }
    void StartAutoPunchOutTimer() override { timerRunning = true; }
    void StopAutoPunchOutTimer() override { timerRunning = false; }
    void SetTotalsTimerRunning(bool run) override { totalsTimerRunning = run; }
    // One tab-joined string per call, e.g. "C1\tP1\tT1", so a test compares the whole account in
    // one value.
    void AddRecentAccount(const QString& c, const QString& p, const QString& t) override
    {
        recent << c + QLatin1Char('\t') + p + QLatin1Char('\t') + t;
    }

    // Projects the selector lists; empty means any project ID is listed.
    QStringList projects;
    // The ampersand marks a keyboard mnemonic, so a caption check must include it.
    QString editLastCaption = QStringLiteral("&Edit last time charge");
    bool depositWarning = false;
    TPauseLook pauseLook = PauseLook(false);
    void SetWorkingDay(const QDate& d) override { day = d; }
    void SetCaptionText(const QString& c) override { caption = c; }
    // With an empty list any id is taken, an empty one included. Otherwise Pick decides, and a
    // project missing from the list is refused.
    bool SelectProject(const QString& id) override
    {
        if (projects.isEmpty()) {
            project = id;
            return true;
        }
        return Pick(project, projects, id);
    }
    void BeginPause() override
    {
        paused = true;
        pauseLook = PauseLook(true);
    }
    void SetEditLastCaption(const QString& c) override { editLastCaption = c; }
    void SetDepositWarning(bool usedUp) override { depositWarning = usedUp; }
};
