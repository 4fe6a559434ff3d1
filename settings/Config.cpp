/*
 * Sets up and persists the global Config. The TConfig constructor creates the per-user and
 * all-users folders, moves a few files from OldUserDataPath and seeds the user's ini from one
 * beside the program. Initialize must run next. It reads machine options and resolves DataPath,
 * then user options, then moves the security file into the data folder, and last reads the shared
 * settings, which also settle the mail password, reports folder and ranks. Each Load method has a
 * Save counterpart for the same file, and load and save failures are reported in a message box
 * rather than thrown. Optional hooks in ConfigHooks are called at creation, opening, loading and
 * destruction.
 */
#include "settings/Config.h"

#include "base/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <exception>
#include <unistd.h>
#include <pwd.h>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"
#include "settings/OptionTable.h"

// Null until a TConfig is created; the access gates test for that.
TConfig* Config = nullptr;

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kDefaults = QStringLiteral("Defaults");
const QString kMail = QStringLiteral("MailOptions");

QString ZandrelFolder(QStandardPaths::StandardLocation loc)
{
    // Falls back to the home folder when the platform gives no writable location, then creates the
    // subfolder and returns it with a trailing slash.
    QString base = QStandardPaths::writableLocation(loc);
    if (base.isEmpty())
        base = QDir::homePath();
    QString p = IncludeTrailingDelimiter(base) + QStringLiteral("Zandrel/");
    QDir().mkpath(p);
    return p;
}

// Moves a file, across volumes when needed, replacing the target.
void MoveFileReplacing(const QString& from, const QString& to)
{
    // rename(2) replaces the target in one step; the copy does the same across volumes.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
        AtomicFile::Copy(from, to, AtomicFile::Access::Private))
        QFile::remove(from);
}

QString ShowError(const std::exception& e) { return QString::fromUtf8(e.what()); }

QByteArray FromStoredHex(const QString& stored)
{
    // An odd length or any non-hex character gives empty bytes, so a damaged value reads as no
    // password rather than partial bytes; non-Latin characters fail too, since toLatin1 does not
    // turn them into hex digits.
    if (stored.size() % 2 != 0)
        return {};
    for (QChar c : stored)
        if (!isxdigit(c.toLatin1()))
            return {};
    return QByteArray::fromHex(stored.toLatin1());
}

// The mail cipher's keys as the settings held them when the password was read.
struct MailCipherKey {
    // A 16-bit start state plus the factor and step that advance it.
    quint16 start, multiplier, addend;
};

QString DecipherMail(const MailCipherKey& key, const QString& stored)
{
    QByteArray bytes = FromStoredHex(stored);
    quint16 state = key.start;
    // Each byte is XORed with the high byte of the state; with state 0x1234 a byte is XORed with
    // 0x12. The state then advances by the enciphered byte, which EncipherMailPassword also uses,
    // so both stay in step. The cast wraps the arithmetic at 16 bits.
    for (char& c : bytes) {
        const quint8 in = static_cast<quint8>(c);
        c = static_cast<char>(in ^ static_cast<quint8>(state >> 8));
        state = static_cast<quint16>((state + in) * key.multiplier + key.addend);
    }
    return QStringDecoder(QStringDecoder::System).decode(bytes);
}

const QString kMailPassword = QStringLiteral("EMailPassword");

// The mail password's enciphered form in the user's own settings file, or none.
QString UserMailPassword(const QString& userIni)
{
    // Any failure to read the user's file gives no password.
    try {
        IniFile ini(userIni);
        ini.Load();
        return ini.ReadString(kMail, kMailPassword, {});
    } catch (const std::exception&) {
        return {};
    }
}

// Without a keyring the user's own file keeps the password: readable by its owner alone, and
// never part of the shared folder or a backup. Empty removes it. Throws when it cannot write.
void WriteUserMailPassword(const QString& userIni, const QString& enciphered)
{
    // Private access keeps the rewritten file readable by its owner only.
    IniFile ini(userIni, AtomicFile::Access::Private);
    ini.Load();
    if (enciphered.isEmpty()) {
        // An absent key leaves the file untouched rather than writing it again.
        if (!ini.HasKey(kMail, kMailPassword))
            return;
        ini.DeleteKey(kMail, kMailPassword);
    } else {
        // First: a rewrite keeps the file's mode, and an older file may be readable by its group.
        if (QFileInfo::exists(userIni))
            QFile::setPermissions(userIni, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ini.WriteString(kMail, kMailPassword, enciphered);
    }
    ini.Save();
}
}  // namespace

