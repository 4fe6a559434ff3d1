#include "security/Secure.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>

#include "base/Prompt.h"
#include "security/SDB.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

TSecure* Secure = nullptr;

// The switch lives and loads with the settings.
static const bool kHooked = [] {
    SetSecuritySwitch([] { return Secure && Secure->Security; });
    ConfigHooks().created = [] { Secure = new TSecure; };
    ConfigHooks().destroyed = [] {
        delete Secure;
        Secure = nullptr;
    };
    ConfigHooks().loading = [] {
        if (!Secure)
            return;
        Secure->Security = false;
        if (QDir(Config->DataPath).exists()) {
            Secure->CheckSecurityFile();
            Secure->RefreshSecurity();
        }
    };
    return true;
}();

namespace {
// Another workstation holds the file only for the moment of an update; wait that out rather
// than read the switch as off.
constexpr int kLockWaitMs = 2000;
}  // namespace


QString TSecurityRecord::VersionText() const
{
    const int n = std::min<int>(VersionLength, sizeof Version);
    return QString::fromLatin1(Version, n);
}

QString TSecure::FileName() const { return Config ? Config->DataPath + QStringLiteral("hourvane.sec") : QString(); }

bool TSecure::CreateFile()
{
    const TSecurityRecord fresh;
    TSDB sdb;
    sdb.LockWaitMs = kLockWaitMs;
    TSecurityRecord scratch;
    if (!sdb.OpenRecordset(&scratch, FileName(), sizeof(TSecurityRecord), false))
        return false;
    return sdb.UpDate(&fresh);
}

void TSecure::CheckSecurityFile()
{
    const QString file = FileName();
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file)) {
        CreateFile();
        return;
    }
    TSecurityRecord rec;
    rec.VersionLength = 0;
    {
        TSDB sdb;
    sdb.LockWaitMs = kLockWaitMs;
        if (!sdb.OpenRecordset(&rec, file, sizeof(TSecurityRecord), true))
            return;  // the access message has been shown; leave the file alone
        if (sdb.Eof())
            rec.VersionLength = 0;
    }
    QString version = rec.VersionText();
    if (version != QLatin1String("1.00") && version != QLatin1String("2.00")) {
        ShowMessageBox(Translate(QStringLiteral(
                           "The storage of password information has changed in the new version of Hourvane.  "
                           "Because of this your passwords have been reset to the default values.  "
                           "We apologize for any inconvenience.")),
                       MsgIcon::Warning);
        QFile::remove(file);
        if (!CreateFile())
            return;
        version = QStringLiteral("2.00");
    }
    if (version < QLatin1String("2.00")) {
        QFile::remove(file);
        CreateFile();
    }
}

bool TSecure::RefreshSecurity()
{
    Security = false;
    TSecurityRecord rec;
    TSDB sdb;
    sdb.LockWaitMs = kLockWaitMs;
    if (!sdb.OpenRecordset(&rec, FileName(), sizeof(TSecurityRecord), true))
        return false;
    if (!sdb.Eof())
        Security = rec.SecurityOn != 0;
    return true;
}

bool TSecure::UpdateSecurity()
{
    TSecurityRecord rec;
    TSDB sdb;
    sdb.LockWaitMs = kLockWaitMs;
    if (!sdb.OpenRecordset(&rec, FileName(), sizeof(TSecurityRecord), false))
        return false;
    if (sdb.Eof())
        rec = TSecurityRecord();  // an empty file gets a whole current record
    rec.SecurityOn = Security ? 1 : 0;
    return sdb.UpDate(&rec);
}
