/*
 * Runs the reports window: a tree of report templates from the reports folder, filters for dates,
 * client, project, task and user, and menus to print, preview, mail, design or open custom
 * reports. Choosing a template reads its SQL statement and enables only the filters that statement
 * calls for; CurrentFilters then reads back both the values and the enabled states, so a disabled
 * filter reaches the report as disabled. PrintReport is the single output path: it prepares the
 * data with an invoice step chosen by the output type, renders the script, and then prints, opens
 * a preview dialog, or writes a PDF and opens the mail dialog. A hidden instance without a tree
 * serves the translation registry and PrintInvoiceReport.
 */
#include "reports/fReports.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>
#include <QCompleter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/AccountRows.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportPrint.h"
#include "reports/ReportRunner.h"
#include "mail/fMail.h"
#include "reports/fReportDesigner.h"
#include "security/Secure.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Replaceable hook run after the PDF and Config->Mail are filled in; the default shows the mail
// dialog modally, and the PDF is deleted once it returns.
std::function<void(QWidget*)> TfrmReports::ShowMail = [](QWidget* owner) {
    TfrmMail mail(owner);
    mail.exec();
};

// Replaceable picker for Edit Report, Print Report and Preview Report; an empty name makes each of
// them do nothing.
std::function<QString(QWidget*)> TfrmReports::PickReportFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, Translate(QStringLiteral("Open")), Config->ReportsPath,
                                        QStringLiteral("Custom Report (*.hvr);;Any File (*)"));
};

// Hidden: the template needs its texts, not its reports.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmReports"), [] { return new TfrmReports(nullptr, true); });

namespace {

void WarnText(const QString& text) { ShowMessageBox(text, MsgIcon::Warning); }

QString Tr(const char* text) { return Translate(QString::fromLatin1(text)); }


}  // namespace

// Outside any namespace: the macro declares the resource's initialiser where it stands.
static void InitResources() { Q_INIT_RESOURCE(reports); }