QString IncludeTrailingDelimiter(const QString& path)
{
    // An empty path stays empty, so callers can still test for no path after this.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString StripMonthNames(QString format)
{
    // MMMM is replaced before MMM; in the other order, the first MMM inside MMMM would leave an
    // extra M.
    bool named = false;
    for (const QLatin1String name : {QLatin1String("MMMM"), QLatin1String("MMM")})
        if (const qsizetype at = format.indexOf(name); at >= 0) {
            format.replace(at, name.size(), QStringLiteral("MM"));
            named = true;
        }
    if (!named)
        return format;
    // A named month was set off by spaces or a comma ("d MMM yyyy", "MMM d, yyyy"); between
    // numbers those read as one number, so such gaps take a real separator: one the format
    // already uses, else "-" before a leading year and "/" otherwise.
    struct Part {
        QString text;
        bool field;
    };
    // The format is split into fields (runs of one letter among d, M and y), quoted literals kept
    // whole with their quotes, and other text. Adjacent plain runs merge, but quoted ones stay
    // separate.
    QList<Part> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const bool field = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
        qsizetype j = i + 1;
        if (c == QLatin1Char('\'')) {
            while (j < format.size() && format.at(j) != QLatin1Char('\''))
                ++j;
            // An unclosed quote runs to the end of the format.
            j = qMin(j + 1, format.size());
        } else {
            while (j < format.size() && (field ? format.at(j) == c
                                               : !QStringLiteral("dMy'").contains(format.at(j))))
                ++j;
        }
        if (!parts.isEmpty() && !field && !parts.last().field && c != QLatin1Char('\''))
            parts.last().text += format.mid(i, j - i);
        else
            parts.append({format.mid(i, j - i), field});
        i = j;
    }
    // A gap of spaces and commas only would make two numbers run together once the month is a
    // number.
    const auto blank = [](const QString& gap) {
        for (QChar c : gap)
            if (!c.isSpace() && c != QLatin1Char(','))
                return false;
        return true;
    };
    QString sep;
    bool gapless = false;
    QChar firstField;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (parts[k].field) {
            if (firstField.isNull())
                firstField = parts[k].text.at(0);
            continue;
        }
        // Only gaps that lie between two fields count; leading and trailing text is kept.
        if (k == 0 || k + 1 >= parts.size() || !parts[k - 1].field || !parts[k + 1].field)
            continue;
        // For example, "dd.MMM yyyy" becomes "dd.MM yyyy": the "." gap sets sep and the space gap
        // is blank, giving "dd.MM.yyyy".
        if (blank(parts[k].text))
            gapless = true;
        else if (sep.isEmpty() && !parts[k].text.startsWith(QLatin1Char('\'')))
            sep = parts[k].text.trimmed();
    }
    // With no blank gap, the format keeps only the month replacement: "dd-MMM-yyyy" gives
    // "dd-MM-yyyy".
    if (!gapless)
        return format;
    if (sep.isEmpty())
        sep = firstField == QLatin1Char('y') ? QStringLiteral("-") : QStringLiteral("/");
    QString out;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const bool between = !parts[k].field && k > 0 && k + 1 < parts.size() && parts[k - 1].field
                             && parts[k + 1].field;
        out += between && blank(parts[k].text) ? sep : parts[k].text;
    }
    return out;
}

