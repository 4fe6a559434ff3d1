#pragma once
#include <QDate>

#include "records/Expenses.h"
#include "ui/RecordWindow.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TAccountRows;

// "Expenses Form": the expenses of the main window's day and account, one shown in the boxes.
// The shown expense's client, project and task are chosen in the account rows.
class TfrmExpenses : public TRecordWindow {
    Q_OBJECT
public:
    // The main window's account and day: the list's and a new expense's.
    TfrmExpenses(QWidget* parent = nullptr, const QString& project = {}, const QString& task = {},
                 const QString& client = {}, const QDate& day = {});

    QString Project, Task, Client;
    QDate Day;

    QLabel *lblID, *lblDescription, *lblLoginID, *lblInvoice, *lblAmount, *lblCurrency, *lblDate;
    QLineEdit *edtID, *edtDescription, *edtLoginID, *edtInvoice, *edtAmount, *edtCurrency;
    TAccountRows* AccountRows;  // client, project and task
    QDateEdit* dtpDate;
    QPushButton *btnNew, *btnSave, *btnDelete, *btnHelp, *btnOK, *btnClose;
    QCheckBox *chkNewAfterSave, *chkClearFields;
    QTableView* grdExpenses;
    TPagedList* List;
    QMenu* mnuList;
    QAction *mnuLoadExpense, *mnuDeleteExpense;

    static constexpr int HelpTopic = 160;

    // Handlers, public so that the window can be driven like a user would.
    void LoadExpense();
    bool SaveExpense();
    void NewExpense();
    void DeleteExpense();
    void mnuDeleteExpenseClick();
    // "&OK": saves the shown changes, then closes; a refused save keeps the window open.
    void OKClick();

protected:
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return SaveExpense(); }
    void done(int r) override;

private:
    void BuildControls();
    void RefreshList();
    void ShowAccount(const QString& client, const QString& project, const QString& task);
    bool m_readOnly = false;
    bool m_filling = false;
    bool m_leaving = false;  // the save question is answered: closing asks nothing more
};

// The main window's "Expense entry" button and "Manage E&xpenses" entry.
void ShowExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client, const QDate& day);
