#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// The rules of the new-version check; fetching and asking are the window's (app/fDownload.h).

// What the maker's version file says (section "Hourvane"): the newest version ("Version", a
// decimal with "."; missing means the running one) and, for the update itself, its address
// relative to the host ("File"), its size in bytes ("Size") and its SHA-256 ("SHA256", hex).
struct VersionFile {
    double newest = 0;
    QString file;
    qint64 size = -1;  // -1: not given
    QByteArray sha256;  // raw bytes; empty: not given
};
// Throws std::runtime_error naming the text when "Version" is not a number.
VersionFile ReadVersionFile(const QByteArray& text, double running);

enum class VersionNews { UpToDate, NewMajor, Update };
VersionNews JudgeVersion(double newest, double running);
// A quiet check says something only about a version the user has not yet chosen to download.
bool WorthTelling(bool quiet, double newest, double lastVersionCheck);

// The update host: "UpdateHost" of [Defaults] in this computer's settings file, the maker's
// HTTPS site when it is not set.
QString UpdateHost();
// Where the files are on that host.
QUrl VersionFileUrl(const QString& host);
QUrl UpdateFileUrl(const QString& host, const QString& relative);
QUrl UpdatePageUrl(const QString& host);

// The texts of the check (translated).
QString NewMajorText(double newest);
QString UpdateQuestion(double newest);
QString UpToDateText();

// Why downloaded bytes are not the update the version file names (translated); empty when they
// are: as long as the server announced, the version file's size, its checksum.
QString DownloadMismatch(const QByteArray& data, qint64 announced, const VersionFile& expected);