// Copies each file under the :/reports resource into the reports folder at the same relative path,
// creating subfolders as needed. An existing target is never overwritten, so a user's edited copy
// survives; an empty path copies nothing, though the resources are still initialised. A resource
// that cannot be opened is skipped without a word, while a failed write is warned about and the
// loop goes on to the next file.
void InstallShippedReports(const QString& reportsPath)
{
    InitResources();
    if (reportsPath.isEmpty())
        return;
    QDirIterator it(QStringLiteral(":/reports"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        if (!it.fileInfo().isFile())
            continue;
        // For :/reports/Sub/A.hvr the relative part is Sub/A.hvr, placed under reportsPath.
        const QString rel = source.mid(QStringLiteral(":/reports/").size());
        const QString target = QDir(reportsPath).filePath(rel);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(source);
        if (f.open(QIODevice::ReadOnly)) {
            const auto r = AtomicFile::Write(target, f.readAll());
            if (!r)
                WarnText(r.error);
        }
    }
}

// Concatenated straight onto Config->ReportsPath, so that path must end in a separator, as the
// fallback built in FillReportTree does.
QString InvoiceReportFile() { return Config->ReportsPath + QStringLiteral("Invoice Report") + QLatin1String(kReportExtension); }

TfrmReports::TfrmReports(QWidget* parent, bool hidden) : TRecordWindow(parent), m_hidden(hidden)
{
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Time Reporting"));
    auto* outer = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    outer->setMenuBar(menuBar);

    mnuFile = AddNamedMenu(menuBar, "mnuFile", "&File");
    // Print Setup edits a local printer made from the default one; its settings end with the
    // lambda, since PrintReport builds its own printers.
    AddNamedAction(mnuFile, "mnuPrintSetup", "Print &Setup", this, [this] {
        QPrinter printer(QPrinterInfo::defaultPrinter());
        QPageSetupDialog(&printer, this).exec();
    });
    AddNamedAction(mnuFile, "mnuPrint", "&Print", this, [this] { PrintSelected(TPrintType::ptPrint); })
        ->setShortcut(QKeySequence(QStringLiteral("Alt+P")));
    AddNamedAction(mnuFile, "mnuPreview", "Print Pre&view", this, [this] { PrintSelected(TPrintType::ptPreview); })
        ->setShortcut(QKeySequence(QStringLiteral("Alt+V")));
    AddNamedAction(mnuFile, "mnuEMail", "EMail Report", this, [this] { PrintSelected(TPrintType::ptEMail); });
    AddNamedAction(mnuFile, "mnuRefresh", "&Refresh reports", this, [this] { FillReportTree(); })
        ->setShortcut(QKeySequence(QStringLiteral("F5")));
    mnuFile->addSeparator();
    AddNamedAction(mnuFile, "mnuClose", "&Close", this, [this] { close(); });

    mnuCustom = AddNamedMenu(menuBar, "mnuCustom", "Custom &Reports");
    AddNamedAction(mnuCustom, "mnuNewReport", "&New Report", this, [this] { NewReport(); });
    AddNamedAction(mnuCustom, "mnuEditReport", "E&dit Report", this, [this] {
        const QString f = PickReportFile(this);
        if (!f.isEmpty())
            DesignReportFile(f);
    });
    // A file picked outside the tree still sets the filter gates from its SQL statement before
    // running; an unreadable template leaves the gates as they were, and PrintReport is called
    // either way.
    auto pickAndRun = [this](TPrintType type) {
        const QString f = PickReportFile(this);
        if (f.isEmpty())
            return;
        if (auto t = ReadReportTemplate(f, nullptr))
            EnableFiltersFor(t->Statement(QStringLiteral("SQL")));
        PrintReport(f, {}, type);
    };
    AddNamedAction(mnuCustom, "mnuPrintReport", "&Print Report", this, [pickAndRun] { pickAndRun(TPrintType::ptPrint); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    AddNamedAction(mnuCustom, "mnuPreviewReport", "Pre&view Report", this,
                   [pickAndRun] { pickAndRun(TPrintType::ptPreview); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+V")));

    mnuHelp = AddNamedMenu(menuBar, "mnuHelp", "&Help");
    AddNamedAction(mnuHelp, "mnuHelpReporting", "&Reporting", this, [] { OpenHelpTopic(QStringLiteral("reporting")); });
    AddNamedAction(mnuHelp, "mnuHelpCustom", "Getting Started with &Custom Reporting", this,
                   [] { OpenHelpTopic(QStringLiteral("custom-reporting")); });
    AddNamedAction(mnuHelp, "mnuHelpDesigner", "Report &Designer", this,
                   [] { OpenHelpTopic(QStringLiteral("custom-reporting")); });

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    tvReports = new QTreeWidget(this);
    tvReports->setObjectName(QStringLiteral("tvReports"));
    tvReports->setHeaderHidden(true);
    tvReports->setAccessibleName(QStringLiteral("Reports"));
    tvReports->setMinimumWidth(260);
    body->addWidget(tvReports, 1);
    connect(tvReports, &QTreeWidget::currentItemChanged, this, [this] { TreeSelectionChanged(); });
    // Double-click previews only a report node: it must have a parent, which rules out the root,
    // and its folder flag in UserRole+1 must be false.
    connect(tvReports, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent() && !item->data(0, Qt::UserRole + 1).toBool())
            PrintSelected(TPrintType::ptPreview);
    });

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    gbFilters = new QGroupBox(QStringLiteral("Filters"), this);
    gbFilters->setObjectName(QStringLiteral("gbFilters"));
    auto* grid = new QGridLayout;
    auto* filtersLayout = new QVBoxLayout(gbFilters);
    filtersLayout->addLayout(grid);
    auto* lblFrom = new QLabel(QStringLiteral("Date &From:"), gbFilters);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    dtpFrom = new QDateEdit(gbFilters);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    auto* lblTo = new QLabel(QStringLiteral("Date &To:"), gbFilters);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtpTo = new QDateEdit(gbFilters);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(Config->ShortDateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : Config->ShortDateFormat);
    }
    dtpFrom->setAccessibleName(QStringLiteral("Date From"));
    dtpTo->setAccessibleName(QStringLiteral("Date To"));
    lblFrom->setBuddy(dtpFrom);
    lblTo->setBuddy(dtpTo);
    grid->addWidget(lblFrom, 0, 0);
    grid->addWidget(dtpFrom, 0, 1);
    grid->addWidget(lblTo, 1, 0);
    grid->addWidget(dtpTo, 1, 1);
    rows = new TAccountRows(gbFilters, 220);
    rows->ApplySettings();
    // The new-client, new-project and new-task buttons are hidden because this window only
    // filters; a button that is null is skipped.
    for (QToolButton* b : {rows->btnNewClient, rows->btnNewProject, rows->btnNewTask})
        if (b)
            b->hide();
    filtersLayout->addWidget(rows);
    auto* userRow = new QHBoxLayout;
    lblUser = new QLabel(QStringLiteral("&User"), gbFilters);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    cboUser = new QComboBox(gbFilters);
    cboUser->setObjectName(QStringLiteral("cboUser"));
    cboUser->setAccessibleName(QStringLiteral("User"));
    cboUser->setEditable(true);
    cboUser->setProperty("tag", -1);  // logins, not texts
    lblUser->setBuddy(cboUser);
    userRow->addWidget(lblUser);
    userRow->addWidget(cboUser, 1);
    filtersLayout->addLayout(userRow);
    right->addWidget(gbFilters);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    // Creates each bottom button with its object name and tooltip; autoDefault is off so that
    // Enter in a filter box does not fire Print.
    auto button = [this, buttons](QPushButton*& b, const char* name, const QString& text, const QString& hint) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    buttons->addStretch(1);
    button(btnPrint, "btnPrint", QStringLiteral("&Print"), QStringLiteral("Print selected report"));
    button(btnPreview, "btnPreview", QStringLiteral("Pre&view"), QStringLiteral("Preview selected report"));
    button(btnEdit, "btnEdit", QStringLiteral("&Edit"), QStringLiteral("Edit selected report"));
    button(btnHelp, "btnHelp", QStringLiteral("&Help"), QString());
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintSelected(TPrintType::ptPrint); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { PrintSelected(TPrintType::ptPreview); });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        // Edit needs at least one node under the root; SelectedReportFile then warns for a folder
        // or a missing file and returns an empty name, which DesignReportFile ignores.
        if (tvReports->topLevelItemCount() == 0 || tvReports->topLevelItem(0)->childCount() == 0)
            WarnText(Tr("There are no reports to edit."));
        else
            DesignReportFile(SelectedReportFile());
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("reporting")); });

    // Gates: users do not design; only administrators and managers pick another user.
    const bool on = SecurityOn();
    // With security off neither gate applies: designing stays enabled and any user can be picked.
    if (on && Config->IsUser()) {
        mnuCustom->setEnabled(false);
        btnEdit->setEnabled(false);
    }
    if (on && !Config->IsAdmin() && !Config->IsManager()) {
        lblUser->setEnabled(false);
        cboUser->setEnabled(false);
    } else {
        // A failed login query warns and keeps whatever logins were gathered; the box still gets
        // an empty first entry ahead of them.
        QStringList logins;
        try {
            FillReportLogins(logins);
        } catch (const DbError& e) {
            WarnText(e.message());
        }
        logins.prepend(QString());
        cboUser->addItems(logins);
        // The own login only where it filters (an administrator under security); otherwise
        // the box stays blank until a login is chosen.
        const int at = cboUser->findText(Config->LoginID);
        if (on && !Config->LoginID.isEmpty() && at >= 0)
            cboUser->setCurrentIndex(at);
    }

    // The lists start unfiltered, all projects, tasks and clients; ClientChanged and
    // ProjectChanged narrow them once a choice is made.
    rows->FillProjectList({}, false);
    rows->FillTaskList({});
    rows->FillClientList();
    connect(rows, &TAccountRows::clientChosen, this, [this] { ClientChanged(); });
    connect(rows, &TAccountRows::projectChosen, this, [this] { ProjectChanged(); });

    // The hidden instance skips the folder work entirely, so it never installs files, asks about
    // old reports or warns about the folder.
    if (!m_hidden) {
        InstallShippedReports(Config->ReportsPath);
        AskOldReports();
        FillReportTree();
    }
    QDate from, to;
    DefaultReportDates(Now().date(), &from, &to);
    dtpFrom->setDate(from);
    dtpTo->setDate(to);
    RestorePlace();
}

