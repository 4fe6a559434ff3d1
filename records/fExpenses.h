#pragma once
#include <QDate>
#include <QDialog>
#include <vector>

#include "records/Expenses.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// "Expenses Form": the expenses of the main window's day and account, one shown in the boxes.
class TfrmExpenses : public QDialog {
    Q_OBJECT
public:
    // The main window's account and day; the window cannot change them.
    TfrmExpenses(QWidget* parent = nullptr, const QString& project = {}, const QString& task = {},
                 const QString& client = {}, const QDate& day = {});

    QString Project, Task, Client;
    QDate Day;

    QLabel *lblID, *lblDescription, *lblClient, *lblProject, *lblTask, *lblLoginID, *lblInvoice, *lblAmount,
        *lblCurrency, *lblDate;
    QLineEdit *edtID, *edtDescription, *edtClient, *edtProject, *edtTask, *edtLoginID, *edtInvoice, *edtAmount,
        *edtCurrency;
    QDateEdit* dtpDate;
    QPushButton *btnNew, *btnSave, *btnDelete;
    QCheckBox *chkNewAfterSave, *chkClearFields;
    QTableWidget* grdExpenses;
    QMenu* mnuList;
    QAction *mnuLoadExpense, *mnuDeleteExpense;

    static constexpr int HelpTopic = 160;

    // Handlers, public so that the window can be driven like a user would.
    void LoadExpense();
    bool SaveExpense();
    void NewExpense();
    void DeleteExpense();
    void mnuDeleteExpenseClick();
    const std::vector<ExpenseRow>& ListedRows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void BuildControls();
    void FormShow();
    void RefreshList();
    bool MayClose();
    std::vector<ExpenseRow> m_rows;
    bool m_shown = false;
    bool m_readOnly = false;
    bool m_filling = false;
};

// The main window's "Expense entry" button and "Manage E&xpenses" entry.
void ShowExpenses(QWidget* parent, const QString& project, const QString& task, const QString& client, const QDate& day);
