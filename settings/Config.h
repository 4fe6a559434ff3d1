#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "mail/MailSettings.h"

#include <functional>

// Parts above the settings that live and load with them (the security switch) hook in here.
struct ConfigLifeHooks {
    std::function<void()> created, destroyed, loading;
    std::function<bool(const QString& folder)> holdsDatabase;  // the data layer's presence test
    std::function<void(const QString& folder)> opening;        // before the data folder's files are read
};
ConfigLifeHooks& ConfigHooks();
class TLocalizer;

enum class TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

// Every option of the program and the few run-time facts all windows share.
// Paths always end with "/".
class TConfig {
public:
    TConfig();   // Create
    ~TConfig();  // Destroy

    void Initialize();
    void LoadMachineSettings();
    void SaveMachineSettings();
    void LoadUserSettings();
    void SaveUserSettings();
    void LoadSettings();  // errors reach the caller
    void SaveSettings();
    void LockConfig(bool bClear);
    void SetDayOfWeek();
    QString GetUserDataPath() const { return UserDataPath; }

    bool IsAdmin() const { return SecurityLevel == QLatin1Char('A'); }
    bool IsManager() const { return SecurityLevel == QLatin1Char('M'); }
    bool IsUser() const { return SecurityLevel == QLatin1Char('U'); }
    bool IsAdminManagerUser() const { return IsAdmin() || IsManager() || IsUser(); }
    bool IsNotAdmin() const { return !IsAdmin(); }

    QString SharedIniFile() const { return DataPath + QStringLiteral("Hourvane.ini"); }
    QString LanguageFilePath() const;

    // Ciphers of the stored passwords; keys come from the settings files.
    QString ScrambleDBPassword(const QString& plain) const;
    QString UnscrambleDBPassword(const QString& stored) const;
    QString EncipherMailPassword(const QString& plain) const;
    QString DecipherMailPassword(const QString& stored) const;

    // Folders and files
    QString AppPath;
    QString UserDataPath;
    QString AllUsersCommonDataPath;
    QString DefaultIniFile;
    QString CommonDefaultIniFile;
    QString DataPath;
    QString DataBackupPath;
    QString ReportsPath;
    QString OldUserDataPath;  // where old releases kept the user files; none on this platform
    QString DefaultTSheetFile() const { return UserDataPath + QStringLiteral("DefaultTSheet.csv"); }
    QString RecentAccountsFile() const { return UserDataPath + QStringLiteral("RecentAccounts.csv"); }

    // Shared settings
    QString ConfigLockUser;
    QDateTime ConfigLockTime;
    bool NotifyOnNearProjectCompletion = false;
    QString DefaultFromEMailAddress;
    bool ClientVis = true, TaskVis = true, ItemVis = true;
    bool AllowManualTimeEdits = true, AllowDateChange = true, ShowAllTasksIfUnassigned = true;
    int FontColor = -16777208;
    QString FontName = QStringLiteral("Segoe UI");
    int FontSize = 8;
    bool TrackPrograms = false, ForceLogin = false, LimitToWkgrp = false, DataReadOnly = false;
    bool UsersViewReports = true, AutoBackup = true;
    quint16 BackupTimerInterval = 60, BackupDays = 30;
    bool LogTimeHistoryChanges = false, UseFieldNamesInCSVExport = false;
    quint16 ReportInterval = 7;
    double SalesTax = 0;
    bool ArchiveAfterInvoice = false;
    QString InvoicePrefix = QStringLiteral("yyyy");
    double LateInterestRate = 10;
    quint16 InterestDays = 30;
    QString ProjectTerm = QStringLiteral("Project"), TaskTerm = QStringLiteral("Task"),
            ClientTerm = QStringLiteral("Client");
    quint16 ClientRank = 1, ProjRank = 2, TaskRank = 3;
    bool ForceProject = true, ForceTask = false, ForceClient = false, ForceComments = false;
    bool AllowMultPunchIn = true, AllowProjectChangeAfterPunchIn = false, SimultaneousBilling = false;
    double MinBill = 0;
    QString TimeServer;
    quint16 MailCipherStart = 0x4D21, MailCipherMultiplier = 0x6F35, MailCipherAddend = 0x2B9B;
    QString DefaultAdminPassword = QStringLiteral("tulip");

    // Machine settings
    QString DBPassword;
    quint8 DBPasswordShift = 0x5A;
    bool MinimizeToTray = false, LoadOnStart = false, StartMinimized = false;
    bool AutoFill = true, IDsInFirstColumn = false;
    bool PunchOutOnNewProject = false, PunchOutOnNewTask = false;
    bool PunchOutOnProgramClose = false, PunchOutOnWindowsClose = false, PunchInOnStart = false;
    bool ClearFieldsOnNewProject = false, ClearFieldsOnPunchOut = false, AlwaysOnTop = false;
    QString strExportDir;
    quint16 ProjUpdateInterval = 60;
    double PunchOutAfterXHours = 0;
    // Minutes without input after which the return asks about the away time; 0: never.
    quint16 IdleMinutes = 0;
    QString DayStart, LunchStart, LunchEnd, DayEnd;
    QString DayHours = QStringLiteral("8");
    double Round = 0.001;
    bool IncludeLunchInDayPunch = true;
    QChar CSVFieldSeparator = QLatin1Char(',');
    QString Language = QStringLiteral("English");
    bool Rounding = true, RoundUp = false, DefaultPrevWeek = false, AllowPrintedEdits = true, ShowSplash = true;
    quint16 wrdDOW = 1;
    double LastVersionCheck = 1;

    // User settings
    bool ShowTips = true;
    quint16 StartingTip = 1;
    bool OldStartupChecked = false;
    QString QRCompanyFile;
    // The handheld device's folder (where it is mounted) and the command that runs its program.
    QString HandheldFolder, HandheldCommand;
    QString CurrentProject, CurrentTask, CurrentClient;
    quint16 LastTable = 0, LastTableTab = 0, LastReport = 0;
    QString LastLogin = QStringLiteral("Administrator");
    bool NewExpenseRecordAfterSave = false, ClearFieldsOnNewExpenseRecord = false;

    // Run-time fields
    QString LoginID;
    QChar SecurityLevel = QLatin1Char('U');
    QDateTime StartTime;
    qint32 LastTimeRecordID = -1;
    QString strWhere;
    // Values of strWhere's named placeholders (":Login", ":Date1" ...): filter values are bound, never spliced.
    QVariantMap strWhereValues;
    bool EmptyingTable = false, CascadedDeletes = false;
    bool b24Hour = true;
    TDayOfWeekName StartOfWeek = TDayOfWeekName::Mon;
    QString SQLTrue = QStringLiteral("True"), SQLFalse = QStringLiteral("False");
    QString ShortDateFormat;  // the locale's short date, month names turned into numbers

    TMail Mail;

    static constexpr double Build = 10.13;

private:
    void ResolveDataPath(const QString& storedDataPath, bool present);
};

extern TConfig* Config;

// Splits "name;time" at the first unquoted ";" and strips quotes and blanks.
struct ConfigLock {
    QString user;
    QDateTime time;
};
ConfigLock ParseConfigLock(const QString& value);
QString ConfigLockTimePattern();

// The OS login name of the process owner.
QString SessionUserName();
// Adds a trailing "/" unless the text is empty.
QString IncludeTrailingDelimiter(const QString& path);
// "MMMM" and then "MMM" become "MM"; the gaps a named month leaves between numbers get a separator.
QString StripMonthNames(QString format);
