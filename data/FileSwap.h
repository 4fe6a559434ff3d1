#pragma once
#include <QString>
#include <functional>
#include <vector>

// Swapping files of a folder for others by renames, which a killed run can leave half done. A
// journal written before the first rename lists the renames; the next run finishes or rolls back
// the swap from it before anything opens the folder.

struct FileMove {
    QString from, to;  // relative to the folder
};

// Writes the journal (naming the working folder, relative too) and makes the moves in order. When
// one fails, those made are undone, the journal goes and *error says why.
bool SwapFiles(const QString& folder, const QString& staging, const std::vector<FileMove>& moves, QString* error);
// The swap stays: the journal goes.
void EndSwap(const QString& folder);
// Puts the files back as they were before the swap, then the journal goes.
void UndoSwap(const QString& folder, const std::vector<FileMove>& moves);

// A swap a killed run left in the folder: kept when every move was made, else rolled back; the
// journal and the working folder then go. Empty when there was none (or its run still lives),
// else what was done, for the user.
QString RecoverInterruptedSwap(const QString& folder);
// The working folder an unfinished journal names (absolute), empty when none.
QString SwapJournalStaging(const QString& folder);

// For the crash tests: called once the journal is written (step 0) and after each move.
void SetSwapStepHook(std::function<void(int step, int steps)> hook);
