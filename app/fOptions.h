#pragma once
#include <QDialog>
#include <QHash>

#include "app/OptionsRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TMFStringGrid;

// "Hourvane Configuration": every setting a user may change, on tabs.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    static constexpr int HelpTopic = 1030;

    QTabWidget* pgcOptions;
    QWidget *tabGeneral, *tabWorkingDay, *tabBackup, *tabData, *tabReporting, *tabTerms, *tabTimeSheet, *tabBilling,
        *tabEmail, *tabNetwork;
    // General
    QLabel* lblFontName;
    QPushButton* btnChangeFont;
    QCheckBox *chkMinimizeToTray, *chkAlwaysOnTop, *chkLoadOnStart, *chkStartMinimized, *chkShowSplash, *chkAutoFill,
        *chkIDsInFirstColumn, *chkAllowManualTimeEdits, *chkAllowDateChange, *chkShowTips, *chkShowAllTasksIfUnassigned;
    QGroupBox *grpVisible, *grpSecurity;
    QCheckBox *chkClientVis, *chkTaskVis, *chkItemVis;
    QCheckBox *chkSecurity, *chkLimitToWkgrp, *chkDataReadOnly, *chkForceLogin, *chkUsersViewReports;
    // Working Day
    QLineEdit *edtDayStart, *edtLunchStart, *edtLunchEnd, *edtDayEnd, *edtDayHours;
    QComboBox* cboWeekStart;
    QCheckBox* chkIncludeLunchInDayPunch;
    // Backup
    QCheckBox* chkAutoBackup;
    QLineEdit *edtBackupEvery, *edtBackupDays, *edtDataBackupPath;
    // Data
    QLineEdit* edtDataPath;
    QComboBox* cboCSVFieldSeparator;
    QCheckBox *chkLogTimeHistoryChanges, *chkUseFieldNamesInCSVExport;
    // Reporting
    QRadioButton *rbRoundUp, *rbRoundDown, *rbRoundNone;
    QLineEdit *edtRoundFactor, *edtReportsPath, *edtSalesTax, *edtReportInterval, *edtInvoicePrefix,
        *edtLateInterestRate, *edtInterestDays;
    QCheckBox *chkDefaultPrevWeek, *chkAllowPrintedEdits, *chkArchiveAfterInvoice;
    // Terms
    QLineEdit *edtProjectTerm, *edtTaskTerm, *edtClientTerm, *edtProjRank, *edtTaskRank, *edtClientRank;
    QPushButton* btnDefaults;
    // Time Sheet
    TMFStringGrid* grdDefaultTSheet;
    // Billing
    QLineEdit *edtMinBill, *edtProjUpdateInterval, *edtPunchOutAfter;
    QCheckBox *chkPunchOutOnNewProject, *chkPunchOutOnNewTask, *chkPunchOutOnWindowsClose, *chkPunchInOnStart,
        *chkPunchOutOnProgramClose, *chkForceTask, *chkForceClient, *chkForceProject, *chkForceComments,
        *chkAllowMultPunchIn, *chkClearFieldsOnNewProject, *chkSimultaneousBilling, *chkClearFieldsOnPunchOut,
        *chkTrackPrograms, *chkAllowProjectChangeAfterPunchIn;
    // Email
    QCheckBox *chkNotifyOnNearProjectCompletion, *chkUseMAPI, *chkAuthentication;
    QGroupBox* grpSmtp;
    QLabel *lblLoginID, *lblPassword, *lblHost, *lblFrom, *lblDomain, *lblPort;
    QLineEdit *edtLoginID, *edtPassword, *edtHost, *edtFrom, *edtDomain, *edtPort;
    QLabel *lblSMTPSecurity, *lblPasswordPlace;
    QComboBox* cboSMTPSecurity;  // in the order of SmtpSecurity
    QPushButton *btnTestEmail, *btnViewLog;
    // Network
    QLineEdit* edtTimeServer;

    QPushButton *btnOK, *btnCancel, *btnHelp;

    // The controls' contents as the rules read them.
    OptionsEntries Entries() const;
    // The control that shows an entries member (by its name), and the page it is on.
    QWidget* FieldWidget(const QString& field) const;
    QWidget* PageOf(OptionsTab tab) const;

public slots:
    void btnOKClick();
    void btnDefaultsClick();
    void btnTestEmailClick();
    void btnViewLogClick();
    void btnChangeFontClick();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void Fill();
    void ApplyGates();
    void FollowMailBoxes();
    void LoadTimesheet();
    bool WriteTimesheet();
    void TimeLeft(QLineEdit* edit, QLineEdit* earlier);
    QHash<QString, QWidget*> m_fields;
    QFont m_chosenFont;
    int m_fontColor = 0;
    bool m_leaving = false;
};

// The Tools menu command: the configuration lock, then the dialog. True when it closed with OK.
bool ShowOptions(QWidget* parent);