QString SessionUserName()
{
    // The name comes from the effective user ID's account entry, falling back to the USER
    // environment variable.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

ConfigLifeHooks& ConfigHooks()
{
    // One instance for the process, created on first use.
    static ConfigLifeHooks hooks;
    return hooks;
}

TConfig::TConfig()
{
    // The created hook runs before anything else is set up.
    if (ConfigHooks().created)
        ConfigHooks().created();
    Localizer = new TLocalizer;
    Mail.Translate = [](const QString& s) { return ::Translate(s); };
    AppPath = IncludeTrailingDelimiter(QCoreApplication::applicationDirPath());

    UserDataPath = ZandrelFolder(QStandardPaths::GenericConfigLocation);
    // Each of the three files moves only when the new folder lacks it, so nothing there is
    // overwritten.
    if (!OldUserDataPath.isEmpty() && QDir(UserDataPath).exists()) {
        for (const char* name : {"Hourvane.ini", "DefaultTSheet.csv", "RecentAccounts.csv"}) {
            const QString n = QString::fromLatin1(name);
            if (QFileInfo::exists(OldUserDataPath + n) && !QFileInfo::exists(UserDataPath + n))
                MoveFileReplacing(OldUserDataPath + n, UserDataPath + n);
        }
    }
    AllUsersCommonDataPath = ZandrelFolder(QStandardPaths::GenericDataLocation);
    // Mail is given the all-users folder as its machine data folder.
    Mail.MachineDataPath = AllUsersCommonDataPath;
    CommonDefaultIniFile = AllUsersCommonDataPath + QStringLiteral("Hourvane.ini");
    DefaultIniFile = UserDataPath + QStringLiteral("Hourvane.ini");
    // An ini shipped beside the program seeds a user who has none.
    if (QFileInfo::exists(AppPath + QStringLiteral("Hourvane.ini")) && !QFileInfo::exists(DefaultIniFile))
        AtomicFile::Copy(AppPath + QStringLiteral("Hourvane.ini"), DefaultIniFile);
    EmptyingTable = false;
    CascadedDeletes = false;
}

TConfig::~TConfig()
{
    delete Localizer;
    Localizer = nullptr;
    if (ConfigHooks().destroyed)
        ConfigHooks().destroyed();
}

QString TConfig::LanguageFilePath() const
{
    // A DataPath of "/d/" and a Language of "en" give "/d/Languages/en.lng".
    return DataPath + QStringLiteral("Languages/") + Language + QStringLiteral(".lng");
}

void TConfig::Initialize()
{
    // Machine settings come first: they set DataPath, which the opening hook, the security file
    // move and the shared settings rely on.
    LoadMachineSettings();
    LoadUserSettings();
    // A short time format without "ap", in either case, counts as 24-hour.
    b24Hour = !QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
    if (ConfigHooks().opening)
        ConfigHooks().opening(DataPath);
    const QString appSec = AppPath + QStringLiteral("hourvane.sec");
    // If the data folder already has a security file, the copy beside the program is deleted;
    // otherwise that copy is moved there.
    if (QFileInfo::exists(appSec)) {
        if (QFileInfo::exists(DataPath + QStringLiteral("hourvane.sec")))
            QFile::remove(appSec);
        else
            MoveFileReplacing(appSec, DataPath + QStringLiteral("hourvane.sec"));
    }
    // The OS account name is the login ID, which LockConfig writes into the lock.
    LoginID = SessionUserName();
    LoadSettings();
    SQLTrue = QStringLiteral("True");
    SQLFalse = QStringLiteral("False");
    ShortDateFormat = StripMonthNames(QLocale().dateFormat(QLocale::ShortFormat));
}

void TConfig::ResolveDataPath(const QString& storedDataPath, bool present)
{
    const auto TablesExist = [](const QString& folder) {
        // Without a holdsDatabase hook, no folder counts as holding tables.
        return ConfigHooks().holdsDatabase && ConfigHooks().holdsDatabase(folder);
    };
    // The folder beside the program wins whenever it holds tables.
    DataPath = AppPath + QStringLiteral("Data/");
    if (TablesExist(DataPath))
        return;
    const QString candidate = TablesExist(AllUsersCommonDataPath + QStringLiteral("Hourvane/"))
                                  ? AllUsersCommonDataPath + QStringLiteral("Hourvane/")
                                  : QString();
    // A stored DataPath key wins even when its value is empty; otherwise the all-users folder is
    // used if it holds tables.
    DataPath = IncludeTrailingDelimiter(present ? storedDataPath : candidate);
    // An empty value or a bare root falls back to the all-users Data folder: a stored "" stays ""
    // and ends there.
    if (DataPath.isEmpty() || DataPath == QLatin1String("/"))
        DataPath = AllUsersCommonDataPath + QStringLiteral("Data/");
}

void TConfig::LoadMachineSettings()
{
    try {
        // The all-users machine file is read when it exists, otherwise the user's own.
        IniFile ini(QFileInfo::exists(CommonDefaultIniFile) ? CommonDefaultIniFile : DefaultIniFile);
        ini.Load();
        ReadOptions(*this, ini, OptionFile::Machine);
        DBPassword = UnscrambleDBPassword(ini.ReadString(kOptions, QStringLiteral("DBPassword"), {}));
        // Read from this machine's file, kept in the user's own.
        strExportDir = ini.ReadString(kDefaults, QStringLiteral("ExportDir"), {});
        ResolveDataPath(ini.ReadString(kOptions, QStringLiteral("DataPath"), {}),
                        ini.HasKey(kOptions, QStringLiteral("DataPath")));
        // The language file path follows the DataPath just resolved.
        if (Localizer)
            Localizer->LanguageFile = LanguageFilePath();
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Write error")), ShowError(e), MsgIcon::Warning);
    }
    // Values above 7 become 1, and SetDayOfWeek maps both 1 and 7 to Monday.
    if (wrdDOW > 7)
        wrdDOW = 1;
    SetDayOfWeek();
}

void TConfig::SaveMachineSettings()
{
    try {
        // Machine settings are always written to the all-users file, even when they were read from
        // the user's.
        IniFile ini(CommonDefaultIniFile);
        ini.Load();
        WriteOptions(*this, ini, OptionFile::Machine);
        ini.WriteString(kOptions, QStringLiteral("DBPassword"), ScrambleDBPassword(DBPassword));
        ini.WriteString(kOptions, QStringLiteral("DataPath"), DataPath);
        ini.Save();
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Machine settings write error")), ShowError(e), MsgIcon::Warning);
    }
}

void TConfig::LoadUserSettings()
{
    try {
        IniFile ini(DefaultIniFile);
        ini.Load();
        ReadOptions(*this, ini, OptionFile::User);
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Write error")), ShowError(e), MsgIcon::Warning);
    }
}

void TConfig::SaveUserSettings()
{
    try {
        IniFile ini(DefaultIniFile);
        ini.Load();
        WriteOptions(*this, ini, OptionFile::User);
        // ExportDir is written to the user's file, while LoadMachineSettings reads it from the
        // machine file.
        ini.WriteString(kDefaults, QStringLiteral("ExportDir"), strExportDir);
        ini.Save();
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("User settings write error")), ShowError(e), MsgIcon::Warning);
    }
}

