#pragma once
#include <QString>
#include <QStringList>

// The accounts punched in lately, one "client<TAB>project<TAB>task" line each, kept in a
// small text file in the user's folder.
class TRecentAccounts {
public:
    static constexpr int MaxEntries = 10;

    explicit TRecentAccounts(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }
    // Start-up: reads the file, turns an old ";" file into tabs, keeps the newest ten lines
    // and writes the file back in the encoding it had. Empty when there is no file.
    QStringList Load();
    // Punch-in: appends the account's line unless all three IDs are empty or the file holds
    // it already. True when the line was appended; a write failure is reported to the user
    // and gives false.
    bool Add(const QString& client, const QString& project, const QString& task);

    static QString Line(const QString& client, const QString& project, const QString& task);
    struct Account {
        QString client, project, task;
    };
    static Account Split(const QString& line);

private:
    QString m_fileName;
};
