#include "security/Secure.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>
#include <optional>

#include "base/Prompt.h"
#include "data/DM.h"
#include "data/store/Logins.h"
#include "data/Sql.h"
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
        // A folder whose switch file is gone while its database says security is on is not used.
        SetSecurityRefusal([] { return Secure ? Secure->MissingFileRefusal() : QString(); });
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

// What the database records; nothing before the session's database is open, or when it cannot
// be read.
std::optional<SwitchRecord::State> Recorded()
{
    if (!DM || !DM->Connected())
        return std::nullopt;
    try {
        return SwitchRecord::Read(DM->Db());
    } catch (const DbError&) {
        return std::nullopt;
    }
}

bool FileMissing(const QString& file) { return !QFileInfo::exists(file) && !QFileInfo(file).isSymLink(); }
}  // namespace


QString TSecure::FileName() const { return Config ? Config->DataPath + QStringLiteral("hourvane.sec") : QString(); }

bool TSecure::CreateFile(bool securityOn)
{
    TSecurityRecord fresh;
    fresh.SecurityOn = securityOn ? 1 : 0;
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
    m_missingWhileOn = false;
    const QString file = FileName();
    if (file.isEmpty())
        return;
    if (FileMissing(file)) {
        const std::optional<SwitchRecord::State> recorded = Recorded();
        if (!recorded)
            return;  // made once the database can say whether security was ever on
        if (*recorded == SwitchRecord::State::On) {
            m_missingWhileOn = true;  // left for an administrator
            return;
        }
        CreateFile();
        return;
    }
    SecurityFileState state;
    if (!ReadState(&state))
        return;  // left for an administrator
    if (state.kind == SecurityFileState::Older) {
        QFile::remove(file);
        CreateFile(Recorded() == SwitchRecord::State::On);
    }
}

bool TSecure::RefreshSecurity()
{
    const QString file = FileName();
    const std::optional<SwitchRecord::State> recorded = Recorded();
    const bool recordedOn = recorded == SwitchRecord::State::On;
    if (FileMissing(file)) {
        // Without the file, only the database can say security was ever switched on.
        Security = recordedOn || m_missingWhileOn;
        return true;
    }
    SecurityFileState state;
    const bool ok = ReadState(&state);
    Security = state.securityOn || recordedOn;
    // A switch file of an older version, or switched on at a workstation running one, is the only
    // place that knows: the database learns it, so the file alone can no longer switch it off.
    if (ok && state.securityOn && recorded && !recordedOn) {
        try {
            SwitchRecord::Write(DM->Db(), true, Config ? Config->LoginID : QString());
        } catch (const DbError&) {
            // Security is on from the file all the same; the next load tries again.
        }
    }
    return ok;
}

bool TSecure::UpdateSecurity()
{
    // The record first: a switch that only reached the file could be undone by deleting it.
    if (DM && DM->Connected()) {
        try {
            SwitchRecord::Write(DM->Db(), Security, Config ? Config->LoginID : QString());
        } catch (const DbError& e) {
            ShowMessageBox(e.message(), MsgIcon::Warning);
            return false;
        }
    }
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
    m_missingWhileOn = false;
    return true;
}

QString TSecure::MissingFileRefusal() const
{
    if (!m_missingWhileOn || !RefuseMissingFile)
        return {};
    return Translate(QStringLiteral("The security file %1 is missing, but the database records that security is "
                                    "switched on. Hourvane will close rather than let everyone work without logging in. "
                                    "An administrator restores the file from a backup archive (each one holds "
                                    "hourvane.sec), or makes it anew with: hourvane --restore-security-file --login NAME"))
        .arg(QDir::toNativeSeparators(FileName()));
}

bool TSecure::RestoreMissingFile()
{
    if (!FileMissing(FileName()))
        return true;
    if (!CreateFile(true))
        return false;
    m_missingWhileOn = false;
    Security = true;
    return true;
}
