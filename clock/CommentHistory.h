#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The comments typed into the clock, one per line, oldest first.
namespace CommentHistory {
constexpr int MaxLoaded = 100;
QString FileName();  // "Comments.txt" in the data folder
// The newest lines of the file (at most MaxLoaded); empty when there is no file.
QStringList Load(const QString& fileName = FileName());
// The newest lines of a file's bytes.
QStringList Parse(const QByteArray& raw);
// Adds one line in the file's own encoding; a failure leaves the file whole and gives false with
// the reason, but never stops the clock.
bool Append(const QString& comment, const QString& fileName = FileName(), QString* error = nullptr);
}  // namespace CommentHistory
