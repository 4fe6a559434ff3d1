/*
 * Connects the data layer's callbacks and the open, backup and restore steps to message boxes and
 * confirmations. InstallDataQuestions routes damage reports to AskToRepairDamage, problems and
 * timed-backup refusals to message boxes, and parent-rule questions to Yes/No confirmations.
 * OpenDataFolder, BackupData and RestoreData wrap the open, backup and restore routines and show
 * their notes, refusals and errors. PromptedRestore is the prompting side of the restore.
 */
#include "datamanager/DataQuestions.h"

#include <QDir>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "data/Referential.h"
#include "data/Sql.h"
#include "settings/Localizer.h"

void InstallDataQuestions()
{
    SetDataListener({.damage = [](const QString& reason) { AskToRepairDamage(reason); },
                     .problem =
                         [](const QString& text, const QString& caption, bool plain) {
                             // plain shows the text without an icon; an empty caption uses the
                             // uncaptioned box.
                             const MsgIcon icon = plain ? MsgIcon::None : MsgIcon::Warning;
                             if (caption.isEmpty())
                                 ShowMessageBox(text, icon);
                             else
                                 ShowCaptionedBox(caption, text, icon);
                         }});
    SetParentRuleHost({.agrees = [](const QString& question) { return AskConfirmation(question) == Btn::Yes; },
                       .safetyBackup = [] { BackupData(true); }});
    TheSessionHooks().backupTick = [] {
        if (const QString refused = StartTimedBackup(); !refused.isEmpty())
            ShowMessageBox(refused, MsgIcon::Warning);
    };
    // Closing waits for a running timed backup.
    TheSessionHooks().beforeClose = [] { WaitForTimedBackup(); };
}

bool OpenDataFolder(TDM* dm)
{
    // A null dm means the global DM.
    if (!dm)
        dm = DM;
    OpenReport report;
    bool open = dm->ConnectToDB(report);
    // A repair question means the first connect stopped to ask. Its notes are shown and the answer
    // is asked. The connect then runs again with that answer on a fresh report, so the first notes
    // are not shown twice.
    if (!report.repairQuestion.isEmpty()) {
        for (const QString& note : report.notes)
            ShowMessageBox(note, MsgIcon::Warning);
        const bool yes = AskConfirmation(report.repairQuestion, Btn::Yes | Btn::No) == Btn::Yes;
        report = OpenReport();
        open = dm->ConnectToDB(report, yes ? RepairAnswer::Yes : RepairAnswer::No);
    }
    for (const QString& note : report.notes)
        ShowMessageBox(note, MsgIcon::Warning);
    if (!report.refusal.isEmpty())
        ShowMessageBox(report.refusal, MsgIcon::Error);
    return open;
}

bool AskToRepairDamage(const QString& reason)
{
    // With no connected database there is nothing to repair, and false is returned without asking.
    if (!DM || !DM->Connected())
        return false;
    const QSqlDatabase db = DM->Db();
    const QString file = QDir::toNativeSeparators(db.databaseName());
    if (AskConfirmation(Translate(QStringLiteral("The database %1 is damaged: %2. Repair it now? Rows on damaged "
                                                 "pages are lost."))
                            .arg(file, reason)) != Btn::Yes)
        return false;
    // A failed repair is shown with its reason and reported as false, like a declined one.
    try {
        RepairDatabaseTables(db);
        return true;
    } catch (const std::exception& e) {
        ShowMessageBox(Translate(QStringLiteral("The database %1 could not be repaired: %2"))
                           .arg(file, QString::fromUtf8(e.what())),
                       MsgIcon::Error);
        return false;
    }
}

QString BackupData(bool silent, const BackupRunner& runner, const QString& folder)
{
    const BackupRun run = MakeBackup(runner, folder);
    // A refused backup is shown even when silent, and the result is an empty path.
    if (!run.refused.isEmpty()) {
        ShowMessageBox(run.refused, MsgIcon::Warning);
        return {};
    }
    const BackupOutcome& outcome = run.outcome;
    // silent hides only the result message; the return still tells the outcome: the zip path, or
    // empty on failure.
    if (!silent) {
        if (!outcome.ok)
            ShowMessageBox(Translate(QStringLiteral("Error:")) + QLatin1Char(' ') + outcome.errorCode + QLatin1Char(' ') +
                               outcome.error,
                           MsgIcon::Warning);
        else
            ShowMessageBox(Translate(QStringLiteral("Data backed up to")) + QLatin1Char(' ') +
                               QDir::toNativeSeparators(outcome.zipFile) + QLatin1Char('.'),
                           MsgIcon::Information);
    }
    return outcome.ok ? outcome.zipFile : QString();
}

namespace {
class PromptedRestore final : public RestoreDialogue {
public:
    bool Agrees(const QString& question) override { return AskConfirmation(question) == Btn::Yes; }
    void Tell(const QString& text, bool restored) override
    {
        ShowMessageBox(text, restored ? MsgIcon::Information : MsgIcon::Warning);
    }
    bool Reopen() override
    {
        // An exception from reopening is shown as a warning and counts as a failed reopen, so none
        // escapes Reopen into the restore.
        try {
            return OpenDataFolder();
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
            return false;
        }
    }
};
}  // namespace

bool RestoreData(const QString& zipFile, const BackupRunner& runner)
{
    PromptedRestore dialogue;
    // The dialogue lives for this call only; RestoreArchive asks, tells and reopens through it.
    return RestoreArchive(zipFile, dialogue, runner);
}
