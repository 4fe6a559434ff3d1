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

TConfig* Config = nullptr;

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kDefaults = QStringLiteral("Defaults");
const QString kMail = QStringLiteral("MailOptions");
const QString kKeys = QStringLiteral("Keys");

QString ZandrelFolder(QStandardPaths::StandardLocation loc)
{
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

quint16 U16(int v) { return static_cast<quint16>(v); }

QString ShowError(const std::exception& e) { return QString::fromUtf8(e.what()); }

QByteArray FromStoredHex(const QString& stored)
{
    if (stored.size() % 2 != 0)
        return {};
    for (QChar c : stored)
        if (!isxdigit(c.toLatin1()))
            return {};
    return QByteArray::fromHex(stored.toLatin1());
}

// The mail cipher's keys as the settings held them when the password was read.
struct MailCipherKey {
    quint16 start, multiplier, addend;
};

QString DecipherMail(const MailCipherKey& key, const QString& stored)
{
    QByteArray bytes = FromStoredHex(stored);
    quint16 state = key.start;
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
    IniFile ini(userIni, AtomicFile::Access::Private);
    ini.Load();
    if (enciphered.isEmpty()) {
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
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString StripMonthNames(QString format)
{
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
    QList<Part> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const bool field = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
        qsizetype j = i + 1;
        if (c == QLatin1Char('\'')) {
            while (j < format.size() && format.at(j) != QLatin1Char('\''))
                ++j;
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
        if (k == 0 || k + 1 >= parts.size() || !parts[k - 1].field || !parts[k + 1].field)
            continue;
        if (blank(parts[k].text))
            gapless = true;
        else if (sep.isEmpty() && !parts[k].text.startsWith(QLatin1Char('\'')))
            sep = parts[k].text.trimmed();
    }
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
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

ConfigLifeHooks& ConfigHooks()
{
    static ConfigLifeHooks hooks;
    return hooks;
}

TConfig::TConfig()
{
    if (ConfigHooks().created)
        ConfigHooks().created();
    Localizer = new TLocalizer;
    Mail.Translate = [](const QString& s) { return ::Translate(s); };
    AppPath = IncludeTrailingDelimiter(QCoreApplication::applicationDirPath());

    UserDataPath = ZandrelFolder(QStandardPaths::GenericConfigLocation);
    if (!OldUserDataPath.isEmpty() && QDir(UserDataPath).exists()) {
        for (const char* name : {"Hourvane.ini", "DefaultTSheet.csv", "RecentAccounts.csv"}) {
            const QString n = QString::fromLatin1(name);
            if (QFileInfo::exists(OldUserDataPath + n) && !QFileInfo::exists(UserDataPath + n))
                MoveFileReplacing(OldUserDataPath + n, UserDataPath + n);
        }
    }
    AllUsersCommonDataPath = ZandrelFolder(QStandardPaths::GenericDataLocation);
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
    return DataPath + QStringLiteral("Languages/") + Language + QStringLiteral(".lng");
}

void TConfig::Initialize()
{
    LoadMachineSettings();
    LoadUserSettings();
    b24Hour = !QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
    if (ConfigHooks().opening)
        ConfigHooks().opening(DataPath);
    const QString appSec = AppPath + QStringLiteral("hourvane.sec");
    if (QFileInfo::exists(appSec)) {
        if (QFileInfo::exists(DataPath + QStringLiteral("hourvane.sec")))
            QFile::remove(appSec);
        else
            MoveFileReplacing(appSec, DataPath + QStringLiteral("hourvane.sec"));
    }
    LoginID = SessionUserName();
    LoadSettings();
    SQLTrue = QStringLiteral("True");
    SQLFalse = QStringLiteral("False");
    ShortDateFormat = StripMonthNames(QLocale().dateFormat(QLocale::ShortFormat));
}

void TConfig::ResolveDataPath(const QString& storedDataPath, bool present)
{
    const auto TablesExist = [](const QString& folder) {
        return ConfigHooks().holdsDatabase && ConfigHooks().holdsDatabase(folder);
    };
    DataPath = AppPath + QStringLiteral("Data/");
    if (TablesExist(DataPath))
        return;
    const QString candidate = TablesExist(AllUsersCommonDataPath + QStringLiteral("Hourvane/"))
                                  ? AllUsersCommonDataPath + QStringLiteral("Hourvane/")
                                  : QString();
    DataPath = IncludeTrailingDelimiter(present ? storedDataPath : candidate);
    if (DataPath.isEmpty() || DataPath == QLatin1String("/"))
        DataPath = AllUsersCommonDataPath + QStringLiteral("Data/");
}

void TConfig::LoadMachineSettings()
{
    try {
        IniFile ini(QFileInfo::exists(CommonDefaultIniFile) ? CommonDefaultIniFile : DefaultIniFile);
        ini.Load();
        DBPasswordShift = static_cast<quint8>(ini.ReadInteger(kKeys, QStringLiteral("DBPasswordShift"), 0x5A));
        DBPassword = UnscrambleDBPassword(ini.ReadString(kOptions, QStringLiteral("DBPassword"), {}));
        MinimizeToTray = ini.ReadBool(kDefaults, QStringLiteral("Tray"), false);
        LoadOnStart = ini.ReadBool(kDefaults, QStringLiteral("StartUp"), false);
        StartMinimized = ini.ReadBool(kDefaults, QStringLiteral("StartMin"), false);
        AutoFill = ini.ReadBool(kOptions, QStringLiteral("AutoFill"), true);
        IDsInFirstColumn = ini.ReadBool(kOptions, QStringLiteral("IDInPullDowns"), false);
        PunchOutOnNewProject = ini.ReadBool(kDefaults, QStringLiteral("AutoOut"), false);
        PunchOutOnNewTask = ini.ReadBool(kOptions, QStringLiteral("PunchOutOnNewTask"),
                                         ini.ReadBool(kOptions, QStringLiteral("PunchOutJob"), false));
        PunchOutOnProgramClose = ini.ReadBool(kDefaults, QStringLiteral("PunchOutOnProgramClose"), false);
        PunchOutOnWindowsClose = ini.ReadBool(kDefaults, QStringLiteral("PunchOutOnWindowsClose"), false);
        PunchInOnStart = ini.ReadBool(kDefaults, QStringLiteral("PunchInOnStart"), false);
        ClearFieldsOnNewProject = ini.ReadBool(kOptions, QStringLiteral("ClearFieldsOnNewProject"), false);
        ClearFieldsOnPunchOut = ini.ReadBool(kOptions, QStringLiteral("ClearFieldsOnPunchOut"), false);
        AlwaysOnTop = ini.ReadBool(kDefaults, QStringLiteral("OnTop"), false);
        strExportDir = ini.ReadString(kDefaults, QStringLiteral("ExportDir"), {});
        ProjUpdateInterval = U16(ini.ReadInteger(kOptions, QStringLiteral("ProjUpdateInterval"), 60));
        PunchOutAfterXHours = ini.ReadFloat(kOptions, QStringLiteral("PunchOutAfterXHours"), 0);
        DayStart = ini.ReadString(kDefaults, QStringLiteral("DayStart"), {});
        LunchStart = ini.ReadString(kDefaults, QStringLiteral("LunchStart"), {});
        LunchEnd = ini.ReadString(kDefaults, QStringLiteral("LunchEnd"), {});
        DayEnd = ini.ReadString(kDefaults, QStringLiteral("DayEnd"), {});
        DayHours = ini.ReadString(kDefaults, QStringLiteral("HolHrs"), QStringLiteral("8"));
        Round = ini.ReadFloat(kDefaults, QStringLiteral("Round"), 0.001);
        IncludeLunchInDayPunch = ini.ReadBool(kOptions, QStringLiteral("IncludeLunchInDayPunch"), true);
        ResolveDataPath(ini.ReadString(kOptions, QStringLiteral("DataPath"), {}),
                        ini.HasKey(kOptions, QStringLiteral("DataPath")));
        const QString sep = ini.ReadString(kOptions, QStringLiteral("CSVFieldSeparator"), QStringLiteral(","));
        CSVFieldSeparator = sep.isEmpty() ? QLatin1Char(',') : sep.at(0);
        Language = ini.ReadString(kOptions, QStringLiteral("Language"), QStringLiteral("English"));
        if (Localizer)
            Localizer->LanguageFile = LanguageFilePath();
        Rounding = ini.ReadBool(kOptions, QStringLiteral("Rounding"), true);
        RoundUp = ini.ReadBool(kOptions, QStringLiteral("RoundUp"), false);
        DefaultPrevWeek = ini.ReadBool(kOptions, QStringLiteral("DefaultPrevWeek"), false);
        AllowPrintedEdits = ini.ReadBool(kOptions, QStringLiteral("AllowPrintedEdits"), true);
        ShowSplash = ini.ReadBool(kOptions, QStringLiteral("ShowSplash"), true);
        wrdDOW = U16(ini.ReadInteger(kDefaults, QStringLiteral("DayOfWeek"), 1));
        LastVersionCheck = ini.ReadFloat(kDefaults, QStringLiteral("LastVersionCheck"), 1);
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Write error")), ShowError(e), MsgIcon::Warning);
    }
    if (wrdDOW > 7)
        wrdDOW = 1;
    SetDayOfWeek();
}

void TConfig::SaveMachineSettings()
{
    try {
        IniFile ini(CommonDefaultIniFile);
        ini.Load();
        ini.WriteInteger(kKeys, QStringLiteral("DBPasswordShift"), DBPasswordShift);
        ini.WriteString(kOptions, QStringLiteral("DBPassword"), ScrambleDBPassword(DBPassword));
        ini.WriteBool(kDefaults, QStringLiteral("Tray"), MinimizeToTray);
        ini.WriteBool(kDefaults, QStringLiteral("StartUp"), LoadOnStart);
        ini.WriteBool(kDefaults, QStringLiteral("StartMin"), StartMinimized);
        ini.WriteBool(kOptions, QStringLiteral("AutoFill"), AutoFill);
        ini.WriteBool(kOptions, QStringLiteral("IDInPullDowns"), IDsInFirstColumn);
        ini.WriteBool(kDefaults, QStringLiteral("AutoOut"), PunchOutOnNewProject);
        ini.WriteBool(kOptions, QStringLiteral("PunchOutOnNewTask"), PunchOutOnNewTask);
        ini.WriteBool(kDefaults, QStringLiteral("PunchOutOnProgramClose"), PunchOutOnProgramClose);
        ini.WriteBool(kDefaults, QStringLiteral("PunchOutOnWindowsClose"), PunchOutOnWindowsClose);
        ini.WriteBool(kDefaults, QStringLiteral("PunchInOnStart"), PunchInOnStart);
        ini.WriteBool(kOptions, QStringLiteral("ClearFieldsOnNewProject"), ClearFieldsOnNewProject);
        ini.WriteBool(kOptions, QStringLiteral("ClearFieldsOnPunchOut"), ClearFieldsOnPunchOut);
        ini.WriteBool(kDefaults, QStringLiteral("OnTop"), AlwaysOnTop);
        ini.WriteInteger(kOptions, QStringLiteral("ProjUpdateInterval"), ProjUpdateInterval);
        ini.WriteFloat(kOptions, QStringLiteral("PunchOutAfterXHours"), PunchOutAfterXHours);
        ini.WriteString(kDefaults, QStringLiteral("DayStart"), DayStart);
        ini.WriteString(kDefaults, QStringLiteral("LunchStart"), LunchStart);
        ini.WriteString(kDefaults, QStringLiteral("LunchEnd"), LunchEnd);
        ini.WriteString(kDefaults, QStringLiteral("DayEnd"), DayEnd);
        ini.WriteString(kDefaults, QStringLiteral("HolHrs"), DayHours);
        ini.WriteFloat(kDefaults, QStringLiteral("Round"), Round);
        ini.WriteBool(kOptions, QStringLiteral("IncludeLunchInDayPunch"), IncludeLunchInDayPunch);
        ini.WriteString(kOptions, QStringLiteral("DataPath"), DataPath);
        ini.WriteString(kOptions, QStringLiteral("CSVFieldSeparator"), QString(CSVFieldSeparator));
        ini.WriteString(kOptions, QStringLiteral("Language"), Language);
        ini.WriteBool(kOptions, QStringLiteral("Rounding"), Rounding);
        ini.WriteBool(kOptions, QStringLiteral("RoundUp"), RoundUp);
        ini.WriteBool(kOptions, QStringLiteral("DefaultPrevWeek"), DefaultPrevWeek);
        ini.WriteBool(kOptions, QStringLiteral("AllowPrintedEdits"), AllowPrintedEdits);
        ini.WriteBool(kOptions, QStringLiteral("ShowSplash"), ShowSplash);
        ini.WriteInteger(kDefaults, QStringLiteral("DayOfWeek"), wrdDOW);
        ini.WriteFloat(kDefaults, QStringLiteral("LastVersionCheck"), LastVersionCheck);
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
        ShowTips = ini.ReadBool(kDefaults, QStringLiteral("ShowTips"), true);
        StartingTip = U16(ini.ReadInteger(kDefaults, QStringLiteral("StartingTip"), 1));
        OldStartupChecked = ini.ReadBool(QStringLiteral("Checks"), QStringLiteral("OldStartupChecked"), false);
        // No accounting program install folder exists here, so an empty value stays empty.
        QRCompanyFile = ini.ReadString(kDefaults, QStringLiteral("QRCompanyFile"), {});
        CurrentProject = ini.ReadString(kDefaults, QStringLiteral("LastProject"), {});
        CurrentTask = ini.ReadString(kDefaults, QStringLiteral("LastTask"), {});
        CurrentClient = ini.ReadString(kDefaults, QStringLiteral("LastClient"), {});
        LastTable = U16(ini.ReadInteger(kDefaults, QStringLiteral("LastTable"), 0));
        LastTableTab = U16(ini.ReadInteger(kDefaults, QStringLiteral("LastTableTab"), 0));
        LastReport = U16(ini.ReadInteger(kDefaults, QStringLiteral("LastReport"), 0));
        LastLogin = ini.ReadString(kDefaults, QStringLiteral("LastLogin"), QStringLiteral("Administrator"));
        NewExpenseRecordAfterSave = ini.ReadBool(kOptions, QStringLiteral("NewExpenseRecordAfterSave"), false);
        ClearFieldsOnNewExpenseRecord = ini.ReadBool(kOptions, QStringLiteral("ClearFieldsOnNewExpenseRecord"), false);
    } catch (const std::exception& e) {
        ShowCaptionedBox(Translate(QStringLiteral("Write error")), ShowError(e), MsgIcon::Warning);
    }
}

void TConfig::SaveUserSettings()
{
    try {
        IniFile ini(DefaultIniFile);
        ini.Load();
        ini.WriteBool(kDefaults, QStringLiteral("ShowTips"), ShowTips);
        ini.WriteInteger(kDefaults, QStringLiteral("StartingTip"), StartingTip);
        ini.WriteBool(QStringLiteral("Checks"), QStringLiteral("OldStartupChecked"), OldStartupChecked);
        ini.WriteString(kDefaults, QStringLiteral("QRCompanyFile"), QRCompanyFile);
        ini.WriteString(kDefaults, QStringLiteral("LastProject"), CurrentProject);
        ini.WriteString(kDefaults, QStringLiteral("LastTask"), CurrentTask);
        ini.WriteString(kDefaults, QStringLiteral("LastClient"), CurrentClient);
        ini.WriteInteger(kDefaults, QStringLiteral("LastTable"), LastTable);
        ini.WriteInteger(kDefaults, QStringLiteral("LastTableTab"), LastTableTab);
        ini.WriteInteger(kDefaults, QStringLiteral("LastReport"), LastReport);
        ini.WriteString(kDefaults, QStringLiteral("LastLogin"), LastLogin);
        ini.WriteBool(kOptions, QStringLiteral("NewExpenseRecordAfterSave"), NewExpenseRecordAfterSave);
        ini.WriteBool(kOptions, QStringLiteral("ClearFieldsOnNewExpenseRecord"), ClearFieldsOnNewExpenseRecord);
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
        ini.LoadData({});
    }
}

void TConfig::LoadSettings()
{
    if (ConfigHooks().loading)
        ConfigHooks().loading();
    IniFile ini(SharedIniFile());
    ReadSharedSettings(ini);
    const ConfigLock lock = ParseConfigLock(ini.ReadString(QStringLiteral("Locks"), QStringLiteral("Config"), {}));
    ConfigLockUser = lock.user;
    ConfigLockTime = lock.time;

    MailCipherStart = U16(ini.ReadInteger(kKeys, QStringLiteral("MailCipherStart"), 0x4D21));
    MailCipherMultiplier = U16(ini.ReadInteger(kKeys, QStringLiteral("MailCipherMultiplier"), 0x6F35));
    MailCipherAddend = U16(ini.ReadInteger(kKeys, QStringLiteral("MailCipherAddend"), 0x2B9B));
    DefaultAdminPassword = ini.ReadString(QStringLiteral("Security"), QStringLiteral("DefaultAdminPassword"),
                                          QStringLiteral("tulip"));

    Mail.HostAddress = ini.ReadString(kMail, QStringLiteral("HostAddress"), QStringLiteral("mail"));
    Mail.SMTPPort = U16(ini.ReadInteger(kMail, QStringLiteral("SMTPPort"), 25));
    NotifyOnNearProjectCompletion = ini.ReadBool(kMail, QStringLiteral("NotifyOnNearProjectCompletion"),
                                                 ini.ReadBool(kMail, QStringLiteral("AutoNotifyAttendees"), false));
    Mail.UseMAPI = ini.ReadBool(kMail, QStringLiteral("UseMAPI"), false);
    Mail.Authentication = ini.ReadBool(kMail, QStringLiteral("Authentication"), false);
    Mail.EMailLoginID = ini.ReadString(kMail, QStringLiteral("EMailLoginID"), {});
    DefaultFromEMailAddress = ini.ReadString(kMail, QStringLiteral("DefaultFromEMailAddress"), {});
    // One host value: the later "Domain" read wins, as both are written alike.
    Mail.HostAddress = ini.ReadString(kMail, QStringLiteral("Domain"), Mail.HostAddress);
    Mail.Security = SmtpSecurityFromName(ini.ReadString(kMail, QStringLiteral("SMTPSecurity"), {}), Mail.SMTPPort);
    const MailCipherKey mailKey{MailCipherStart, MailCipherMultiplier, MailCipherAddend};
    QString userStored = UserMailPassword(DefaultIniFile);
    // Earlier versions kept the password in the shared file, which everybody with the data folder
    // and every backup can read: it moves to the keyring or to this user's own file, once.
    if (const QString shared = ini.ReadString(kMail, kMailPassword, {}); !shared.isEmpty()) {
        bool kept = LookupMailPassword(Mail.HostAddress, Mail.EMailLoginID).has_value() ||
                    StoreMailPassword(Mail.HostAddress, Mail.EMailLoginID, DecipherMail(mailKey, shared));
        if (!kept && userStored.isEmpty()) {
            try {
                WriteUserMailPassword(DefaultIniFile, shared);
                userStored = shared;
                kept = true;
            } catch (const std::exception& e) {
                qWarning("The mail password stays in the shared settings: %s", e.what());
            }
        } else if (!kept) {
            kept = true;  // this user's own password wins over the shared one
        }
        if (kept) {
            try {
                IniFile fresh(SharedIniFile());
                fresh.Load();
                fresh.DeleteKey(kMail, kMailPassword);
                fresh.Save();
            } catch (const std::exception& e) {
                qWarning("The mail password could not be removed from the shared settings: %s", e.what());
            }
        } else {
            userStored = shared;
        }
    }
    // The secret store wins, then the user's own file. Looked up only when something reads it,
    // under the server and login read here.
    Mail.EMailPassword = TMailPassword::Deferred(
        [host = Mail.HostAddress, login = Mail.EMailLoginID, key = mailKey, stored = userStored] {
            return LookupMailPassword(host, login).value_or(DecipherMail(key, stored));
        });

    ClientVis = ini.ReadBool(kOptions, QStringLiteral("ClientVis"), true);
    TaskVis = ini.ReadBool(kOptions, QStringLiteral("TaskVis"), true);
    ItemVis = ini.ReadBool(kOptions, QStringLiteral("ItemVis"), true);
    AllowManualTimeEdits = ini.ReadBool(kOptions, QStringLiteral("AllowManualTimeEdits"), true);
    AllowDateChange = ini.ReadBool(kOptions, QStringLiteral("AllowDateChange"), true);
    ShowAllTasksIfUnassigned = ini.ReadBool(kOptions, QStringLiteral("ShowAllTasksIfUnassigned"), true);
    FontColor = ini.ReadInteger(kOptions, QStringLiteral("FontColor"), -16777208);
    FontName = ini.ReadString(kOptions, QStringLiteral("FontName"), QStringLiteral("Segoe UI"));
    FontSize = ini.ReadInteger(kOptions, QStringLiteral("FontSize"), 8);
    TrackPrograms = ini.ReadBool(kOptions, QStringLiteral("TrackPrograms"), false);
    ForceLogin = ini.ReadBool(kOptions, QStringLiteral("ForceLogin"), false);
    LimitToWkgrp = ini.ReadBool(kOptions, QStringLiteral("LimitToWkgrp"), false);
    DataReadOnly = ini.ReadBool(kOptions, QStringLiteral("DataReadOnly"), false);
    UsersViewReports = ini.ReadBool(kOptions, QStringLiteral("UsersViewReports"), true);
    AutoBackup = ini.ReadBool(kOptions, QStringLiteral("AutoBackup"), true);
    DataBackupPath = ini.ReadString(kOptions, QStringLiteral("DataBackupPath"), {});
    BackupTimerInterval = U16(ini.ReadInteger(kOptions, QStringLiteral("BackupTimerInterval"), 60));
    BackupDays = U16(ini.ReadInteger(kOptions, QStringLiteral("BackupDays"), 30));
    LogTimeHistoryChanges = ini.ReadBool(kOptions, QStringLiteral("LogTimeHistoryChanges"), false);
    UseFieldNamesInCSVExport = ini.ReadBool(kOptions, QStringLiteral("UseFieldNamesInCSVExport"), false);
    ReportInterval = U16(ini.ReadInteger(kOptions, QStringLiteral("ReportInterval"), 7));
    SalesTax = ini.ReadFloat(kOptions, QStringLiteral("SalesTax"), 0);
    ArchiveAfterInvoice = ini.ReadBool(kOptions, QStringLiteral("ArchiveAfterInvoice"), false);
    InvoicePrefix = ini.ReadString(kOptions, QStringLiteral("InvoicePrefix"), QStringLiteral("yyyy"));
    LateInterestRate = ini.ReadFloat(kOptions, QStringLiteral("LateInterestRate"), 10);
    InterestDays = U16(ini.ReadInteger(kOptions, QStringLiteral("InterestDays"), 30));
    ReportsPath = ini.ReadString(kOptions, QStringLiteral("ReportsPath"), {});
    ProjectTerm = ini.ReadString(kOptions, QStringLiteral("ProjectTerm"), QStringLiteral("Project"));
    TaskTerm = ini.ReadString(kOptions, QStringLiteral("TaskTerm"), QStringLiteral("Task"));
    ClientTerm = ini.ReadString(kOptions, QStringLiteral("ClientTerm"), QStringLiteral("Client"));
    ClientRank = U16(ini.ReadInteger(kOptions, QStringLiteral("ClientRank"), 1));
    ProjRank = U16(ini.ReadInteger(kOptions, QStringLiteral("ProjRank"), 2));
    TaskRank = U16(ini.ReadInteger(kOptions, QStringLiteral("TaskRank"), 3));
    ForceProject = ini.ReadBool(kOptions, QStringLiteral("ForceProject"), true);
    ForceTask = ini.ReadBool(kOptions, QStringLiteral("ForceTask"), false);
    ForceClient = ini.ReadBool(kOptions, QStringLiteral("ForceClient"), false);
    ForceComments = ini.ReadBool(kOptions, QStringLiteral("ForceComments"), false);
    AllowMultPunchIn = ini.ReadBool(kOptions, QStringLiteral("AllowMultPunchIn"), true);
    AllowProjectChangeAfterPunchIn = ini.ReadBool(kOptions, QStringLiteral("AllowProjectChangeAfterPunchIn"), false);
    SimultaneousBilling = ini.ReadBool(kOptions, QStringLiteral("SimultaneousBilling"), false);
    MinBill = ini.ReadFloat(kOptions, QStringLiteral("MinBill"), 0);
    TimeServer = ini.ReadString(kOptions, QStringLiteral("TimeServer"), {});

    if (DataBackupPath.isEmpty())
        DataBackupPath = DataPath + QStringLiteral("Backup");
    DataBackupPath = IncludeTrailingDelimiter(DataBackupPath);

    const QString defReports = DataPath + QStringLiteral("Reports/");
    QString rp = ReportsPath;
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
        ini.WriteInteger(kKeys, QStringLiteral("MailCipherStart"), MailCipherStart);
        ini.WriteInteger(kKeys, QStringLiteral("MailCipherMultiplier"), MailCipherMultiplier);
        ini.WriteInteger(kKeys, QStringLiteral("MailCipherAddend"), MailCipherAddend);
        ini.WriteString(QStringLiteral("Security"), QStringLiteral("DefaultAdminPassword"), DefaultAdminPassword);
        ini.WriteString(kMail, QStringLiteral("HostAddress"), Mail.HostAddress);
        ini.WriteString(kMail, QStringLiteral("Domain"), Mail.HostAddress);
        ini.WriteInteger(kMail, QStringLiteral("SMTPPort"), Mail.SMTPPort);
        ini.WriteBool(kMail, QStringLiteral("NotifyOnNearProjectCompletion"), NotifyOnNearProjectCompletion);
        ini.WriteBool(kMail, QStringLiteral("UseMAPI"), Mail.UseMAPI);
        ini.WriteBool(kMail, QStringLiteral("Authentication"), Mail.Authentication);
        ini.WriteString(kMail, QStringLiteral("EMailLoginID"), Mail.EMailLoginID);
        ini.WriteString(kMail, QStringLiteral("SMTPSecurity"), SmtpSecurityName(Mail.Security));
        ini.DeleteKey(kMail, kMailPassword);  // never in the shared file
        ini.WriteString(kMail, QStringLiteral("DefaultFromEMailAddress"), DefaultFromEMailAddress);
        ini.WriteBool(kOptions, QStringLiteral("ClientVis"), ClientVis);
        ini.WriteBool(kOptions, QStringLiteral("TaskVis"), TaskVis);
        ini.WriteBool(kOptions, QStringLiteral("ItemVis"), ItemVis);
        ini.WriteBool(kOptions, QStringLiteral("AllowManualTimeEdits"), AllowManualTimeEdits);
        ini.WriteBool(kOptions, QStringLiteral("AllowDateChange"), AllowDateChange);
        ini.WriteBool(kOptions, QStringLiteral("ShowAllTasksIfUnassigned"), ShowAllTasksIfUnassigned);
        ini.WriteInteger(kOptions, QStringLiteral("FontColor"), FontColor);
        ini.WriteString(kOptions, QStringLiteral("FontName"), FontName);
        ini.WriteInteger(kOptions, QStringLiteral("FontSize"), FontSize);
        ini.WriteBool(kOptions, QStringLiteral("TrackPrograms"), TrackPrograms);
        ini.WriteBool(kOptions, QStringLiteral("ForceLogin"), ForceLogin);
        ini.WriteBool(kOptions, QStringLiteral("LimitToWkgrp"), LimitToWkgrp);
        ini.WriteBool(kOptions, QStringLiteral("DataReadOnly"), DataReadOnly);
        ini.WriteBool(kOptions, QStringLiteral("UsersViewReports"), UsersViewReports);
        ini.WriteBool(kOptions, QStringLiteral("AutoBackup"), AutoBackup);
        ini.WriteString(kOptions, QStringLiteral("DataBackupPath"), DataBackupPath);
        ini.WriteInteger(kOptions, QStringLiteral("BackupTimerInterval"), BackupTimerInterval);
        ini.WriteInteger(kOptions, QStringLiteral("BackupDays"), BackupDays);
        ini.WriteBool(kOptions, QStringLiteral("LogTimeHistoryChanges"), LogTimeHistoryChanges);
        ini.WriteBool(kOptions, QStringLiteral("UseFieldNamesInCSVExport"), UseFieldNamesInCSVExport);
        ini.WriteInteger(kOptions, QStringLiteral("ReportInterval"), ReportInterval);
        ini.WriteFloat(kOptions, QStringLiteral("SalesTax"), SalesTax);
        ini.WriteBool(kOptions, QStringLiteral("ArchiveAfterInvoice"), ArchiveAfterInvoice);
        ini.WriteString(kOptions, QStringLiteral("InvoicePrefix"), InvoicePrefix);
        ini.WriteFloat(kOptions, QStringLiteral("LateInterestRate"), LateInterestRate);
        ini.WriteInteger(kOptions, QStringLiteral("InterestDays"), InterestDays);
        QString rp = ReportsPath;
        if (rp == DataPath + QStringLiteral("Reports/"))
            rp.clear();
        else if (rp.endsWith(QLatin1Char('/')))
            rp.chop(1);
        ini.WriteString(kOptions, QStringLiteral("ReportsPath"), rp);
        ini.WriteString(kOptions, QStringLiteral("ProjectTerm"), ProjectTerm);
        ini.WriteString(kOptions, QStringLiteral("TaskTerm"), TaskTerm);
        ini.WriteString(kOptions, QStringLiteral("ClientTerm"), ClientTerm);
        ini.WriteInteger(kOptions, QStringLiteral("ClientRank"), ClientRank);
        ini.WriteInteger(kOptions, QStringLiteral("ProjRank"), ProjRank);
        ini.WriteInteger(kOptions, QStringLiteral("TaskRank"), TaskRank);
        ini.WriteBool(kOptions, QStringLiteral("ForceProject"), ForceProject);
        ini.WriteBool(kOptions, QStringLiteral("ForceTask"), ForceTask);
        ini.WriteBool(kOptions, QStringLiteral("ForceClient"), ForceClient);
        ini.WriteBool(kOptions, QStringLiteral("ForceComments"), ForceComments);
        ini.WriteBool(kOptions, QStringLiteral("AllowMultPunchIn"), AllowMultPunchIn);
        ini.WriteBool(kOptions, QStringLiteral("AllowProjectChangeAfterPunchIn"), AllowProjectChangeAfterPunchIn);
        ini.WriteBool(kOptions, QStringLiteral("SimultaneousBilling"), SimultaneousBilling);
        ini.WriteFloat(kOptions, QStringLiteral("MinBill"), MinBill);
        ini.WriteString(kOptions, QStringLiteral("TimeServer"), TimeServer);
        ini.WriteFloat(QStringLiteral("Settings"), QStringLiteral("Build"), Build);
        ini.Save();
        const QString password = Mail.EMailPassword;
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
    default: StartOfWeek = TDayOfWeekName::Mon; break;
    }
}

// The stored forms hold arbitrary bytes, so they are kept as hex text in the INI file.
QString TConfig::ScrambleDBPassword(const QString& plain) const
{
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
        state = static_cast<quint16>((state + out) * MailCipherMultiplier + MailCipherAddend);
    }
    return QString::fromLatin1(bytes.toHex());
}

QString TConfig::DecipherMailPassword(const QString& stored) const
{
    return DecipherMail({MailCipherStart, MailCipherMultiplier, MailCipherAddend}, stored);
}
