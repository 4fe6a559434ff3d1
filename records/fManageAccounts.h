#pragma once
#include <QHash>

#include "records/AccountManager.h"
#include "ui/RecordWindow.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TAccountCombo;

// "Manage Clients", "Manage Projects", "Manage Tasks" and "Manage Items": one window whose
// boxes come from the table's member description. A list picks a record, the boxes beside it
// show it, and New, Edit, Save and Delete move it between browsing, entering and editing.
class TfrmManageAccounts : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmManageAccounts(ManagerKind kind, QWidget* parent = nullptr);

    const AccountMember& member;
    QLabel* lblList;
    TAccountCombo* cboList;  // the records, shown while browsing
    QLineEdit* edtID;        // in its place while a record is entered or edited
    TAccountCombo* cboParent = nullptr;  // the client of a project, the project of a task
    QLabel* lblParent = nullptr;
    QCheckBox* chkActive = nullptr;
    QPushButton *btnNew, *btnEdit, *btnSave, *btnDelete, *btnHelp, *btnOK;

    // The ID of the record being edited; empty while browsing or entering a new one.
    QString sOldID;

    // The box of a column: a line edit, a date picker, the parent list or the check box.
    QWidget* FieldBox(const QString& column) const;
    QLineEdit* Edit(const QString& column) const;
    QDateEdit* DatePicker(const QString& column) const;

    void ShowRecord(const QString& id);
    void ClearFields();
    void LockFields(bool lock);
    // Checks and stores; false when refused or declined (the window keeps its state).
    bool SaveRecord();

public slots:
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    void FormShow() override;
    bool HasUnsaved() const override;
    bool Save() override { return SaveRecord(); }

private:
    void FillList(const QString& parentOfTasks = {});
    void FillParentList();
    void IDBoxLeft();
    void Browse();
    void ListChanged();
    AccountValues BoxValues() const;
    void ShowValues(const AccountValues& values);
    void SetEditDelete(bool on);

    QHash<QString, QWidget*> m_boxes;
    QWidget* m_panel = nullptr;
    // The parent a shown record names when the list does not offer it (inactive or missing):
    // kept unless the user picks another.
    QString m_keptParent;
};

// Opens the manager modally; true when the user may open it and it was shown.
bool ShowAccountManager(QWidget* parent, ManagerKind kind);
