#pragma once
#include <QString>
#include <vector>

#include "app/OptionsRules.h"
#include "ui/RecordWindow.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TMFStringGrid;

// A control the option table builds, found by its object name when first used.
template <class W>
class TOptionControl {
public:
    TOptionControl(const QObject* owner, const char* name) : m_owner(owner), m_name(name) {}
    W* get() const
    {
        if (!m_control)
            m_control = m_owner->findChild<W*>(QString::fromLatin1(m_name));
        return m_control;
    }
    W* operator->() const { return get(); }
    operator W*() const { return get(); }

private:
    const QObject* m_owner;
    const char* m_name;
    mutable W* m_control = nullptr;
};

// "Hourvane Configuration": every setting a user may change, on tabs. The option table
// (settings/OptionTable) gives the controls; the window adds the ones with rules of their own.
class TfrmOptions : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    static constexpr int HelpTopic = 1030;

    QTabWidget* pgcOptions;
    QWidget *tabGeneral, *tabWorkingDay, *tabBackup, *tabData, *tabReporting, *tabTerms, *tabTimeSheet, *tabBilling,
        *tabEmail, *tabNetwork;
    // The controls of their own
    QLabel* lblFontName;
    QPushButton* btnChangeFont;
    QGroupBox *grpVisible, *grpSecurity, *grpRound, *grpSmtp;
    QRadioButton *rbRoundUp, *rbRoundDown, *rbRoundNone;
    QLineEdit* edtRoundFactor;
    QPushButton* btnDefaults;
    TMFStringGrid* grdDefaultTSheet;
    QLabel* lblPasswordPlace;
    QPushButton *btnTestEmail, *btnViewLog;
    QPushButton *btnOK, *btnCancel, *btnHelp;

    // The table's controls that the window's own rules use.
    TOptionControl<QCheckBox> chkSecurity{this, "chkSecurity"}, chkLimitToWkgrp{this, "chkLimitToWkgrp"},
        chkDataReadOnly{this, "chkDataReadOnly"}, chkForceLogin{this, "chkForceLogin"},
        chkUsersViewReports{this, "chkUsersViewReports"}, chkAllowManualTimeEdits{this, "chkAllowManualTimeEdits"},
        chkAutoBackup{this, "chkAutoBackup"}, chkForceTask{this, "chkForceTask"},
        chkForceProject{this, "chkForceProject"}, chkAllowMultPunchIn{this, "chkAllowMultPunchIn"},
        chkTrackPrograms{this, "chkTrackPrograms"}, chkPunchInOnStart{this, "chkPunchInOnStart"},
        chkNotifyOnNearProjectCompletion{this, "chkNotifyOnNearProjectCompletion"}, chkUseMAPI{this, "chkUseMAPI"},
        chkAuthentication{this, "chkAuthentication"};
    TOptionControl<QLineEdit> edtDayStart{this, "edtDayStart"}, edtLunchStart{this, "edtLunchStart"},
        edtLunchEnd{this, "edtLunchEnd"}, edtDayEnd{this, "edtDayEnd"}, edtDayHours{this, "edtDayHours"},
        edtBackupEvery{this, "edtBackupEvery"}, edtSalesTax{this, "edtSalesTax"},
        edtInvoicePrefix{this, "edtInvoicePrefix"}, edtProjectTerm{this, "edtProjectTerm"},
        edtTaskTerm{this, "edtTaskTerm"}, edtClientTerm{this, "edtClientTerm"}, edtProjRank{this, "edtProjRank"},
        edtTaskRank{this, "edtTaskRank"}, edtClientRank{this, "edtClientRank"}, edtMinBill{this, "edtMinBill"},
        edtHost{this, "edtHost"}, edtPort{this, "edtPort"}, edtFrom{this, "edtFrom"}, edtDomain{this, "edtDomain"},
        edtLoginID{this, "edtLoginID"}, edtPassword{this, "edtPassword"}, edtTimeServer{this, "edtTimeServer"};
    TOptionControl<QComboBox> cboWeekStart{this, "cboWeekStart"}, cboSMTPSecurity{this, "cboSMTPSecurity"};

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

private:
    // A control of the option table, with its label and what stands in its form's field column.
    struct Built {
        const OptionRow* row;
        QWidget* control = nullptr;
        QLabel* label = nullptr;
        QWidget* field = nullptr;
    };
    void BuildOptions();
    std::vector<const Built*> Placed(OptionsTab tab, int place) const;
    // The place's options as rows of a form: a box and the words after it share a line.
    void AddRows(QFormLayout* form, QWidget* page, OptionsTab tab, int place);
    QGroupBox* Group(QWidget* page, const char* name, const QString& caption, int place);
    const Built* Option(const char* id) const;
    void Fill();
    void ApplyGates();
    void FollowMailBoxes();
    void LoadTimesheet();
    bool WriteTimesheet();
    void TimeLeft(QLineEdit* edit, QLineEdit* earlier);
    std::vector<Built> m_options;
    QFont m_chosenFont;
    int m_fontColor = 0;
    bool m_leaving = false;
};

// The Tools menu command: the configuration lock, then the dialog. True when it closed with OK.
bool ShowOptions(QWidget* parent);