// A shared settings file that cannot be read (a folder in its place, no permission) is named
// once; the program goes on with the defaults rather than end half way through its start.
static void ReadSharedSettings(IniFile& ini)
{
    // Holds the last path whose failure was shown; a successful load clears it, so a later failure
    // of the same file is shown again.
    static QString reported;
    try {
        ini.Load();
        reported.clear();
    } catch (const std::exception& e) {
        if (reported != ini.Path()) {
            reported = ini.Path();
            ShowCaptionedBox(Translate(QStringLiteral("Settings read error")),
                             QString::fromStdString(e.what()) + QStringLiteral("\n\n") +
                                 Translate(QStringLiteral("Hourvane goes on with the default settings.")),
                             MsgIcon::Warning);
        }
        // Empty data leaves every read to return its default.
        ini.LoadData({});
    }
}

void TConfig::LoadSettings()
{
    if (ConfigHooks().loading)
        ConfigHooks().loading();
    IniFile ini(SharedIniFile());
    ReadSharedSettings(ini);
    // The lock is stored as the login ID and a time joined by ";", as LockConfig writes it.
    const ConfigLock lock = ParseConfigLock(ini.ReadString(QStringLiteral("Locks"), QStringLiteral("Config"), {}));
    ConfigLockUser = lock.user;
    ConfigLockTime = lock.time;

    ReadOptions(*this, ini, OptionFile::Shared);
    // One host value: the later "Domain" read wins, as both are written alike.
    Mail.HostAddress = ini.ReadString(kMail, QStringLiteral("Domain"), Mail.HostAddress);
    // The port is passed along with the security name when the name is parsed.
    Mail.Security = SmtpSecurityFromName(ini.ReadString(kMail, QStringLiteral("SMTPSecurity"), {}), Mail.SMTPPort);
    ReportsPath = ini.ReadString(kOptions, QStringLiteral("ReportsPath"), {});
    // The key is captured now, so the deferred lookup deciphers with these values even if the
    // settings change later.
    const MailCipherKey mailKey{MailCipherStart, MailCipherMultiplier, MailCipherAddend};
    QString userStored = UserMailPassword(DefaultIniFile);
    // Earlier versions kept the password in the shared file, which everybody with the data folder
    // and every backup can read: it moves to the keyring or to this user's own file, once.
    if (const QString shared = ini.ReadString(kMail, kMailPassword, {}); !shared.isEmpty()) {
        // The shared password counts as kept when the keyring already has one for this server and
        // login, or takes the deciphered password now.
        bool kept = LookupMailPassword(Mail.HostAddress, Mail.EMailLoginID).has_value() ||
                    StoreMailPassword(Mail.HostAddress, Mail.EMailLoginID, DecipherMail(mailKey, shared));
        // If the keyring fails and the user has no password of their own, the enciphered shared
        // value is copied into the user's file.
        if (!kept && userStored.isEmpty()) {
            try {
                WriteUserMailPassword(DefaultIniFile, shared);
                userStored = shared;
                kept = true;
            } catch (const std::exception& e) {
                qWarning("The mail password stays in the shared settings: %s", e.what());
            }
        } else if (!kept) {
            // If the user already has their own password, the shared one is dropped in its favour.
            kept = true;  // this user's own password wins over the shared one
        }
        if (kept) {
            try {
                // The shared file is read again, so any change made since the first read is not
                // overwritten when the key is deleted.
                IniFile fresh(SharedIniFile());
                fresh.Load();
                fresh.DeleteKey(kMail, kMailPassword);
                fresh.Save();
            } catch (const std::exception& e) {
                qWarning("The mail password could not be removed from the shared settings: %s", e.what());
            }
        } else {
            // If nothing could keep it, the shared value still serves this session.
            userStored = shared;
        }
    }
    // The secret store wins, then the user's own file. Looked up only when something reads it,
    // under the server and login read here.
    Mail.EMailPassword = TMailPassword::Deferred(
        [host = Mail.HostAddress, login = Mail.EMailLoginID, key = mailKey, stored = userStored] {
            return LookupMailPassword(host, login).value_or(DecipherMail(key, stored));
        });

    if (DataBackupPath.isEmpty())
        DataBackupPath = DataPath + QStringLiteral("Backup");
    DataBackupPath = IncludeTrailingDelimiter(DataBackupPath);

    const QString defReports = DataPath + QStringLiteral("Reports/");
    QString rp = ReportsPath;
    // The stored folder is used if it exists; otherwise Reports under the data folder if it
    // exists, then under the program, else the data folder's Reports even though it is missing.
    if (rp.isEmpty() || !QDir(rp).exists()) {
        if (QDir(defReports).exists())
            rp = defReports;
        else if (QDir(AppPath + QStringLiteral("Reports/")).exists())
            rp = AppPath + QStringLiteral("Reports/");
        else
            rp = defReports;
    }
    if (!QDir(rp).exists())
        rp = defReports;
    ReportsPath = IncludeTrailingDelimiter(rp);

    // Each rank must be 1 to 3, or it takes its default; any two equal resets all three, so ranks
    // 2, 2, 3 become 1, 2, 3.
    if (ClientRank == 0 || ClientRank > 3)
        ClientRank = 1;
    if (ProjRank == 0 || ProjRank > 3)
        ProjRank = 2;
    if (TaskRank == 0 || TaskRank > 3)
        TaskRank = 3;
    if (ClientRank == ProjRank || ClientRank == TaskRank || ProjRank == TaskRank) {
        ClientRank = 1;
        ProjRank = 2;
        TaskRank = 3;
    }
}

