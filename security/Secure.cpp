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
bool HookSecuritySwitch()
{
    static const bool hooked = [] {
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
    return hooked;
}

static const bool kHooked = HookSecuritySwitch();

namespace {
// Another workstation holds the file only for the moment of an update; wait that out rather
// than read the switch as off.
constexpr int kLockWaitMs = 2000;
}  // namespace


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

bool TSecure::ReadState(SecurityFileState* state)
{
    const QString file = FileName();
    const QFileInfo fi(file);
    QByteArray bytes;
    bool readable = fi.isFile();
    if (readable) {
        // The record reader waits for a writer on another workstation to let go; the bytes are
        // then judged whole, so that a short file is not taken for an empty record.
        TSDB sdb;
        sdb.LockWaitMs = kLockWaitMs;
        TSecurityRecord scratch;
        if (!sdb.OpenRecordset(&scratch, file, sizeof(TSecurityRecord), true)) {
            m_reported = file + QLatin1Char('\n');  // the access message has been shown
            *state = SecurityFileState{};
            return false;
        }
        QFile f(file);
        readable = f.open(QIODevice::ReadOnly);
        if (readable) {
            bytes = f.readAll();
            readable = f.error() == QFileDevice::NoError;
        }
    }
    *state = readable ? ReadSecurityRecord(bytes) : SecurityFileState{};
    if (readable && state->kind != SecurityFileState::Unrecognised) {
        m_reported.clear();
        return true;
    }
    // Once for the file as it is: the same trouble read again at the next load is not said again.
    const QString seen = file + QLatin1Char('\n') + (readable ? QString::number(qHash(bytes)) : QString());
    if (m_reported != seen) {
        m_reported = seen;
        ShowMessageBox(Translate(QStringLiteral("The security file \"%1\" cannot be read or is not a Hourvane "
                                                "security file. Security stays on, so every user must log in, "
                                                "until an administrator replaces the file."))
                           .arg(QDir::toNativeSeparators(file)),
                       MsgIcon::Error);
    }
    return false;
}

void TSecure::CheckSecurityFile()
{
    const QString file = FileName();
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
        CreateFile();
        return;
    }
    SecurityFileState state;
    if (!ReadState(&state))
        return;  // left for an administrator
    if (state.kind == SecurityFileState::Older) {
        QFile::remove(file);
        CreateFile();
    }
}

bool TSecure::RefreshSecurity()
{
    const QString file = FileName();
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
        Security = false;  // a data folder without the file has never had security switched on
        return true;
    }
    SecurityFileState state;
    const bool ok = ReadState(&state);
    Security = state.securityOn;
    return ok;
}

bool TSecure::UpdateSecurity()
{
    TSecurityRecord rec;
    TSDB sdb;
    sdb.LockWaitMs = kLockWaitMs;
    if (!sdb.OpenRecordset(&rec, FileName(), sizeof(TSecurityRecord), false))
        return false;
    rec = TSecurityRecord();  // whatever was there, the file holds a whole current record now
    rec.SecurityOn = Security ? 1 : 0;
    if (!sdb.UpDate(&rec))
        return false;
    m_reported.clear();
    return true;
}
