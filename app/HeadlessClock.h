#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "clock/ClockCommands.h"
#include "clock/ClockLogic.h"
#include "clock/ClockView.h"
#include "clock/Totals.h"
#include "data/DataFns.h"

// The clock area without a window, for commands from a terminal: plain fields, with the
// selectors' lists read from the database only when a selection is checked against them.
class THeadlessClockView : public ClockView {
public:
    QDate WorkingDay() const override { return m_day; }
    QString CaptionText() const override { return m_caption; }
    QString InText() const override { return m_in; }
    void SetInText(const QString& t) override { m_in = t; }
    QString OutText() const override { return m_out; }
    void SetOutText(const QString& t) override { m_out = t; }
    void SetOutEnabled(bool) override {}

    QString SelectedClientID() const override { return m_client; }
    QString SelectedProjectID() const override { return m_project; }
    QString SelectedTaskID() const override { return m_task; }
    bool SelectClient(const QString& id) override { return Pick(TAccountKind::Client, m_client, id); }
    bool SelectProject(const QString& id) override { return Pick(TAccountKind::Project, m_project, id); }
    bool SelectTask(const QString& id) override { return Pick(TAccountKind::Task, m_task, id); }
    bool Lists(TAccountKind kind, const QString& id) const override;
    void FillClientList() override;
    void FillProjectList(const QString& clientID, bool limitToClient) override;
    void FillTaskList(const QString& projectID) override;

    QString SelectedItemID() const override { return m_item; }
    QString AmountText() const override { return m_amount; }
    void SetAmountText(const QString& t) override { m_amount = t; }
    bool SelectItem(const QString& id) override;
    bool SelectAmount(const QString& text) override;
    void ClearAccountFields() override;
    void FillItemList() override { m_items.reset(); }
    void BuildQuickPunchMenus() override {}
    void SelectShownRow(TAccountKind kind, const QString& text) override;
    void SetProjectSelectorEnabled(bool) override {}
    QString ProjectDescription(const QString& projectID) const override;

    QString CommentText() const override { return m_comment; }
    void SetCommentText(const QString& t) override { m_comment = t; }
    void SetCommentsEnabled(bool) override {}
    bool CommentHistoryContains(const QString& text) const override;
    void InsertCommentHistoryTop(const QString& text) override;
    void SelectComment(const QString& text) override { m_comment = text; }

    QString TimeSpentText() const override { return m_spent; }
    void SetTimeSpentText(const QString& t) override { m_spent = t; }
    QString DayTotalText() const override { return m_dayTotal; }
    void SetDayTotalText(const QString& t) override { m_dayTotal = t; }
    QString ProjTotalText() const override { return m_projTotal; }
    void SetProjTotalText(const QString& t) override { m_projTotal = t; }
    void RefreshTotals() override;
    void SetTrayState(bool, const QString&) override {}
    void SetEditLastEnabled(bool) override {}
    void SetCancelChargeEnabled(bool) override {}
    void SetPreviousAccountEnabled(bool) override {}
    void SetPauseEnabled(bool) override {}
    bool PauseInProgress() const override { return false; }
    void EndPause() override {}
    void StartAutoPunchOutTimer() override {}
    void StopAutoPunchOutTimer() override {}
    void SetTotalsTimerRunning(bool) override {}
    void AddRecentAccount(const QString& clientID, const QString& projectID, const QString& taskID) override;
    void SetWorkingDay(const QDate& day) override { m_day = day; }
    void SetCaptionText(const QString& caption) override { m_caption = caption; }

    // Set by the owner: the totals routine RefreshTotals runs.
    TTotals* totals = nullptr;
    // Off for a command that does not show the day's totals: they would be read for nothing.
    bool showsTotals = true;

private:
    bool Pick(TAccountKind kind, QString& selection, const QString& id);
    const AccountList& List(TAccountKind kind) const;

    QDate m_day;
    QString m_caption = QStringLiteral("Hourvane");
    QString m_in, m_out, m_client, m_project, m_task, m_item, m_amount, m_comment;
    QString m_spent, m_dayTotal, m_projTotal;
    QString m_projectsClient, m_tasksProject;
    bool m_projectsLimited = false;
    mutable std::optional<AccountList> m_clients, m_projects, m_tasks, m_items;
    mutable std::optional<QStringList> m_comments;
};

// The clock as the window restores it at start-up (the open charge of the login shown, the
// last selection chosen), ready for one command.
class THeadlessClock {
public:
    THeadlessClock();
    void Restore();
    // The selection becomes the current accounts of the settings, as the window keeps them.
    void SaveSelection();

    THeadlessClockView view;
    TClockLogic logic{view};
    TTotals totals{view, logic};
    TClockCommands commands{view, logic, totals};
};
