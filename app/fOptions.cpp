#include "app/fOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/MFStringGrid.h"
#include "mail/fMail.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmOptions"), [] { return new TfrmOptions; });

namespace {
QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& accessible, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    tabs->addTab(w, caption);
    return w;
}

// A line with a box and the words after it ("Backup every" [60] "minutes").
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : widgets) {
        c->setParent(w);
        l->addWidget(c);
    }
    l->addStretch();
    return w;
}

// A folder box with a "..." button that picks a folder.
QWidget* FolderRow(QWidget* parent, QLineEdit* edit, const char* buttonName)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(buttonName));
    b->setText(QStringLiteral("..."));
    b->setAccessibleName(edit->accessibleName() + QStringLiteral(" browse"));
    QObject::connect(b, &QToolButton::clicked, edit, [edit] {
        const QString dir = QFileDialog::getExistingDirectory(edit->window(), edit->accessibleName(), edit->text());
        if (!dir.isEmpty())
            edit->setText(IncludeTrailingDelimiter(dir));
    });
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    edit->setParent(w);
    b->setParent(w);
    l->addWidget(edit, 1);
    l->addWidget(b);
    return w;
}

// The account lists of the default timesheet: a drop-down over the client, project and task
// cells, filled for the row's client and project; the cell takes the chosen ID.
class TSheetAccountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() > 2)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* cbo = new TAccountCombo(parent);
        cbo->setObjectName(QStringLiteral("cboSheet%1").arg(index.column()));
        if (!Config->IDsInFirstColumn && cbo->Column(0).Width < cbo->Column(2).Width)
            SwapListColumns(cbo, 0, 2);
        cbo->SetAutoFill(Config->AutoFill);
        const QString client = index.sibling(index.row(), 0).data().toString();
        const QString project = index.sibling(index.row(), 1).data().toString();
        if (index.column() == 0)
            FillClients(cbo);
        else if (index.column() == 1)
            FillProjects(cbo, client, !client.isEmpty());
        else
            FillTasks(cbo, project);
        return cbo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* cbo = qobject_cast<TAccountCombo*>(editor)) {
            if (!SelectByID(cbo, index.data().toString()))
                cbo->SetItemIndex(-1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* cbo = qobject_cast<TAccountCombo*>(editor)) {
            if (cbo->ItemIndex() >= 0)
                model->setData(index, GetSelectedID(cbo), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

QString DecimalPoint() { return QRegularExpression::escape(QLocale().decimalPoint()); }
}  // namespace

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Hourvane Configuration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    pgcOptions->setUsesScrollButtons(false);  // every tab caption in sight

    // ---- General
    tabGeneral = Page(pgcOptions, "tabGeneral", QStringLiteral("General"));
    lblFontName = new QLabel(tabGeneral);
    lblFontName->setObjectName(QStringLiteral("lblFontName"));
    lblFontName->setProperty("tag", -1);  // the chosen font's name
    btnChangeFont = Button(tabGeneral, "btnChangeFont", QStringLiteral("Change Font"));
    auto* lblFont = Label(tabGeneral, "lblFont", QStringLiteral("Font:"), btnChangeFont);
    chkMinimizeToTray = Check(tabGeneral, "chkMinimizeToTray", QStringLiteral("Tray icon"));
    chkAlwaysOnTop = Check(tabGeneral, "chkAlwaysOnTop", QStringLiteral("Always on top"));
    chkLoadOnStart = Check(tabGeneral, "chkLoadOnStart", QStringLiteral("Load on start"));
    chkStartMinimized = Check(tabGeneral, "chkStartMinimized", QStringLiteral("Start minimized"));
    chkShowSplash = Check(tabGeneral, "chkShowSplash", QStringLiteral("Show splash screen"));
    chkAutoFill = Check(tabGeneral, "chkAutoFill", QStringLiteral("Enable auto fill"));
    chkIDsInFirstColumn = Check(tabGeneral, "chkIDsInFirstColumn", QStringLiteral("IDs first in pull-downs"));
    chkAllowManualTimeEdits = Check(tabGeneral, "chkAllowManualTimeEdits", QStringLiteral("Allow manual time entry"));
    chkAllowDateChange = Check(tabGeneral, "chkAllowDateChange", QStringLiteral("Allow date change"));
    chkShowTips = Check(tabGeneral, "chkShowTips", QStringLiteral("Show tips at start up"));
    chkShowAllTasksIfUnassigned =
        Check(tabGeneral, "chkShowAllTasksIfUnassigned", QStringLiteral("Show all tasks if unassigned"));
    grpVisible = new QGroupBox(QStringLiteral("Visible Pull-down Lists"), tabGeneral);
    grpVisible->setObjectName(QStringLiteral("grpVisible"));
    chkClientVis = Check(grpVisible, "chkClientVis", QStringLiteral("Client"));
    chkTaskVis = Check(grpVisible, "chkTaskVis", QStringLiteral("Task"));
    chkItemVis = Check(grpVisible, "chkItemVis", QStringLiteral("Item"));
    auto* visLayout = new QVBoxLayout(grpVisible);
    for (QCheckBox* c : {chkClientVis, chkTaskVis, chkItemVis})
        visLayout->addWidget(c);
    grpSecurity = new QGroupBox(QStringLiteral("Security"), tabGeneral);
    grpSecurity->setObjectName(QStringLiteral("grpSecurity"));
    chkSecurity = Check(grpSecurity, "chkSecurity", QStringLiteral("Enable security"));
    chkLimitToWkgrp = Check(grpSecurity, "chkLimitToWkgrp", QStringLiteral("Limit use to workgroup"));
    chkDataReadOnly = Check(grpSecurity, "chkDataReadOnly", QStringLiteral("Set data read only"));
    chkForceLogin = Check(grpSecurity, "chkForceLogin", QStringLiteral("Force login"));
    chkUsersViewReports = Check(grpSecurity, "chkUsersViewReports", QStringLiteral("Users can view reports"));
    auto* secLayout = new QVBoxLayout(grpSecurity);
    for (QCheckBox* c : {chkSecurity, chkLimitToWkgrp, chkDataReadOnly, chkForceLogin, chkUsersViewReports})
        secLayout->addWidget(c);
    {
        auto* g = new QGridLayout(tabGeneral);
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(lblFont);
        fontRow->addWidget(lblFontName, 1);
        fontRow->addWidget(btnChangeFont);
        g->addLayout(fontRow, 0, 0, 1, 2);
        int r = 1;
        for (QCheckBox* c : {chkMinimizeToTray, chkAlwaysOnTop, chkLoadOnStart, chkStartMinimized, chkShowSplash,
                             chkAutoFill})
            g->addWidget(c, r++, 0);
        r = 1;
        for (QCheckBox* c : {chkIDsInFirstColumn, chkAllowManualTimeEdits, chkAllowDateChange, chkShowTips,
                             chkShowAllTasksIfUnassigned})
            g->addWidget(c, r++, 1);
        g->addWidget(grpVisible, 7, 0);
        g->addWidget(grpSecurity, 7, 1);
        g->setRowStretch(8, 1);
    }

    // ---- Working Day
    tabWorkingDay = Page(pgcOptions, "tabWorkingDay", QStringLiteral("Working Day"));
    edtDayStart = Edit(tabWorkingDay, "edtDayStart", QStringLiteral("Day start"), 120);
    edtLunchStart = Edit(tabWorkingDay, "edtLunchStart", QStringLiteral("Lunch start"), 120);
    edtLunchEnd = Edit(tabWorkingDay, "edtLunchEnd", QStringLiteral("Lunch end"), 120);
    edtDayEnd = Edit(tabWorkingDay, "edtDayEnd", QStringLiteral("Day end"), 120);
    edtDayHours = Edit(tabWorkingDay, "edtDayHours", QStringLiteral("Day hours"), 60);
    cboWeekStart = new QComboBox(tabWorkingDay);
    cboWeekStart->setObjectName(QStringLiteral("cboWeekStart"));
    cboWeekStart->setAccessibleName(QStringLiteral("Week start"));
    cboWeekStart->addItems(WeekDayNames());
    cboWeekStart->setMaximumWidth(180);
    chkIncludeLunchInDayPunch =
        Check(tabWorkingDay, "chkIncludeLunchInDayPunch", QStringLiteral("Include lunch in day punch"));
    {
        auto* f = new QFormLayout(tabWorkingDay);
        f->addRow(Label(tabWorkingDay, "lblDayStart", QStringLiteral("Day start:"), edtDayStart), edtDayStart);
        f->addRow(Label(tabWorkingDay, "lblLunchStart", QStringLiteral("Lunch start:"), edtLunchStart), edtLunchStart);
        f->addRow(Label(tabWorkingDay, "lblLunchEnd", QStringLiteral("Lunch end:"), edtLunchEnd), edtLunchEnd);
        f->addRow(Label(tabWorkingDay, "lblDayEnd", QStringLiteral("Day end:"), edtDayEnd), edtDayEnd);
        f->addRow(Label(tabWorkingDay, "lblDayHours", QStringLiteral("Day hours:"), edtDayHours), edtDayHours);
        f->addRow(Label(tabWorkingDay, "lblWeekStart", QStringLiteral("Week start:"), cboWeekStart), cboWeekStart);
        f->addRow(chkIncludeLunchInDayPunch);
    }

    // ---- Backup
    tabBackup = Page(pgcOptions, "tabBackup", QStringLiteral("Backup"));
    chkAutoBackup = Check(tabBackup, "chkAutoBackup", QStringLiteral("Auto backup"));
    edtBackupEvery = Edit(tabBackup, "edtBackupEvery", QStringLiteral("Backup every minutes"), 60);
    edtBackupDays = Edit(tabBackup, "edtBackupDays", QStringLiteral("Keep backups for days"), 60);
    edtDataBackupPath = Edit(tabBackup, "edtDataBackupPath", QStringLiteral("Data backup path"));
    {
        auto* f = new QFormLayout(tabBackup);
        f->addRow(chkAutoBackup);
        auto* lblEvery = Label(tabBackup, "lblBackupEvery", QStringLiteral("Backup every"), edtBackupEvery);
        f->addRow(lblEvery, Row(tabBackup, {edtBackupEvery, new QLabel(QStringLiteral("minutes"))}));
        auto* lblDays = Label(tabBackup, "lblBackupDays", QStringLiteral("Keep backups for"), edtBackupDays);
        f->addRow(lblDays, Row(tabBackup, {edtBackupDays, new QLabel(QStringLiteral("days"))}));
        f->addRow(Label(tabBackup, "lblDataBackupPath", QStringLiteral("Data backup path"), edtDataBackupPath),
                  FolderRow(tabBackup, edtDataBackupPath, "btnBackupPath"));
    }

    // ---- Data
    tabData = Page(pgcOptions, "tabData", QStringLiteral("Data"));
    edtDataPath = Edit(tabData, "edtDataPath", QStringLiteral("Data location"));
    cboCSVFieldSeparator = new QComboBox(tabData);
    cboCSVFieldSeparator->setObjectName(QStringLiteral("cboCSVFieldSeparator"));
    cboCSVFieldSeparator->setAccessibleName(QStringLiteral("CSV field separator"));
    cboCSVFieldSeparator->addItems({QStringLiteral(",  (comma)"), QStringLiteral(";  (semicolon)"),
                                    QStringLiteral(":  (colon)"), QStringLiteral("|  (vertical bar)")});
    chkLogTimeHistoryChanges = Check(tabData, "chkLogTimeHistoryChanges", QStringLiteral("Log time history changes"));
    chkUseFieldNamesInCSVExport =
        Check(tabData, "chkUseFieldNamesInCSVExport", QStringLiteral("Use field names in CSV export"));
    {
        auto* f = new QFormLayout(tabData);
        f->addRow(Label(tabData, "lblDataPath", QStringLiteral("Data location:"), edtDataPath),
                  FolderRow(tabData, edtDataPath, "btnDataPath"));
        f->addRow(Label(tabData, "lblCSVFieldSeparator", QStringLiteral("CSV field separator:"), cboCSVFieldSeparator),
                  cboCSVFieldSeparator);
        f->addRow(chkLogTimeHistoryChanges);
        f->addRow(chkUseFieldNamesInCSVExport);
    }

    // ---- Reporting
    tabReporting = Page(pgcOptions, "tabReporting", QStringLiteral("Reporting"));
    auto* grpRound = new QGroupBox(QStringLiteral("Round"), tabReporting);
    grpRound->setObjectName(QStringLiteral("grpRound"));
    rbRoundUp = new QRadioButton(QStringLiteral("Up"), grpRound);
    rbRoundUp->setObjectName(QStringLiteral("rbRoundUp"));
    rbRoundDown = new QRadioButton(QStringLiteral("Down"), grpRound);
    rbRoundDown->setObjectName(QStringLiteral("rbRoundDown"));
    rbRoundNone = new QRadioButton(QStringLiteral("None"), grpRound);
    rbRoundNone->setObjectName(QStringLiteral("rbRoundNone"));
    edtRoundFactor = Edit(grpRound, "edtRoundFactor", QStringLiteral("Round time by"), 70);
    // One digit, the separator and three digits.
    edtRoundFactor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d(%1\\d{0,3})?").arg(DecimalPoint())), edtRoundFactor));
    {
        auto* l = new QHBoxLayout(grpRound);
        l->addWidget(rbRoundUp);
        l->addWidget(rbRoundDown);
        l->addWidget(rbRoundNone);
        l->addSpacing(12);
        l->addWidget(Label(grpRound, "lblRoundFactor", QStringLiteral("Round time by:"), edtRoundFactor));
        l->addWidget(edtRoundFactor);
        l->addStretch();
    }
    edtReportsPath = Edit(tabReporting, "edtReportsPath", QStringLiteral("Reports Location"));
    edtSalesTax = Edit(tabReporting, "edtSalesTax", QStringLiteral("Sales tax per cent"), 80);
    // One or two digits, the separator and up to four digits.
    edtSalesTax->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,2}(%1\\d{0,4})?").arg(DecimalPoint())), edtSalesTax));
    edtReportInterval = Edit(tabReporting, "edtReportInterval", QStringLiteral("Report interval"), 60);
    edtInvoicePrefix = Edit(tabReporting, "edtInvoicePrefix", QStringLiteral("Invoice prefix"), 120);
    edtLateInterestRate = Edit(tabReporting, "edtLateInterestRate", QStringLiteral("Interest per cent"), 80);
    edtInterestDays = Edit(tabReporting, "edtInterestDays", QStringLiteral("Interest after days"), 60);
    chkDefaultPrevWeek = Check(tabReporting, "chkDefaultPrevWeek", QStringLiteral("Default to previous week"));
    chkAllowPrintedEdits = Check(tabReporting, "chkAllowPrintedEdits", QStringLiteral("Allow record edits after print"));
    chkAllowPrintedEdits->setToolTip(
        QStringLiteral("When off and security is on, time records a printed report or invoice marked as printed can no "
                       "longer be edited or deleted, by anyone"));
    chkArchiveAfterInvoice = Check(tabReporting, "chkArchiveAfterInvoice", QStringLiteral("Archive after invoice"));
    {
        auto* f = new QFormLayout(tabReporting);
        f->addRow(grpRound);
        f->addRow(Label(tabReporting, "lblReportsPath", QStringLiteral("Reports Location:"), edtReportsPath),
                  FolderRow(tabReporting, edtReportsPath, "btnReportsPath"));
        f->addRow(Label(tabReporting, "lblSalesTax", QStringLiteral("Sales tax:"), edtSalesTax),
                  Row(tabReporting, {edtSalesTax, new QLabel(QStringLiteral("%"))}));
        f->addRow(Label(tabReporting, "lblReportInterval", QStringLiteral("Report interval:"), edtReportInterval),
                  edtReportInterval);
        f->addRow(Label(tabReporting, "lblInvoicePrefix", QStringLiteral("Invoice prefix:"), edtInvoicePrefix),
                  edtInvoicePrefix);
        auto* lblInterest = Label(tabReporting, "lblInterest", QStringLiteral("Late interest:"), edtLateInterestRate);
        auto* lblAfter = Label(tabReporting, "lblInterestAfter", QStringLiteral("% interest after"), edtInterestDays);
        f->addRow(lblInterest, Row(tabReporting, {edtLateInterestRate, lblAfter, edtInterestDays,
                                                  new QLabel(QStringLiteral("days"))}));
        f->addRow(chkDefaultPrevWeek);
        f->addRow(chkAllowPrintedEdits);
        f->addRow(chkArchiveAfterInvoice);
    }

    // ---- Terms
    tabTerms = Page(pgcOptions, "tabTerms", QStringLiteral("Terms"));
    edtProjectTerm = Edit(tabTerms, "edtProjectTerm", QStringLiteral("Project term"), 160);
    edtTaskTerm = Edit(tabTerms, "edtTaskTerm", QStringLiteral("Task term"), 160);
    edtClientTerm = Edit(tabTerms, "edtClientTerm", QStringLiteral("Client term"), 160);
    edtProjRank = Edit(tabTerms, "edtProjRank", QStringLiteral("Project rank"), 30);
    edtTaskRank = Edit(tabTerms, "edtTaskRank", QStringLiteral("Task rank"), 30);
    edtClientRank = Edit(tabTerms, "edtClientRank", QStringLiteral("Client rank"), 30);
    for (QLineEdit* e : {edtProjRank, edtTaskRank, edtClientRank})
        e->setMaxLength(1);
    btnDefaults = Button(tabTerms, "btnDefaults", QStringLiteral("Defaults"));
    {
        auto* g = new QGridLayout(tabTerms);
        g->addWidget(new QLabel(QStringLiteral("Rank"), tabTerms), 0, 2);
        int r = 1;
        for (auto [name, text, term, rank] :
             {std::tuple{"lblProjectTerm", "Project", edtProjectTerm, edtProjRank},
              std::tuple{"lblTaskTerm", "Task", edtTaskTerm, edtTaskRank},
              std::tuple{"lblClientTerm", "Client", edtClientTerm, edtClientRank}}) {
            g->addWidget(Label(tabTerms, name, QString::fromLatin1(text), term), r, 0);
            g->addWidget(term, r, 1);
            g->addWidget(rank, r, 2);
            ++r;
        }
        g->addWidget(btnDefaults, r, 1, Qt::AlignLeft);
        g->setRowStretch(r + 1, 1);
        g->setColumnStretch(3, 1);
    }

    // ---- Time Sheet
    tabTimeSheet = Page(pgcOptions, "tabTimeSheet", QStringLiteral("Time Sheet"));
    grdDefaultTSheet = new TMFStringGrid(tabTimeSheet);
    grdDefaultTSheet->setObjectName(QStringLiteral("grdDefaultTSheet"));
    grdDefaultTSheet->setAccessibleName(QStringLiteral("Default timesheet"));
    grdDefaultTSheet->SetColCount(4);
    grdDefaultTSheet->SortOnTitleClick = TMFStringGrid::tcNone;
    grdDefaultTSheet->NewRowOnKeyDown = TMFStringGrid::kdLastRowNotEmpty;
    grdDefaultTSheet->setItemDelegate(new TSheetAccountDelegate(grdDefaultTSheet));
    grdDefaultTSheet->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                      QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grdDefaultTSheet->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(tabTimeSheet))->addWidget(grdDefaultTSheet);

    // ---- Billing
    tabBilling = Page(pgcOptions, "tabBilling", QStringLiteral("Billing"));
    edtMinBill = Edit(tabBilling, "edtMinBill", QStringLiteral("Minimum billing increment hours"), 70);
    edtProjUpdateInterval = Edit(tabBilling, "edtProjUpdateInterval", QStringLiteral("Project total update interval seconds"), 70);
    edtPunchOutAfter = Edit(tabBilling, "edtPunchOutAfter", QStringLiteral("Punch out after hours"), 70);
    chkPunchOutOnNewProject = Check(tabBilling, "chkPunchOutOnNewProject", QStringLiteral("Punch out on new project"));
    chkPunchOutOnNewTask = Check(tabBilling, "chkPunchOutOnNewTask", QStringLiteral("Punch out on new task"));
    chkPunchOutOnWindowsClose = Check(tabBilling, "chkPunchOutOnWindowsClose", QStringLiteral("Punch out on Windows close"));
    chkPunchInOnStart = Check(tabBilling, "chkPunchInOnStart", QStringLiteral("Punch in on start"));
    chkPunchOutOnProgramClose = Check(tabBilling, "chkPunchOutOnProgramClose", QStringLiteral("Punch out on program close"));
    chkForceTask = Check(tabBilling, "chkForceTask", QStringLiteral("Force Task"));
    chkForceClient = Check(tabBilling, "chkForceClient", QStringLiteral("Force Client"));
    chkForceProject = Check(tabBilling, "chkForceProject", QStringLiteral("Force Project"));
    chkForceComments = Check(tabBilling, "chkForceComments", QStringLiteral("Force Comments"));
    chkAllowMultPunchIn = Check(tabBilling, "chkAllowMultPunchIn", QStringLiteral("Allow multiple punch ins"));
    chkClearFieldsOnNewProject = Check(tabBilling, "chkClearFieldsOnNewProject", QStringLiteral("Clear fields on new Project"));
    chkSimultaneousBilling = Check(tabBilling, "chkSimultaneousBilling", QStringLiteral("Simultaneous billing"));
    chkClearFieldsOnPunchOut = Check(tabBilling, "chkClearFieldsOnPunchOut", QStringLiteral("Clear fields on punch out"));
    chkTrackPrograms = Check(tabBilling, "chkTrackPrograms", QStringLiteral("Track programs"));
    chkAllowProjectChangeAfterPunchIn =
        Check(tabBilling, "chkAllowProjectChangeAfterPunchIn", QStringLiteral("Change project after punch in"));
    {
        auto* v = new QVBoxLayout(tabBilling);
        auto* f = new QFormLayout;
        f->addRow(Label(tabBilling, "lblMinBill", QStringLiteral("Minimum billing increment:"), edtMinBill),
                  Row(tabBilling, {edtMinBill, new QLabel(QStringLiteral("hours"))}));
        f->addRow(Label(tabBilling, "lblProjUpdateInterval", QStringLiteral("Project total update interval:"),
                        edtProjUpdateInterval),
                  Row(tabBilling, {edtProjUpdateInterval, new QLabel(QStringLiteral("seconds"))}));
        f->addRow(Label(tabBilling, "lblPunchOutAfter", QStringLiteral("Punch out after"), edtPunchOutAfter),
                  Row(tabBilling, {edtPunchOutAfter, new QLabel(QStringLiteral("hours"))}));
        v->addLayout(f);
        auto* g = new QGridLayout;
        const std::vector<std::vector<QCheckBox*>> columns = {
            {chkPunchOutOnNewProject, chkPunchOutOnNewTask, chkPunchOutOnWindowsClose, chkPunchInOnStart,
             chkPunchOutOnProgramClose},
            {chkForceTask, chkForceClient, chkForceProject, chkForceComments},
            {chkAllowMultPunchIn, chkClearFieldsOnNewProject, chkSimultaneousBilling, chkClearFieldsOnPunchOut,
             chkTrackPrograms, chkAllowProjectChangeAfterPunchIn}};
        for (int c = 0; c < int(columns.size()); ++c)
            for (int r = 0; r < int(columns[c].size()); ++r)
                g->addWidget(columns[c][r], r, c);
        v->addLayout(g);
        v->addStretch();
    }

    // ---- Email
    tabEmail = Page(pgcOptions, "tabEmail", QStringLiteral("Email"));
    chkNotifyOnNearProjectCompletion =
        Check(tabEmail, "chkNotifyOnNearProjectCompletion", QStringLiteral("Notify on near project completion"));
    chkUseMAPI = Check(tabEmail, "chkUseMAPI", QStringLiteral("Use MAPI"));
    grpSmtp = new QGroupBox(QStringLiteral("SMTP server options"), tabEmail);
    grpSmtp->setObjectName(QStringLiteral("grpSmtp"));
    edtLoginID = Edit(grpSmtp, "edtLoginID", QStringLiteral("Login ID"));
    edtPassword = Edit(grpSmtp, "edtPassword", QStringLiteral("Password"));
    edtPassword->setEchoMode(QLineEdit::Password);  // never shown in the clear
    edtHost = Edit(grpSmtp, "edtHost", QStringLiteral("SMTP mail host"));
    edtFrom = Edit(grpSmtp, "edtFrom", QStringLiteral("Default from e-mail"));
    edtDomain = Edit(grpSmtp, "edtDomain", QStringLiteral("Domain"));
    edtDomain->setPlaceholderText(QStringLiteral("@example.com"));
    edtPort = Edit(grpSmtp, "edtPort", QStringLiteral("SMTP port"), 70);
    cboSMTPSecurity = new QComboBox(grpSmtp);
    cboSMTPSecurity->setObjectName(QStringLiteral("cboSMTPSecurity"));
    cboSMTPSecurity->setAccessibleName(QStringLiteral("Connection security"));
    cboSMTPSecurity->addItems({QStringLiteral("STARTTLS (required)"), QStringLiteral("SMTPS (TLS from the start)"),
                               QStringLiteral("None (STARTTLS when offered, else in the clear)")});
    chkAuthentication = Check(grpSmtp, "chkAuthentication", QStringLiteral("Enable authentication"));
    lblLoginID = Label(grpSmtp, "lblLoginID", QStringLiteral("Login ID:"), edtLoginID);
    lblPassword = Label(grpSmtp, "lblPassword", QStringLiteral("Password:"), edtPassword);
    lblHost = Label(grpSmtp, "lblHost", QStringLiteral("SMTP mail host:"), edtHost);
    lblFrom = Label(grpSmtp, "lblFrom", QStringLiteral("Default from e-mail:"), edtFrom);
    lblDomain = Label(grpSmtp, "lblDomain", QStringLiteral("Domain:"), edtDomain);
    lblPort = Label(grpSmtp, "lblPort", QStringLiteral("SMTP port:"), edtPort);
    lblSMTPSecurity = Label(grpSmtp, "lblSMTPSecurity", QStringLiteral("Connection security:"), cboSMTPSecurity);
    // Filled with the place the password is really kept, which depends on the desktop: its texts
    // are messages, and the language file's form keys leave it alone.
    lblPasswordPlace = Label(grpSmtp, "lblPasswordPlace", QString(), nullptr);
    lblPasswordPlace->setProperty("tag", -1);
    lblPasswordPlace->setWordWrap(true);
    lblPasswordPlace->setTextFormat(Qt::PlainText);
    {
        auto* f = new QFormLayout(grpSmtp);
        f->addRow(lblHost, edtHost);
        f->addRow(lblPort, edtPort);
        f->addRow(lblSMTPSecurity, cboSMTPSecurity);
        f->addRow(lblFrom, edtFrom);
        f->addRow(lblDomain, edtDomain);
        f->addRow(chkAuthentication);
        f->addRow(lblLoginID, edtLoginID);
        f->addRow(lblPassword, edtPassword);
        f->addRow(lblPasswordPlace);
    }
    btnTestEmail = Button(tabEmail, "btnTestEmail", QStringLiteral("Test Email"));
    btnViewLog = Button(tabEmail, "btnViewLog", QStringLiteral("View Log"));
    {
        auto* v = new QVBoxLayout(tabEmail);
        v->addWidget(chkNotifyOnNearProjectCompletion);
        v->addWidget(chkUseMAPI);
        v->addWidget(grpSmtp);
        auto* b = new QHBoxLayout;
        b->addWidget(btnTestEmail);
        b->addWidget(btnViewLog);
        b->addStretch();
        v->addLayout(b);
        v->addStretch();
    }

    // ---- Network
    tabNetwork = Page(pgcOptions, "tabNetwork", QStringLiteral("Network"));
    edtTimeServer = Edit(tabNetwork, "edtTimeServer", QStringLiteral("Time server"));
    {
        auto* f = new QFormLayout(tabNetwork);
        f->addRow(Label(tabNetwork, "lblTimeServer", QStringLiteral("Time server:"), edtTimeServer), edtTimeServer);
    }

    btnOK = Button(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setToolTip(QStringLiteral("Save changes"));
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("&Cancel"));
    btnCancel->setToolTip(QStringLiteral("Don't save changes"));
    btnHelp = Button(this, "btnHelp", QStringLiteral("&Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pgcOptions);
    main->addLayout(buttons);

    m_fields = {
        {QStringLiteral("DayStart"), edtDayStart},         {QStringLiteral("LunchStart"), edtLunchStart},
        {QStringLiteral("LunchEnd"), edtLunchEnd},         {QStringLiteral("DayEnd"), edtDayEnd},
        {QStringLiteral("DayHours"), edtDayHours},         {QStringLiteral("WeekStart"), cboWeekStart},
        {QStringLiteral("DataBackupPath"), edtDataBackupPath}, {QStringLiteral("BackupEvery"), edtBackupEvery},
        {QStringLiteral("BackupDays"), edtBackupDays},     {QStringLiteral("DataPath"), edtDataPath},
        {QStringLiteral("ReportInterval"), edtReportInterval}, {QStringLiteral("LateInterestRate"), edtLateInterestRate},
        {QStringLiteral("InterestDays"), edtInterestDays}, {QStringLiteral("ReportsPath"), edtReportsPath},
        {QStringLiteral("RoundFactor"), edtRoundFactor},   {QStringLiteral("ProjRank"), edtProjRank},
        {QStringLiteral("TaskRank"), edtTaskRank},         {QStringLiteral("ClientRank"), edtClientRank},
        {QStringLiteral("MinBill"), edtMinBill},           {QStringLiteral("ProjUpdateInterval"), edtProjUpdateInterval},
        {QStringLiteral("PunchOutAfter"), edtPunchOutAfter}, {QStringLiteral("HostAddress"), edtHost},
        {QStringLiteral("SMTPPort"), edtPort},             {QStringLiteral("DefaultFromEMailAddress"), edtFrom},
        {QStringLiteral("Domain"), edtDomain},             {QStringLiteral("TimeServer"), edtTimeServer},
    };

    // Leaving rules.
    connect(edtDayStart, &QLineEdit::editingFinished, this, [this] { TimeLeft(edtDayStart, nullptr); });
    connect(edtLunchStart, &QLineEdit::editingFinished, this, [this] { TimeLeft(edtLunchStart, edtDayStart); });
    connect(edtLunchEnd, &QLineEdit::editingFinished, this, [this] { TimeLeft(edtLunchEnd, edtLunchStart); });
    connect(edtDayEnd, &QLineEdit::editingFinished, this, [this] { TimeLeft(edtDayEnd, edtLunchEnd); });
    for (QLineEdit* e : {edtMinBill, edtPunchOutAfter})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(LeaveHoursField(e->text())); });
    for (QLineEdit* e : {edtBackupEvery, edtBackupDays, edtReportInterval, edtProjUpdateInterval})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(LeaveWholeField(e->text())); });
    connect(edtFrom, &QLineEdit::editingFinished, this, [this] {
        if (m_leaving || !edtFrom->isModified())
            return;
        m_leaving = true;
        edtFrom->setModified(false);
        LeaveFromAddressField(edtFrom->text());
        m_leaving = false;
    });

    // Enabling that follows the boxes.
    connect(chkAutoBackup, &QCheckBox::toggled, edtBackupEvery, &QWidget::setEnabled);
    connect(chkSecurity, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* c : {chkLimitToWkgrp, chkDataReadOnly, chkForceLogin, chkUsersViewReports})
            c->setEnabled(on);
    });
    connect(chkUseMAPI, &QCheckBox::toggled, this, &TfrmOptions::FollowMailBoxes);
    connect(chkAuthentication, &QCheckBox::toggled, this, &TfrmOptions::FollowMailBoxes);
    connect(rbRoundNone, &QRadioButton::toggled, edtRoundFactor, [this](bool none) { edtRoundFactor->setEnabled(!none); });

    connect(btnChangeFont, &QPushButton::clicked, this, &TfrmOptions::btnChangeFontClick);
    connect(btnDefaults, &QPushButton::clicked, this, &TfrmOptions::btnDefaultsClick);
    connect(btnTestEmail, &QPushButton::clicked, this, &TfrmOptions::btnTestEmailClick);
    connect(btnViewLog, &QPushButton::clicked, this, &TfrmOptions::btnViewLogClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });

    pgcOptions->setCurrentWidget(tabGeneral);
    Config->LoadSettings();
    Fill();
    ApplyGates();
}