TfrmReports::~TfrmReports()
{
    // A hidden instance never showed its tree and must not overwrite the stored setting.
    if (m_hidden)
        return;
    // What the setting holds is free: the selected node's kind (0 a template, 2 a folder).
    QTreeWidgetItem* item = tvReports->currentItem();
    // The root and any folder are flagged as folders, so selecting one stores 2; a template or no
    // selection stores 0.
    Config->LastReport = item && item->data(0, Qt::UserRole + 1).toBool() ? 2 : 0;
    Config->SaveUserSettings();
}

void TfrmReports::FormShow()
{
    rows->ApplyTerms();
    // Typed logins never become list entries; with AutoFill off the completer is removed, and with
    // it on it completes from the listed logins.
    cboUser->setInsertPolicy(QComboBox::NoInsert);
    cboUser->setCompleter(Config->AutoFill ? new QCompleter(cboUser->model(), cboUser) : nullptr);
}

void TfrmReports::AskOldReports()
{
    const QStringList old = OldReportFiles(Config->ReportsPath);
    if (old.isEmpty())
        return;
    // Files are deleted only after Yes; a failed removal is ignored, so that file is listed and
    // asked about again next time.
    if (AskConfirmation(Tr("There are old reports in the Reports folder that will not run in this version of "
                           "Hourvane. Delete them now?")) == Btn::Yes)
        for (const QString& f : old)
            QFile::remove(f);
}