void TConfig::SaveSettings()
{
    try {
        IniFile ini(SharedIniFile());
        ini.Load();
        WriteOptions(*this, ini, OptionFile::Shared);
        ini.WriteString(kMail, QStringLiteral("Domain"), Mail.HostAddress);
        ini.WriteString(kMail, QStringLiteral("SMTPSecurity"), SmtpSecurityName(Mail.Security));
        ini.DeleteKey(kMail, kMailPassword);  // never in the shared file
        // The default place is stored empty, so that it follows the data folder.
        QString rp = ReportsPath;
        // A custom folder is stored without its trailing slash: "/srv/rep/" becomes "/srv/rep".
        if (rp == DataPath + QStringLiteral("Reports/"))
            rp.clear();
        else if (rp.endsWith(QLatin1Char('/')))
            rp.chop(1);
        ini.WriteString(kOptions, QStringLiteral("ReportsPath"), rp);
        ini.WriteFloat(QStringLiteral("Settings"), QStringLiteral("Build"), Build);
        ini.Save();
        const QString password = Mail.EMailPassword;
        // If the keyring takes the password, or the password is empty, the user's file entry is
        // removed; otherwise the enciphered password goes there.
        const bool inSecretStore = StoreMailPassword(Mail.HostAddress, Mail.EMailLoginID, password);
        WriteUserMailPassword(DefaultIniFile,
                              inSecretStore || password.isEmpty() ? QString() : EncipherMailPassword(password));
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Write error")), ShowError(e), MsgIcon::Warning);
    }
}