void TfrmOptions::Fill()
{
    const OptionsEntries e = EntriesFromConfig();
    m_chosenFont = font();
    m_chosenFont.setFamily(e.FontName);
    m_fontColor = e.FontColor;
    lblFontName->setText(e.FontName);
    const std::pair<QCheckBox*, bool> boxes[] = {
        {chkMinimizeToTray, e.MinimizeToTray}, {chkAlwaysOnTop, e.AlwaysOnTop}, {chkLoadOnStart, e.LoadOnStart},
        {chkStartMinimized, e.StartMinimized}, {chkShowSplash, e.ShowSplash}, {chkAutoFill, e.AutoFill},
        {chkIDsInFirstColumn, e.IDsInFirstColumn}, {chkAllowManualTimeEdits, e.AllowManualTimeEdits},
        {chkAllowDateChange, e.AllowDateChange}, {chkShowTips, e.ShowTips},
        {chkShowAllTasksIfUnassigned, e.ShowAllTasksIfUnassigned}, {chkClientVis, e.ClientVis}, {chkTaskVis, e.TaskVis},
        {chkItemVis, e.ItemVis}, {chkSecurity, e.Security}, {chkLimitToWkgrp, e.LimitToWkgrp},
        {chkDataReadOnly, e.DataReadOnly}, {chkForceLogin, e.ForceLogin}, {chkUsersViewReports, e.UsersViewReports},
        {chkIncludeLunchInDayPunch, e.IncludeLunchInDayPunch}, {chkAutoBackup, e.AutoBackup},
        {chkLogTimeHistoryChanges, e.LogTimeHistoryChanges}, {chkUseFieldNamesInCSVExport, e.UseFieldNamesInCSVExport},
        {chkDefaultPrevWeek, e.DefaultPrevWeek}, {chkAllowPrintedEdits, e.AllowPrintedEdits},
        {chkArchiveAfterInvoice, e.ArchiveAfterInvoice}, {chkPunchOutOnNewProject, e.PunchOutOnNewProject},
        {chkPunchOutOnNewTask, e.PunchOutOnNewTask}, {chkPunchOutOnWindowsClose, e.PunchOutOnWindowsClose},
        {chkPunchInOnStart, e.PunchInOnStart}, {chkPunchOutOnProgramClose, e.PunchOutOnProgramClose},
        {chkForceTask, e.ForceTask}, {chkForceClient, e.ForceClient}, {chkForceProject, e.ForceProject},
        {chkForceComments, e.ForceComments}, {chkAllowMultPunchIn, e.AllowMultPunchIn},
        {chkClearFieldsOnNewProject, e.ClearFieldsOnNewProject}, {chkSimultaneousBilling, e.SimultaneousBilling},
        {chkClearFieldsOnPunchOut, e.ClearFieldsOnPunchOut}, {chkTrackPrograms, e.TrackPrograms},
        {chkAllowProjectChangeAfterPunchIn, e.AllowProjectChangeAfterPunchIn},
        {chkNotifyOnNearProjectCompletion, e.NotifyOnNearProjectCompletion}, {chkUseMAPI, e.UseMAPI},
        {chkAuthentication, e.Authentication}};
    for (const auto& [box, on] : boxes)
        box->setChecked(on);
    const std::pair<QLineEdit*, QString> texts[] = {
        {edtDayStart, e.DayStart}, {edtLunchStart, e.LunchStart}, {edtLunchEnd, e.LunchEnd}, {edtDayEnd, e.DayEnd},
        {edtDayHours, e.DayHours}, {edtBackupEvery, e.BackupEvery}, {edtBackupDays, e.BackupDays},
        {edtDataBackupPath, e.DataBackupPath}, {edtDataPath, e.DataPath}, {edtRoundFactor, e.RoundFactor},
        {edtReportsPath, e.ReportsPath}, {edtSalesTax, e.SalesTax}, {edtReportInterval, e.ReportInterval},
        {edtInvoicePrefix, e.InvoicePrefix}, {edtLateInterestRate, e.LateInterestRate},
        {edtInterestDays, e.InterestDays}, {edtProjectTerm, e.ProjectTerm}, {edtTaskTerm, e.TaskTerm},
        {edtClientTerm, e.ClientTerm}, {edtProjRank, e.ProjRank}, {edtTaskRank, e.TaskRank},
        {edtClientRank, e.ClientRank}, {edtMinBill, e.MinBill}, {edtProjUpdateInterval, e.ProjUpdateInterval},
        {edtPunchOutAfter, e.PunchOutAfter}, {edtLoginID, e.EMailLoginID}, {edtPassword, e.EMailPassword},
        {edtHost, e.HostAddress}, {edtFrom, e.DefaultFromEMailAddress}, {edtDomain, e.Domain},
        {edtPort, e.SMTPPort}, {edtTimeServer, e.TimeServer}};
    for (const auto& [edit, text] : texts)
        edit->setText(text);
    cboWeekStart->setCurrentIndex(qMax(0, int(WeekDayNames().indexOf(e.WeekStart))));
    cboSMTPSecurity->setCurrentIndex(static_cast<int>(e.MailSecurity));
    lblPasswordPlace->setText(MailPasswordPlace());
    for (int i = 0; i < cboCSVFieldSeparator->count(); ++i)
        if (cboCSVFieldSeparator->itemText(i).startsWith(e.CSVFieldSeparator))
            cboCSVFieldSeparator->setCurrentIndex(i);
    (e.Round == RoundChoice::Up ? rbRoundUp : e.Round == RoundChoice::Down ? rbRoundDown : rbRoundNone)->setChecked(true);
    edtRoundFactor->setEnabled(e.Round != RoundChoice::None);
    LoadTimesheet();
}