// Each item keeps its path in UserRole and its folder flag in UserRole+1; the rest of the window
// tells reports from folders by that flag alone. Recursion descends only into folder children, so
// the tree mirrors the nesting ListReports returns.
void TfrmReports::AddNodes(QTreeWidgetItem* parent, const ReportNode& node)
{
    for (const ReportNode& child : node.children) {
        auto* item = new QTreeWidgetItem(parent, {child.text});
        item->setData(0, Qt::UserRole, child.path);
        item->setData(0, Qt::UserRole + 1, child.folder);
        item->setIcon(0, style()->standardIcon(child.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        if (child.folder)
            AddNodes(item, child);
    }
}

void TfrmReports::FillReportTree()
{
    const QString fallback = Config->DataPath + QStringLiteral("Reports/");
    // A missing reports folder is replaced by DataPath/Reports/ only when that folder exists and
    // the user agrees, and the new path is saved; declining returns with the old tree untouched.
    if (!QFileInfo(Config->ReportsPath).isDir() && QFileInfo(fallback).isDir()) {
        const QString q = Tr("The report folder:") + QLatin1Char(' ') + Config->ReportsPath + QLatin1Char(' ') +
                          Tr("does not exist. Use default folder?");
        if (ShowCaptionedBox(QStringLiteral("Confirmation"), q, MsgIcon::Question, Btn::Yes | Btn::No) != Btn::Yes)
            return;
        Config->ReportsPath = fallback;
        Config->SaveUserSettings();
    }
    // Reached when neither folder exists; the warning is shown and the previous tree is kept.
    if (!QFileInfo(Config->ReportsPath).isDir()) {
        WarnText(Tr("The report folder:") + QLatin1Char(' ') + Config->ReportsPath + QLatin1Char(' ') + Tr("does not exist."));
        return;
    }
    // The tree is cleared only after the folder checks pass, so a failed check leaves the old list
    // usable.
    tvReports->clear();
    const ReportNode root = ListReports(Config->ReportsPath);
    // The folder's path is long and says little at a glance: it is the root's tooltip.
    auto* rootItem = new QTreeWidgetItem(tvReports, {Tr("Reports")});
    rootItem->setToolTip(0, root.path);
    rootItem->setData(0, Qt::UserRole, root.path);
    // The root carries the folder flag, so selecting it never runs a report and leaves the filter
    // gates alone.
    rootItem->setData(0, Qt::UserRole + 1, true);
    rootItem->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    AddNodes(rootItem, root);
    rootItem->setExpanded(true);
}

QString TfrmReports::SelectedReportFile()
{
    // Returns an empty name after a warning in three cases: nothing under the root, a selection
    // that is the root or a folder, or a path no longer on disk.
    if (tvReports->topLevelItemCount() == 0 || tvReports->topLevelItem(0)->childCount() == 0) {
        WarnText(Tr("There are no reports to print."));
        return {};
    }
    QTreeWidgetItem* item = tvReports->currentItem();
    if (!item || !item->parent() || item->data(0, Qt::UserRole + 1).toBool()) {
        WarnText(Tr("You must select a report first."));
        return {};
    }
    const QString path = item->data(0, Qt::UserRole).toString();
    if (!QFileInfo::exists(path)) {
        WarnText(Tr("Missing report file:") + QLatin1Char(' ') + path + QLatin1Char('.'));
        return {};
    }
    return path;
}

void TfrmReports::TreeSelectionChanged()
{
    QTreeWidgetItem* item = tvReports->currentItem();
    // Folders and the root leave the filter gates as they were; an unreadable template enables
    // filters for an empty statement.
    if (!item || !item->parent() || item->data(0, Qt::UserRole + 1).toBool())
        return;
    const auto t = ReadReportTemplate(item->data(0, Qt::UserRole).toString(), nullptr);
    EnableFiltersFor(t ? t->Statement(QStringLiteral("SQL")) : QString());
}

void TfrmReports::EnableFiltersFor(const QString& statement)
{
    // The second argument is true when security is off or the login is an administrator;
    // EnableFilters combines it with the statement to decide each gate.
    const FilterEnable e = EnableFilters(statement, !SecurityOn() || Config->IsAdmin());
    cboUser->setEnabled(e.user);
    lblUser->setEnabled(e.user);
    rows->cboClient->setEnabled(e.client);
    rows->lblClient->setEnabled(e.client);
    rows->cboProject->setEnabled(e.project);
    rows->lblProject->setEnabled(e.project);
    rows->cboTask->setEnabled(e.task);
    rows->lblTask->setEnabled(e.task);
    dtpFrom->setEnabled(e.dates);
    dtpTo->setEnabled(e.dates);
}

ReportFilters TfrmReports::CurrentFilters() const
{
    ReportFilters f;
    // The enabled flags are read back from the widgets, so whatever EnableFiltersFor or
    // PrintInvoiceReport set decides which filters apply; values are read even from disabled
    // boxes. The dates flag follows dtpFrom alone, which EnableFiltersFor always switches together
    // with dtpTo.
    f.enabled.user = cboUser->isEnabled();
    f.enabled.client = rows->cboClient->isEnabled();
    f.enabled.project = rows->cboProject->isEnabled();
    f.enabled.task = rows->cboTask->isEnabled();
    f.enabled.dates = dtpFrom->isEnabled();
    f.user = cboUser->currentText().trimmed();
    f.client = rows->SelectedClientID();
    f.project = rows->SelectedProjectID();
    f.task = rows->SelectedTaskID();
    f.from = dtpFrom->date();
    f.to = dtpTo->date();
    return f;
}

QString TfrmReports::ReportLoginText() const { return ReportLogin(cboUser->currentText().trimmed()); }

void TfrmReports::ClientChanged()
{
    // The previous project is remembered before the list is refilled for the new client and
    // selected again when it is not empty; the task list is then refreshed the same way.
    const QString project = rows->SelectedProjectID();
    rows->FillProjectList(rows->SelectedClientID(), !rows->SelectedClientID().isEmpty());
    if (!project.isEmpty())
        rows->SelectProject(project);
    ProjectChanged();
}

void TfrmReports::ProjectChanged()
{
    // The previous task is remembered, the list refilled for the current project, and that task
    // selected again when it was set.
    const QString task = rows->SelectedTaskID();
    rows->FillTaskList(rows->SelectedProjectID());
    if (!task.isEmpty())
        rows->SelectTask(task);
}

bool TfrmReports::PrintReport(const QString& fileName, const QString& invoice, TPrintType type)
{
    // A printed or mailed invoice takes its number and rows; a preview shows the next number only.
    const InvoiceSteps steps = type == TPrintType::ptPreview ? InvoiceSteps::Preview : InvoiceSteps::Take;
    // Created only for a real print; it stays null for a preview or mail, and for a print whose
    // template cannot be read, in which case the print case below returns false.
    std::unique_ptr<QPrinter> chosen;
    if (type == TPrintType::ptPrint) {
        // The printer is chosen first, so that a cancelled print takes nothing.
        if (const auto t = QFileInfo::exists(fileName) ? ReadReportTemplate(fileName, nullptr) : std::nullopt) {
            chosen = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
            // The template's page settings are applied before the dialog opens, so the dialog
            // starts from the report's page.
            ReportDocument(ScriptResult{}, t->page).ApplyPageLayout(chosen.get());
            QPrintDialog dialog(chosen.get(), this);
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
    }
    // The wait cursor covers preparation and rendering and is restored on each path out, including
    // a failed preparation.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto prepared = PrepareReport(fileName, CurrentFilters(), invoice, steps);
    if (!prepared) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    // lastInvoice keeps the invoice of this run even when rendering fails below.
    lastInvoice = prepared->invoice;
    const ScriptResult result = RenderReport(*prepared);
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        WarnText(Tr("The report script stopped at line") + QLatin1Char(' ') + QString::number(result.errorLine) +
                 QStringLiteral(": ") + result.error);
        return false;
    }
    // Shared ownership lets the preview's paint handler keep the document alive after this method
    // returns.
    auto doc = std::make_shared<ReportDocument>(result, prepared->report.page);
    auto report = std::make_shared<PreparedReport>(*prepared);
    switch (type) {
    case TPrintType::ptPrint: {
        if (!chosen)
            return false;
        QPrinter& printer = *chosen;
        // A Paint result of 0 is taken as nothing printed, and the report is then not ended.
        if (doc->Paint(&printer, printer.resolution()) == 0) {
            WarnText(Tr("The report could not be printed."));
            return false;
        }
        // Only a completed print or a written PDF reaches ReportDocumentEnded; the preview branch
        // never calls it.
        ReportDocumentEnded(*report);
        return true;
    }
    case TPrintType::ptPreview: {
        // The printer lives on the heap and is deleted when the dialog is destroyed, which
        // WA_DeleteOnClose brings about on close. The hidden instance parents the dialog to its
        // own parent, since it is itself destroyed when PrintInvoiceReport returns.
        auto* printer = new QPrinter(QPrinterInfo::defaultPrinter());
        doc->ApplyPageLayout(printer);
        auto* preview = new QPrintPreviewDialog(printer, m_hidden ? parentWidget() : this);
        preview->setObjectName(QStringLiteral("frmPreview"));
        preview->setWindowTitle(QFileInfo(fileName).completeBaseName());
        preview->setAttribute(Qt::WA_DeleteOnClose);
        connect(preview, &QObject::destroyed, [printer] { delete printer; });
        // Looking at a report does not mark its records printed; printing or mailing it does.
        connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                [doc](QPrinter* p) { doc->Paint(p, p->resolution()); });
        lastPreview = preview;
        preview->resize(900, 700);
        preview->show();
        return true;
    }
    case TPrintType::ptEMail: {
        // The PDF is named after the template in the temp folder, Weekly.hvr giving Weekly.pdf
        // there, and is removed after the mail dialog returns.
        const QString pdf = QDir(QDir::tempPath()).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".pdf"));
        QString error;
        if (!WriteReportPdf(*doc, pdf, &error)) {
            WarnText(error);
            return false;
        }
        ReportDocumentEnded(*report);
        // The shared mail object is filled before ShowMail: recipients and CC cleared, From taken
        // from the default address or built as the session user at the host address.
        TMail& m = Config->Mail;
        m.Too.clear();
        m.From = !Config->DefaultFromEMailAddress.isEmpty() ? Config->DefaultFromEMailAddress
                                                            : SessionUserName() + QLatin1Char('@') + m.HostAddress;
        m.CC.clear();
        m.Subject = Tr("Report for your review");
        m.Body = Tr("Find attached a project report in PDF format for your review.");
        m.Attachment = pdf;
        ShowMail(this);
        // The attachment is cleared and the PDF deleted once the dialog returns, whether or not
        // the mail was sent.
        m.Attachment.clear();
        QFile::remove(pdf);
        return true;
    }
    }
    return false;
}

