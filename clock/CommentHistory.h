#pragma once
#include <QString>
#include <QStringList>

// The comments typed into the clock, one per line, oldest first.
namespace CommentHistory {
constexpr int MaxLoaded = 100;
QString FileName();  // "Comments.txt" in the data folder
// The newest lines of the file (at most MaxLoaded); empty when there is no file.
QStringList Load(const QString& fileName = FileName());
// Appends one line; a failure is silent because the history must never stop the clock.
void Append(const QString& comment, const QString& fileName = FileName());
}  // namespace CommentHistory