void TfrmOptions::ApplyGates()
{
    const OptionsGates g = CurrentOptionsGates();
    chkAutoBackup->setEnabled(g.adminUnderSecurity);
    edtTimeServer->setEnabled(g.adminUnderSecurity);
    for (QWidget* w : std::initializer_list<QWidget*>{
             edtDataPath->parentWidget(), grpSecurity, chkAllowManualTimeEdits, chkAllowDateChange, grpVisible,
             chkTrackPrograms, edtReportInterval, edtSalesTax, chkArchiveAfterInvoice, edtReportsPath->parentWidget(),
             chkForceTask, chkForceClient, chkForceProject, chkForceComments, chkAllowMultPunchIn,
             chkSimultaneousBilling, edtMinBill, chkSecurity})
        w->setEnabled(g.open);
    for (QWidget* page : {tabData, tabBackup, tabTerms, tabEmail})
        pgcOptions->setTabVisible(pgcOptions->indexOf(page), g.open);
    for (QCheckBox* c : {chkLimitToWkgrp, chkDataReadOnly, chkForceLogin, chkUsersViewReports})
        c->setEnabled(g.adminUnderSecurity);
    edtBackupEvery->setEnabled(chkAutoBackup->isChecked());
    FollowMailBoxes();
}

// Reports and backups are mailed whether or not notices are: the notice box greys nothing.
void TfrmOptions::FollowMailBoxes()
{
    const bool smtp = !chkUseMAPI->isChecked();
    const bool login = smtp && chkAuthentication->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtHost, lblHost, edtPort, lblPort, cboSMTPSecurity,
                                                      lblSMTPSecurity, chkAuthentication, edtDomain, lblDomain})
        w->setEnabled(smtp);
    for (QWidget* w : std::initializer_list<QWidget*>{edtLoginID, lblLoginID, edtPassword, lblPassword, lblPasswordPlace})
        w->setEnabled(login);
}

