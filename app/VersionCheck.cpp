/*
 * Reads the version file's INI text into a VersionFile, compares its version with the running one,
 * builds update addresses from a host, makes the translated texts, and checks downloaded bytes
 * against what the version file names. A caller reads the file first, then asks WorthTelling
 * whether a quiet check should speak, then calls JudgeVersion. The URL helpers all pass the host
 * through HostBase first.
 */
#include "app/VersionCheck.h"

#include <QCryptographicHash>
#include <QLocale>
#include <cmath>
#include <stdexcept>

#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"

VersionFile ReadVersionFile(const QByteArray& text, double running)
{
    IniFile ini(QString{});
    ini.LoadData(text);
    const QString section = QStringLiteral("Hourvane");
    VersionFile v;
    // A missing Version key leaves the running version, so JudgeVersion then reports up to date.
    v.newest = running;
    if (ini.HasKey(section, QStringLiteral("Version"))) {
        const QString raw = ini.ReadString(section, QStringLiteral("Version"), {}).trimmed();
        bool ok = false;
        // The C locale parses '.' whatever the user's locale is, and NaN and infinities are
        // rejected after it.
        v.newest = QLocale::c().toDouble(raw, &ok);
        if (!ok || !std::isfinite(v.newest))
            throw std::runtime_error(QStringLiteral("'%1' is not a valid floating point value").arg(raw).toStdString());
    }
    v.file = ini.ReadString(section, QStringLiteral("File"), {}).trimmed();
    bool ok = false;
    const qint64 size = ini.ReadString(section, QStringLiteral("Size"), {}).trimmed().toLongLong(&ok);
    // A missing, non-numeric or negative Size leaves -1.
    if (ok && size >= 0)
        v.size = size;
    v.sha256 = QByteArray::fromHex(ini.ReadString(section, QStringLiteral("SHA256"), {}).trimmed().toLatin1());
    return v;
}

VersionNews JudgeVersion(double newest, double running)
{
    // The negated greater-than makes a NaN count as up to date too. Example: running 2.9 and
    // newest 3.1 give floors 3 > 2, so NewMajor; newest 2.95 gives Update.
    if (!(newest > running))
        return VersionNews::UpToDate;
    return std::floor(newest) > std::floor(running) ? VersionNews::NewMajor : VersionNews::Update;
}

bool WorthTelling(bool quiet, double newest, double lastVersionCheck)
{
    // A non-quiet check always speaks; a quiet one speaks only when newest differs from the stored
    // last check, so 2.5 against 2.5 stays silent.
    return !quiet || newest != lastVersionCheck;
}

namespace {
QString HostBase(const QString& host)
{
    QString h = host.trimmed();
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h;
}

QString VersionWords(double newest)
{
    return QStringLiteral("Hourvane ") + Translate(QStringLiteral("version")) + QLatin1Char(' ') +
           QLocale().toString(newest, 'g', 6) + QLatin1Char(' ') + Translate(QStringLiteral("is now available."));
}
}  // namespace

QString UpdateHost()
{
    QString host = QStringLiteral("https://www.zandrel.example");
    if (!Config)
        return host;
    try {
        IniFile ini(Config->CommonDefaultIniFile);
        ini.Load();
        host = ini.ReadString(QStringLiteral("Defaults"), QStringLiteral("UpdateHost"), host).trimmed();
    } catch (const std::exception&) {
        // An unreadable settings file is told where the settings are read; the maker's host stays.
    }
    return host;
}

QUrl VersionFileUrl(const QString& host) { return QUrl(HostBase(host) + QStringLiteral("/download/versions.ini")); }

QUrl UpdateFileUrl(const QString& host, const QString& relative)
{
    // The base ends in one slash, so a plain relative path is appended under it, while a path
    // starting with a slash or a full URL replaces it under URL resolution.
    return QUrl(HostBase(host) + QLatin1Char('/')).resolved(QUrl(relative));
}

QUrl UpdatePageUrl(const QString& host) { return QUrl(HostBase(host) + QStringLiteral("/download/")); }

QString NewMajorText(double newest) { return VersionWords(newest); }

QString UpdateQuestion(double newest)
{
    return VersionWords(newest) + QLatin1Char(' ') + Translate(QStringLiteral("Would you like to update now?"));
}

QString UpToDateText() { return Translate(QStringLiteral("Your version is up to date.")); }

QString DownloadMismatch(const QByteArray& data, qint64 announced, const VersionFile& expected)
{
    const qint64 got = data.size();
    // The checks run in order and the first mismatch wins: announced 1000 with 600 received gives
    // the 'ended after' text before size or checksum are looked at.
    if (announced >= 0 && got != announced)
        return Translate(QStringLiteral("The download ended after %1 of %2 bytes.")).arg(got).arg(announced);
    if (expected.size >= 0 && got != expected.size)
        return Translate(QStringLiteral("The download holds %1 bytes, but the version file names %2."))
            .arg(got)
            .arg(expected.size);
    if (!expected.sha256.isEmpty() && QCryptographicHash::hash(data, QCryptographicHash::Sha256) != expected.sha256)
        return Translate(QStringLiteral("The download's checksum is not the one the version file names."));
    return {};
}
