#pragma once
#include <QStringList>
#include <functional>

#include "clock/AccountRules.h"
#include "entry/HoursEntry.h"
#include "ui/RecordWindow.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QStatusBar;
class TAccountRows;

// Manual entry of whole hours on a day: each save books one finished time record that
// starts at midnight of the picked day. Stays open for further entries until closed.
class TfrmHours : public TRecordWindow {
    Q_OBJECT
public:
    // comments: the main window's comment list, offered here as well.
    explicit TfrmHours(QWidget* parent = nullptr, const QStringList& comments = {});

    // Set when a client, project or task was added from here: the clock's lists need a refill.
    bool UpdatedAccounts = false;
    // The tables written from here (accounts added, hours booked), once each.

    // Windows of other parts of the program; a View entry without its hook stays disabled.
    static std::function<void(QWidget* owner)> OpenReports;
    static std::function<void(QWidget* owner)> OpenDataManager;

    // Handlers, public so that the window can be driven like a user would.
    void edtHoursExit();
    // True when a record was written.
    bool btnSaveClick();
    QStringList CommentItems() const;

    QMenuBar* MainMenu = nullptr;
    QAction *mnuExit = nullptr, *mnuReports = nullptr, *mnuDataManager = nullptr, *mnuAddHoursHelp = nullptr,
            *mnuContents = nullptr, *mnuKeywordSearch = nullptr;
    QLabel* lblDate = nullptr;
    QDateEdit* dtpDate = nullptr;
    QFrame* spBox = nullptr;
    TAccountRows* AccountRows = nullptr;  // client, project and task
    QFrame* spDivider = nullptr;
    QLabel* lblComments = nullptr;
    QComboBox* cboComments = nullptr;
    QLabel* lblHours = nullptr;
    QLineEdit* edtHours = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;

signals:
    // A save put its comment at the top of the list: the clock's list becomes this one.
    void commentsChanged(const QStringList& items);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void AccountAdded(TAccountKind kind);
};

// The "Add Hou&rs" command of the main window: the window runs modally with the clock's comment
// list, and each list a save makes reaches takeComments. What it writes the data layer announces,
// so the clock refills its lists and totals.
void ShowAddHours(QWidget* owner, const QStringList& comments,
                  const std::function<void(const QStringList&)>& takeComments = {});
