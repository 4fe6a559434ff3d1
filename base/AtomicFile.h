#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

// Every file the program writes goes through here: the new contents go to a temporary file in
// the same folder, every write is checked, the file is synced and then renamed over the old one
// and the folder synced. On any failure the old file stays exactly as it was and the temporary
// file is removed. A full disk or a size limit must never leave an empty or half file behind.
namespace AtomicFile {

enum class Access {
    FromFolder,  // Shared when the folder is group-writable (a shared data folder), else Private
    Private,     // a new file is readable by its owner only
    Shared,      // a new file is readable and writable by the folder's group, never by others
};

struct Result {
    bool ok = true;
    QString error;  // names the file and says why; empty when ok
    explicit operator bool() const { return ok; }
};

// Replaces the file's contents. An existing file keeps its owner, group and permissions
// (never world-readable). Nothing is written when the file already holds exactly these bytes.
Result Write(const QString& path, const QByteArray& data, Access access = Access::FromFolder);
// Replaces the file's contents with what fill writes to the temporary file as it makes them (a
// document too large to hold in memory); fill returns false when it failed.
Result WriteStreamed(const QString& path, const std::function<bool(QIODevice& out)>& fill,
                     Access access = Access::FromFolder);
// Adds bytes to the end of the file as one replacement: a failure half way leaves the old
// file whole.
Result Append(const QString& path, const QByteArray& data, Access access = Access::FromFolder);

// Copies a file's bytes over `to` as one replacement (the copy's permissions follow `to` or
// `access`, not the source's).
Result Copy(const QString& from, const QString& to, Access access = Access::FromFolder);

// The permissions a new file of the program gets in that folder: read and write for the folder's
// group when it is shared that way (Access), else for the owner alone; never for others.
unsigned NewFileMode(const QString& folder, Access access = Access::FromFolder);
// Makes an empty file with those permissions (in the folder's group when shared) unless one is
// there; for files another library then fills (the database, the security file). False when
// none could be made.
bool CreateEmpty(const QString& path, Access access = Access::FromFolder);

// Reads the whole file; false with a message naming it when it exists but cannot be read.
// A missing file gives true and empty data, with *exists false.
bool Read(const QString& path, QByteArray* data, QString* error, bool* exists = nullptr);

// A log's new line, the one exception to replacing whole files: `addition` sees the file's size
// and its first and last bytes (up to 16 each) and gives the bytes to add, or nothing when the
// file has to be replaced whole instead (*declined is then set and nothing is written). The bytes
// go to the end with O_APPEND in a single write under the file's lock, so lines of other processes
// never mix; a write that fails part way is cut off again, so the lines before stay exactly as
// they were. A new file gets its permissions as Write gives them.
using LogAddition = std::function<std::optional<QByteArray>(qint64 size, const QByteArray& first, const QByteArray& last)>;
Result AppendToLog(const QString& path, const LogAddition& addition, bool* declined, Access access = Access::FromFolder);

}  // namespace AtomicFile
