#pragma once
#include <QDateTime>
#include <QString>

// A plain file of fixed-size raw records. A writer holds the file alone; readers share it
// with each other. Callers open, read or update, and close at once.
class TSDB {
public:
    TSDB() = default;
    ~TSDB();
    TSDB(const TSDB&) = delete;
    TSDB& operator=(const TSDB&) = delete;

    // Opens (creating an empty file when there is none) and reads the first record into
    // buffer. False when the file could not be opened; the access message has been shown.
    bool OpenRecordset(void* buffer, const QString& fileName, int recSize, bool readOnly);
    // Writes buffer over the record last read (the first record of an empty file).
    bool UpDate(const void* buffer);
    void Close();

    // How long an open waits for a holder to let go before it is refused (0: no wait).
    int LockWaitMs = 0;

    bool IsOpen() const { return m_fd >= 0; }
    int RecordCount() const { return intRecCount; }
    // EOF/BOF cannot be used as names: EOF is a C library macro.
    bool Eof() const { return bEOF; }
    bool Bof() const { return bBOF; }
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    int m_fd = -1;
    qint64 m_pos = 0;
    int intRecSize = 0;
    int intRecCount = 0;
    bool bBOF = false;
    bool bEOF = false;
    bool bLocking = false;
    QString FLockUser;
    QDateTime FLockTime;
};
