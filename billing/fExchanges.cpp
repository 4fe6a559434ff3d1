/*
 * Runs the four exchange commands: QuickBooks request export, IIF export, project plan export and
 * project plan import. Each asks for its files through ChooseExchangeFile, a replaceable function
 * whose default opens the Qt file dialogs, so tests can answer instead. Each command then does its
 * work inside Guarded, with a BusyCursor held only while the work runs, and reports the outcome in
 * an information box. At static initialization the four commands are placed into the slots of
 * Doors(), so other code reaches them only through those slots.
 */
#include "billing/fExchanges.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "billing/ProjectPlan.h"
#include "billing/QuickbooksExport.h"
#include "mail/fMail.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/Doors.h"
#include "ui/RecordWindow.h"

namespace {

// Passes UTF-8 literal text through Translate, so every caption, filter and message here is shown
// in the user's language.
QString Tr(const char* text) { return Translate(QString::fromUtf8(text)); }

// The hourglass while an exchange works.
class BusyCursor {
public:
    // The cursor set here is restored in the destructor, so the wait cursor also ends when the
    // work throws. Copying is deleted so that one set is never restored twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The SQL statement file an export runs, opened from the data folder; empty when the dialog is
// cancelled.
QString ChooseStatementFile(QWidget* parent)
{
    return ChooseExchangeFile(parent, Tr("Select SQL file to open"), Config->DataPath,
                              TfrmMail::DialogFilter(Tr("SQL Files|*.SQL|Text Files|*.TXT|All Files|*.*")), false);
}

void Tell(const QString& text) { ShowMessageBox(text, MsgIcon::Information); }

}  // namespace

// save selects the save dialog, otherwise the open dialog; both return an empty string when
// cancelled.
ExchangeFileChooser ChooseExchangeFile = [](QWidget* parent, const QString& caption, const QString& start,
                                            const QString& filter, bool save) {
    return save ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                : QFileDialog::getOpenFileName(parent, caption, start, filter);
};

void ExportQBXMLClick(QWidget* parent)
{
    // The statement file is asked for before Guarded, so cancelling returns without any work or
    // error box.
    const QString sqlFile = ChooseStatementFile(parent);
    if (sqlFile.isEmpty())
        return;
    Guarded([&] {
        QString document;
        {
            // The braces end the wait cursor before the save dialog opens.
            BusyCursor busy;
            document = QbxmlRequest(RunExchangeStatementFile(sqlFile), Today());
        }
        // The last file chosen names the folder (and file) the next export starts from.
        QString start = Config->QRCompanyFile;
        // Without an earlier target, or when that target's folder no longer exists, the dialog
        // starts at a default file in the home folder.
        if (start.isEmpty() || !QFileInfo(start).dir().exists())
            start = QDir::homePath() + QStringLiteral("/qbxml-request.xml");
        const QString target = ChooseExchangeFile(parent, Tr("Save the QuickBooks request document as"), start,
                                                  TfrmMail::DialogFilter(Tr("XML Files|*.XML|All Files|*.*")), true);
        if (target.isEmpty())
            return;
        // The target is remembered and saved before the document is written, so the next export
        // starts there.
        Config->QRCompanyFile = target;
        Config->SaveUserSettings();
        WriteQbxml(target, document);
        Tell(Tr("The QuickBooks request document was saved as %1.").arg(target));
    });
}

void ExportIIFClick(QWidget* parent)
{
    const QString sqlFile = ChooseStatementFile(parent);
    if (sqlFile.isEmpty())
        return;
    Guarded([&] {
        {
            BusyCursor busy;
            // The IIF target comes from IifFilePath; no save dialog is shown for it.
            WriteIif(RunExchangeStatementFile(sqlFile));
        }
        Tell(Tr("The IIF file was saved as %1.").arg(IifFilePath()));
    });
}

void ExportProjectClick(QWidget* parent, const QString& projectId)
{
    Guarded([&] {
        const QString description = ProjectDescriptionOf(projectId);
        // Anything other than OK ends the export before a file is chosen.
        if (ShowCaptionedBox(Tr("Confirmation"), Tr("Exporting project %1.").arg(description), MsgIcon::Question,
                             Btn::Ok | Btn::Cancel) != Btn::Ok)
            return;
        // Without a description the project ID names the file. Slashes would be folder separators
        // in the suggested path, so "A/B" becomes "A_B.xml".
        QString name = description.isEmpty() ? projectId : description;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString target = ChooseExchangeFile(
            parent, Tr("Export Project to MS Project"), QDir::homePath() + QLatin1Char('/') + name + QStringLiteral(".xml"),
            TfrmMail::DialogFilter(Tr("Project XML files|*.xml|All Files|*.*")), true);
        if (target.isEmpty())
            return;
        int tasks = 0;
        {
            BusyCursor busy;
            tasks = ExportProjectPlan(projectId, target);
        }
        // The first arg fills %1 and %2 with the ID and target, the second fills %3 with the task
        // count.
        Tell(Tr("The plan of project %1 was saved as %2 with %3 tasks.").arg(projectId, target).arg(tasks));
    });
}

void ImportProjectClick(QWidget* parent)
{
    const QString file = ChooseExchangeFile(parent, Tr("Import Project From MS Project"), QDir::homePath(),
                                            TfrmMail::DialogFilter(Tr("Project XML files|*.xml|All Files|*.*")), false);
    if (file.isEmpty())
        return;
    Guarded([&] {
        PlanImportOutcome done;
        {
            BusyCursor busy;
            done = ImportProjectPlan(file);
        }
        Tell(Tr("The plan was imported into project %1: %2 tasks added, %3 already there.")
                 .arg(done.projectID)
                 .arg(done.tasksAdded)
                 .arg(done.tasksKnown));
    });
}

// Runs once when the program loads; the bool exists only so that the assignments run during
// initialization.
[[maybe_unused]] static const bool kDoorsFilled = [] {
    Doors().exportQBXML = &ExportQBXMLClick;
    Doors().exportIIF = &ExportIIFClick;
    Doors().exportProject = &ExportProjectClick;
    Doors().importProject = &ImportProjectClick;
    return true;
}();