void TfrmReports::PrintSelected(TPrintType type)
{
    if (tvReports->topLevelItemCount() == 0 || tvReports->topLevelItem(0)->childCount() == 0) {
        WarnText(Tr("There are no reports to print."));
        return;
    }
    // A From date after the To date is refused before any report is chosen; equal dates pass.
    if (dtpFrom->date() > dtpTo->date()) {
        WarnText(Tr("The From date should be earlier than the To date."));
        return;
    }
    const QString file = SelectedReportFile();
    if (!file.isEmpty())
        PrintReport(file, {}, type);
}

void TfrmReports::DesignReportFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // The designer runs modally with the current filters; the tree is refilled afterwards so
    // renamed or newly saved reports show.
    TfrmReportDesigner designer(this, fileName, CurrentFilters());
    designer.exec();
    FillReportTree();
}

void TfrmReports::NewReport()
{
    // A new report starts from the built-in text with the current filters; the tree is refilled so
    // a saved report appears.
    TfrmReportDesigner designer(this, QString(), CurrentFilters());
    designer.exec();
    FillReportTree();
}

void ShowReports(QWidget* parent)
{
    TfrmReports frm(parent);
    frm.exec();
}

bool PrintInvoiceReport(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                        const QString& invoice, TPrintType type)
{
    if (type == TPrintType::ptPrint && QPrinterInfo::defaultPrinter().isNull())
        return false;  // no default printer: the billing window's print does nothing
    // Shipped reports are installed first, so a deleted invoice template is restored from the
    // resources before the existence check.
    InstallShippedReports(Config->ReportsPath);
    const QString file = InvoiceReportFile();
    if (!QFileInfo::exists(file)) {
        WarnText(Tr("Cannot find report:") + QLatin1Char(' ') + QFileInfo(file).fileName() + QLatin1Char(' ') + Tr("in") +
                 QLatin1Char(' ') + Config->ReportsPath);
        return false;
    }
    // A hidden instance with no tree: the gates are set from a plain TimeHist statement, then
    // project, task and user are forced off, so only the client and the dates filter the invoice.
    TfrmReports frm(parent, true);
    frm.EnableFiltersFor(QStringLiteral("SELECT * FROM TimeHist"));
    frm.rows->cboProject->setEnabled(false);
    frm.rows->cboTask->setEnabled(false);
    frm.cboUser->setEnabled(false);
    frm.rows->SelectClient(clientID);
    frm.dtpFrom->setDate(from);
    frm.dtpTo->setDate(to);
    return frm.PrintReport(file, invoice, type);
}