void TfrmOptions::LoadTimesheet()
{
    const QStringList titles = {Config->ClientTerm, Config->ProjectTerm, Config->TaskTerm,
                                Translate(QStringLiteral("Comment"))};
    std::vector<QStringList> rows;
    if (QFileInfo::exists(Config->DefaultTSheetFile())) {
        QString error;
        if (grdDefaultTSheet->ImportFromFile(Config->DefaultTSheetFile(), QLatin1Char(';'), false, false, &error)) {
            for (int r = grdDefaultTSheet->FixedRows(); r < grdDefaultTSheet->RowCount(); ++r)
                rows.push_back(grdDefaultTSheet->RowCells(r).mid(0, 4));
        } else {
            ShowMessageBox(error, MsgIcon::Warning);
        }
    }
    grdDefaultTSheet->SetContents(4, titles, std::move(rows));
    for (int c = 0; c < 3; ++c)
        grdDefaultTSheet->setColumnWidth(c, 130);
    grdDefaultTSheet->LoadColWidths(Config->DefaultIniFile);
    grdDefaultTSheet->Modified = false;
}

bool TfrmOptions::WriteTimesheet()
{
    if (const auto r = grdDefaultTSheet->ExportToFile(Config->DefaultTSheetFile(), QLatin1Char(';'), false); !r) {
        ShowMessageBox(r.error, MsgIcon::Warning);
        return false;
    }
    try {
        grdDefaultTSheet->SaveColWidths(Config->DefaultIniFile);
    } catch (const std::exception& ex) {
        ShowMessageBox(QString::fromUtf8(ex.what()), MsgIcon::Warning);
        return false;
    }
    return true;
}

