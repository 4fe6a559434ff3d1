/*
 * Date-range dialog that moves time records into the archive or back out of it; one class serves
 * both directions through UnArchive. btnOKClick checks the range, runs the move under a wait
 * cursor and closes with Accepted or Rejected. Moved() then gives the number MoveTimeRecordsByDate
 * returned. ArchiveHistoryData and UnarchiveArchivedData run the dialog modally, and
 * MoveSelectedRecords moves given record IDs after a confirmation.
 */
#include "datamanager/fArchive.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/Clock.h"
#include "base/Prompt.h"
#include "upkeep/Archive.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"
#include "datamanager/DataQuestions.h"

// Registers a factory under the window's object name; it builds the archive direction with no
// parent.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmArchive"), [] { return new TfrmArchive(false); });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

QDateEdit* DatePicker(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}
}  // namespace

TfrmArchive::TfrmArchive(bool unArchive, QWidget* parent) : TRecordWindow(parent), UnArchive(unArchive)
{
    setObjectName(QStringLiteral("frmArchive"));
    setWindowTitle(unArchive ? Tr("Unarchive History Data") : Tr("Archive History Data"));
    lblText = new QLabel(unArchive ? Tr("Unarchive all time history archive data between these dates")
                                   : Tr("Archive all time history data between these dates"),
                         this);
    lblText->setWordWrap(true);
    lblFrom = new QLabel(Tr("Date &From:"), this);
    lblTo = new QLabel(Tr("Date &To:"), this);
    dtpFrom = DatePicker(this, "dtpFrom");
    dtpTo = DatePicker(this, "dtpTo");
    dtpFrom->setAccessibleName(Tr("Date From:"));
    dtpTo->setAccessibleName(Tr("Date To:"));
    lblFrom->setBuddy(dtpFrom);
    lblTo->setBuddy(dtpTo);
    // The defaults cover the year that ended a year ago: From is 730 days back and To is 365 days
    // back.
    const QDate today = Today();
    dtpTo->setDate(today.addDays(-365));
    dtpFrom->setDate(today.addDays(-730));

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(Tr("&OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(Tr("&Cancel"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(Tr("&Help"), QDialogButtonBox::HelpRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnOK->setDefault(true);
    // OK checks the range itself and may keep the dialog open.
    disconnect(buttons, &QDialogButtonBox::accepted, this, nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TfrmArchive::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic216")); });

    auto* grid = new QGridLayout;
    grid->addWidget(lblFrom, 0, 0);
    grid->addWidget(dtpFrom, 0, 1);
    grid->addWidget(lblTo, 1, 0);
    grid->addWidget(dtpTo, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setTabOrder(dtpFrom, dtpTo);
    setMinimumWidth(400);
}

void TfrmArchive::btnOKClick()
{
    const QDate from = dtpFrom->date(), to = dtpTo->date();
    // Equal dates are allowed; only To before From is refused, and the dialog stays open with
    // focus on From.
    if (to < from) {
        ShowMessageBox(Tr("From date cannot be greater than the To date."), MsgIcon::Warning);
        dtpFrom->setFocus();
        return;
    }
    // Guarded's result decides how the dialog closes: Accepted after the move, Rejected when it
    // reports failure, so a failed move does not leave the dialog open.
    const bool moved = Guarded([&] {
        // Back to the normal cursor before an error is shown.
        struct WaitCursor {
            WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
        } wait;
        // The move runs while wait exists; as a local of the lambda it restores the cursor when
        // the lambda returns or throws.
        m_moved = MoveTimeRecordsByDate(UnArchive ? ArchiveDirection::Unarchive : ArchiveDirection::Archive, from, to);
    });
    if (moved)
        accept();
    else
        reject();
}

// One window serves both directions; its title says which, whatever the language file calls it.
void TfrmArchive::FormShow() { setWindowTitle(UnArchive ? Tr("Unarchive History Data") : Tr("Archive History Data")); }

bool ArchiveHistoryData(QWidget* parent)
{
    // The backup runs before the dialog opens, even if the user then cancels.
    BackupData(true);
    TfrmArchive dlg(false, parent);
    // True only when OK was accepted and at least one record moved; a range with no records gives
    // false.
    return dlg.exec() == QDialog::Accepted && dlg.Moved() > 0;
}

bool UnarchiveArchivedData(QWidget* parent)
{
    TfrmArchive dlg(true, parent);
    return dlg.exec() == QDialog::Accepted && dlg.Moved() > 0;
}

bool MoveSelectedRecords(bool unArchive, const QList<qint64>& ids)
{
    // An empty list returns false without asking; a No answer also returns false with nothing
    // moved.
    if (ids.isEmpty())
        return false;
    if (AskConfirmation((unArchive ? Tr("Unarchive") : Tr("Archive")) + QLatin1Char(' ') + Tr("selected records?")) !=
        Btn::Yes)
        return false;
    return Guarded([&] { MoveTimeRecords(unArchive ? ArchiveDirection::Unarchive : ArchiveDirection::Archive, ids); });
}