void TConfig::LockConfig(bool bClear)
{
    IniFile ini(SharedIniFile());
    ini.Load();
    if (bClear)
        ini.DeleteKey(QStringLiteral("Locks"), QStringLiteral("Config"));
    else
        ini.WriteString(QStringLiteral("Locks"), QStringLiteral("Config"),
                        LoginID + QLatin1Char(';') + Now().toString(ConfigLockTimePattern()));
    ini.Save();
}

void TConfig::SetDayOfWeek()
{
    switch (wrdDOW) {
    case 0: StartOfWeek = TDayOfWeekName::Sun; break;
    case 2: StartOfWeek = TDayOfWeekName::Tue; break;
    case 3: StartOfWeek = TDayOfWeekName::Wed; break;
    case 4: StartOfWeek = TDayOfWeekName::Thu; break;
    case 5: StartOfWeek = TDayOfWeekName::Fri; break;
    case 6: StartOfWeek = TDayOfWeekName::Sat; break;
    // 1 and any value not listed give Monday.
    default: StartOfWeek = TDayOfWeekName::Mon; break;
    }
}

// The stored forms hold arbitrary bytes, so they are kept as hex text in the INI file.
QString TConfig::ScrambleDBPassword(const QString& plain) const
{
    // Each byte of the system-encoded text is shifted by DBPasswordShift, wrapping at 256;
    // UnscrambleDBPassword subtracts the same shift, and bad hex reads as empty.
    QByteArray bytes = QStringEncoder(QStringEncoder::System).encode(plain);
    for (char& c : bytes)
        c = static_cast<char>(static_cast<quint8>(c) + DBPasswordShift);
    return QString::fromLatin1(bytes.toHex());
}

QString TConfig::UnscrambleDBPassword(const QString& stored) const
{
    QByteArray bytes = FromStoredHex(stored);
    for (char& c : bytes)
        c = static_cast<char>(static_cast<quint8>(c) - DBPasswordShift);
    return QStringDecoder(QStringDecoder::System).decode(bytes);
}

QString TConfig::EncipherMailPassword(const QString& plain) const
{
    QByteArray bytes = QStringEncoder(QStringEncoder::System).encode(plain);
    quint16 state = MailCipherStart;
    for (char& c : bytes) {
        const quint8 out = static_cast<quint8>(c) ^ static_cast<quint8>(state >> 8);
        c = static_cast<char>(out);
        // The state advances by the output byte, which is the byte DecipherMail reads as its
        // input, so both sides stay in step.
        state = static_cast<quint16>((state + out) * MailCipherMultiplier + MailCipherAddend);
    }
    return QString::fromLatin1(bytes.toHex());
}

QString TConfig::DecipherMailPassword(const QString& stored) const
{
    // Uses the member keys as they are now, unlike the key LoadSettings captured.
    return DecipherMail({MailCipherStart, MailCipherMultiplier, MailCipherAddend}, stored);
}