void TfrmOptions::TimeLeft(QLineEdit* edit, QLineEdit* earlier)
{
    if (m_leaving)
        return;
    m_leaving = true;
    edit->setText(LeaveTimeField(edit->text(), earlier ? earlier->text() : QString()));
    m_leaving = false;
}

OptionsEntries TfrmOptions::Entries() const
{
    OptionsEntries e;
    e.FontName = m_chosenFont.family();
    e.FontSize = font().pointSize() > 0 ? font().pointSize() : Config->FontSize;
    e.FontColor = m_fontColor;
    e.MinimizeToTray = chkMinimizeToTray->isChecked();
    e.AlwaysOnTop = chkAlwaysOnTop->isChecked();
    e.LoadOnStart = chkLoadOnStart->isChecked();
    e.StartMinimized = chkStartMinimized->isChecked();
    e.ShowSplash = chkShowSplash->isChecked();
    e.AutoFill = chkAutoFill->isChecked();
    e.IDsInFirstColumn = chkIDsInFirstColumn->isChecked();
    e.AllowManualTimeEdits = chkAllowManualTimeEdits->isChecked();
    e.AllowDateChange = chkAllowDateChange->isChecked();
    e.ShowTips = chkShowTips->isChecked();
    e.ShowAllTasksIfUnassigned = chkShowAllTasksIfUnassigned->isChecked();
    e.ClientVis = chkClientVis->isChecked();
    e.TaskVis = chkTaskVis->isChecked();
    e.ItemVis = chkItemVis->isChecked();
    e.Security = chkSecurity->isChecked();
    e.LimitToWkgrp = chkLimitToWkgrp->isChecked();
    e.DataReadOnly = chkDataReadOnly->isChecked();
    e.ForceLogin = chkForceLogin->isChecked();
    e.UsersViewReports = chkUsersViewReports->isChecked();
    e.DayStart = edtDayStart->text();
    e.LunchStart = edtLunchStart->text();
    e.LunchEnd = edtLunchEnd->text();
    e.DayEnd = edtDayEnd->text();
    e.DayHours = edtDayHours->text();
    e.WeekStart = cboWeekStart->currentText();
    e.IncludeLunchInDayPunch = chkIncludeLunchInDayPunch->isChecked();
    e.AutoBackup = chkAutoBackup->isChecked();
    e.BackupEvery = edtBackupEvery->text();
    e.BackupDays = edtBackupDays->text();
    e.DataBackupPath = edtDataBackupPath->text();
    e.DataPath = edtDataPath->text();
    e.CSVFieldSeparator = cboCSVFieldSeparator->currentText();
    e.LogTimeHistoryChanges = chkLogTimeHistoryChanges->isChecked();
    e.UseFieldNamesInCSVExport = chkUseFieldNamesInCSVExport->isChecked();
    e.Round = rbRoundUp->isChecked() ? RoundChoice::Up : rbRoundDown->isChecked() ? RoundChoice::Down : RoundChoice::None;
    e.RoundFactor = edtRoundFactor->text();
    e.ReportsPath = edtReportsPath->text();
    e.SalesTax = edtSalesTax->text();
    e.ReportInterval = edtReportInterval->text();
    e.InvoicePrefix = edtInvoicePrefix->text();
    e.LateInterestRate = edtLateInterestRate->text();
    e.InterestDays = edtInterestDays->text();
    e.DefaultPrevWeek = chkDefaultPrevWeek->isChecked();
    e.AllowPrintedEdits = chkAllowPrintedEdits->isChecked();
    e.ArchiveAfterInvoice = chkArchiveAfterInvoice->isChecked();
    e.ProjectTerm = edtProjectTerm->text();
    e.TaskTerm = edtTaskTerm->text();
    e.ClientTerm = edtClientTerm->text();
    e.ProjRank = edtProjRank->text();
    e.TaskRank = edtTaskRank->text();
    e.ClientRank = edtClientRank->text();
    e.MinBill = edtMinBill->text();
    e.ProjUpdateInterval = edtProjUpdateInterval->text();
    e.PunchOutAfter = edtPunchOutAfter->text();
    e.PunchOutOnNewProject = chkPunchOutOnNewProject->isChecked();
    e.PunchOutOnNewTask = chkPunchOutOnNewTask->isChecked();
    e.PunchOutOnWindowsClose = chkPunchOutOnWindowsClose->isChecked();
    e.PunchInOnStart = chkPunchInOnStart->isChecked();
    e.PunchOutOnProgramClose = chkPunchOutOnProgramClose->isChecked();
    e.ForceTask = chkForceTask->isChecked();
    e.ForceClient = chkForceClient->isChecked();
    e.ForceProject = chkForceProject->isChecked();
    e.ForceComments = chkForceComments->isChecked();
    e.AllowMultPunchIn = chkAllowMultPunchIn->isChecked();
    e.ClearFieldsOnNewProject = chkClearFieldsOnNewProject->isChecked();
    e.SimultaneousBilling = chkSimultaneousBilling->isChecked();
    e.ClearFieldsOnPunchOut = chkClearFieldsOnPunchOut->isChecked();
    e.TrackPrograms = chkTrackPrograms->isChecked();
    e.AllowProjectChangeAfterPunchIn = chkAllowProjectChangeAfterPunchIn->isChecked();
    e.NotifyOnNearProjectCompletion = chkNotifyOnNearProjectCompletion->isChecked();
    e.UseMAPI = chkUseMAPI->isChecked();
    e.Authentication = chkAuthentication->isChecked();
    e.MailSecurity = static_cast<SmtpSecurity>(qMax(0, cboSMTPSecurity->currentIndex()));
    e.EMailLoginID = edtLoginID->text();
    e.EMailPassword = edtPassword->text();
    e.HostAddress = edtHost->text();
    e.DefaultFromEMailAddress = edtFrom->text();
    e.Domain = edtDomain->text();
    e.SMTPPort = edtPort->text();
    e.TimeServer = edtTimeServer->text();
    return e;
}

