#pragma once
#include <QString>
#include <QStringList>

#include "base/TextFileCodec.h"

// The accounts punched in lately, one "client<TAB>project<TAB>task" line each, kept in a
// small text file in the user's folder.
class TRecentAccounts {
public:
    static constexpr int MaxEntries = 10;

    explicit TRecentAccounts(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }
    // Start-up: the newest ten lines of the file (an old ";" file read as tabs); the file is
    // not written. Empty when there is no file or it cannot be read.
    QStringList Load();
    // The lines of a file's bytes as Load gives them, and the encoding the file is in.
    static QStringList Parse(const QByteArray& raw, TextFileEncoding* encoding = nullptr);
    // Punch-in: appends the account's line in the file's own encoding unless all three IDs are
    // empty or the file holds it already. True when the line was appended; a write failure is
    // reported to the user with the file's name, leaves the file as it was and gives false.
    bool Add(const QString& client, const QString& project, const QString& task);

    static QString Line(const QString& client, const QString& project, const QString& task);
    struct Account {
        QString client, project, task;
    };
    static Account Split(const QString& line);

private:
    QString m_fileName;
};
