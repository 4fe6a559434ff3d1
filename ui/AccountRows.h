#pragma once
#include <QStringList>
#include <QWidget>
#include <vector>

#include "clock/AccountRules.h"

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TAccountCombo;

// The client, project and task rows of a window that picks an account: a label, a selector and
// a "+" button each, placed by the firm's ranks, named by its terms and switched off by its
// settings (AccountRules.h). Controls keep the names language files and tests know them by.
class TAccountRows : public QWidget, public AccountRowsView {
    Q_OBJECT
public:
    // selectorWidth: the selectors' least width. wording: how "+" words a task refusal.
    TAccountRows(QWidget* parent, int selectorWidth, TTaskWording wording = TTaskWording::Plural);

    // Column order (a swap empties the lists: the window refills them), type-ahead, terms and
    // the rows' places.
    void ApplySettings();
    void ApplyColumnOrder();
    void ApplyTypeAhead();
    // Labels and accessible names: the firm's terms in English.
    void ApplyTerms();
    // Rows by rank, switched-off rows closed up, the tab order through them.
    void PlaceRows();
    // The tab order runs from before through the rows shown in their order, then after.
    void SetTabNeighbours(QWidget* before, std::vector<QWidget*> after);

    QWidget* Row(TAccountKind kind) const;
    QLabel* Label(TAccountKind kind) const;
    TAccountCombo* Selector(TAccountKind kind) const;
    QToolButton* Button(TAccountKind kind) const;

    // AccountRowsView
    QString SelectedClientID() const override;
    QString SelectedProjectID() const override;
    QString SelectedTaskID() const override;
    bool SelectClient(const QString& id) override;
    bool SelectProject(const QString& id) override;
    bool SelectTask(const QString& id) override;
    bool Lists(TAccountKind kind, const QString& id) const override;
    void FillClientList() override;
    void FillProjectList(const QString& clientID, bool limitToClient) override;
    void FillTaskList(const QString& projectID) override;

    QWidget *rowClient = nullptr, *rowProject = nullptr, *rowTask = nullptr;
    QLabel *lblClient = nullptr, *lblProject = nullptr, *lblTask = nullptr;
    TAccountCombo *cboClient = nullptr, *cboProject = nullptr, *cboTask = nullptr;
    QToolButton *btnNewClient = nullptr, *btnNewProject = nullptr, *btnNewTask = nullptr;

signals:
    // A person chose a row (filling and selecting by the program do not count).
    void clientChosen();
    void projectChosen();
    void taskChosen();
    // The "+" button added an account: the window refills its lists; the new row is selected
    // after and reported as chosen.
    void accountAdded(TAccountKind kind, const QString& id);

private:
    void NewAccount(TAccountKind kind);
    void SetTabOrder();

    QVBoxLayout* m_layout = nullptr;
    TTaskWording m_wording;
    QWidget* m_tabBefore = nullptr;
    std::vector<QWidget*> m_tabAfter;
};

// The parts around the rows that a window booking time on a day shows, added to its layout.
// "Date" and the day picker (pickerName), which shows numbers in the user's order, never month names.
QDateEdit* AddDateRow(QWidget* window, QBoxLayout* layout, const char* pickerName, QLabel** label);
// The sunken box "spBox" with the rows at its top; its own layout takes what the window shows below them.
QFrame* AddRowsBox(QWidget* window, QBoxLayout* layout, TAccountRows* rows);
// The comment box (cboComments) with its label: typed text, offered from its list.
QComboBox* MakeCommentBox(QWidget* parent, QLabel** label);
// The comments the box's list offers, top first.
QStringList ListedComments(const QComboBox* box);