QWidget* TfrmOptions::FieldWidget(const QString& field) const { return m_fields.value(field); }

QWidget* TfrmOptions::PageOf(OptionsTab tab) const
{
    switch (tab) {
    case OptionsTab::General: return tabGeneral;
    case OptionsTab::WorkingDay: return tabWorkingDay;
    case OptionsTab::Backup: return tabBackup;
    case OptionsTab::Data: return tabData;
    case OptionsTab::Reporting: return tabReporting;
    case OptionsTab::Terms: return tabTerms;
    case OptionsTab::TimeSheet: return tabTimeSheet;
    case OptionsTab::Billing: return tabBilling;
    case OptionsTab::Email: return tabEmail;
    case OptionsTab::Network: return tabNetwork;
    }
    return tabGeneral;
}

void TfrmOptions::btnOKClick()
{
    OptionsEntries e = Entries();
    OptionsHooks hooks;
    hooks.writeTimesheet = [this] { return WriteTimesheet(); };
    hooks.programFile = QCoreApplication::applicationFilePath();
    m_leaving = true;  // the boxes lose the focus to the messages: no leaving rules now
    const OptionsOutcome o = ApplyOptions(e, hooks);
    m_leaving = false;
    cboWeekStart->setCurrentIndex(qMax(0, int(WeekDayNames().indexOf(e.WeekStart))));
    edtPort->setText(e.SMTPPort);
    if (o.accepted) {
        accept();
        return;
    }
    if (o.tab == OptionsTab::WorkingDay && !WeekDayNames().contains(Entries().WeekStart))
        cboWeekStart->setCurrentIndex(0);
    pgcOptions->setCurrentWidget(PageOf(o.tab));
    if (QWidget* w = FieldWidget(o.field)) {
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
    }
}

