#pragma once
#include <QStringListModel>
#include <QTreeWidget>
#include <vector>

#include "data/store/Accounts.h"
#include "security/Managers.h"
#include "ui/RecordWindow.h"

class QLabel;
class QListView;
class QPushButton;

// The account list's rows: plain IDs that drag out as a list of IDs.
class TAccountListModel : public QStringListModel {
    Q_OBJECT
public:
    using QStringListModel::QStringListModel;
    static const QString MimeType;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
};

// The tree of users: takes dropped accounts on a user (a top-level node) only.
class TUserTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

signals:
    void accountsDropped(QTreeWidgetItem* user, const QStringList& accounts);
    void assignRequested(QTreeWidgetItem* user);   // Enter on a user
    void deleteRequested(QTreeWidgetItem* item);   // Delete on an account
    void menuRequested(QTreeWidgetItem* item, const QPoint& globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QTreeWidgetItem* UserAt(const QPoint& pos) const;
};

// "Manage User Clients/Projects/Tasks": which accounts each user may charge time to.
class TfrmManageEmployeeAccounts : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmManageEmployeeAccounts(AccountKind accountType = AccountKind::Project, QWidget* parent = nullptr);

    AccountKind AccountType;

    QLabel *lblUsers, *lblAccounts;
    TUserTree* tvUsers;
    QListView* lstAccounts;
    TAccountListModel* Accounts;
    QPushButton *btnAssign, *btnHelp, *btnClose;

    // The selected accounts, in list order.
    QStringList SelectedAccounts() const;
    // Gives the user of a top-level node the accounts it does not show yet; other nodes refuse.
    void AssignTo(QTreeWidgetItem* user, const QStringList& accounts);
    // Asks, then removes an account node under a user with its row.
    void DeleteAssignment(QTreeWidgetItem* item);

protected:
    void FormShow() override;

private:
    void FillChildren(QTreeWidgetItem* user);
    void ShowMenu(QTreeWidgetItem* item, const QPoint& globalPos);
    QTreeWidgetItem* UserOf(QTreeWidgetItem* item) const;

    std::vector<UserNode> m_nodes;  // parallel to the tree's top-level nodes
};

// The Tools menu commands: the gate, then the window.
void ShowManageEmployeeAccounts(QWidget* parent, AccountKind accountType);