void TfrmOptions::btnDefaultsClick()
{
    edtClientTerm->setText(QStringLiteral("Client"));
    edtProjectTerm->setText(QStringLiteral("Project"));
    edtTaskTerm->setText(QStringLiteral("Task"));
    edtClientRank->setText(QStringLiteral("1"));
    edtProjRank->setText(QStringLiteral("2"));
    edtTaskRank->setText(QStringLiteral("3"));
}

void TfrmOptions::btnTestEmailClick() { SendTestEmail(Entries(), SmtpRunnerWithProgress(this)); }

void TfrmOptions::btnViewLogClick()
{
    if (QFileInfo::exists(MailLogFile()))
        LaunchDocument(MailLogFile());
}

void TfrmOptions::btnChangeFontClick()
{
    QFontDialog dlg(m_chosenFont, this);
    dlg.setObjectName(QStringLiteral("dlgFont"));
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    // Apply previews the font on this window.
    if (auto* box = dlg.findChild<QDialogButtonBox*>())
        connect(box->addButton(QDialogButtonBox::Apply), &QPushButton::clicked, this,
                [this, &dlg] { setFont(dlg.currentFont()); });
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_chosenFont = dlg.selectedFont();
    setFont(m_chosenFont);
    lblFontName->setText(m_chosenFont.family());
}

void TfrmOptions::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    TranslateOnShow(this);
    RestoreFormPosition(this, Config->DefaultIniFile);
}

void TfrmOptions::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        KeepFormOnScreen(this);
}

void TfrmOptions::done(int r)
{
    if (isVisible())
        SaveFormPosition(this, Config->DefaultIniFile);
    QDialog::done(r);
}

bool ShowOptions(QWidget* parent)
{
    if (!MayOpenOptions())
        return false;
    TfrmOptions frm(parent);
    if (frm.exec() != QDialog::Accepted)
        return false;
    ApplyWindowFont();
    return true;
}
