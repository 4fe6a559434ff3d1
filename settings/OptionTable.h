#pragma once
#include <QString>
#include <span>
#include <variant>

#include "mail/MailSettings.h"

class IniFile;
class TConfig;

// The tabs of the options window, in their order.
enum class OptionsTab { General, WorkingDay, Backup, Data, Reporting, Terms, TimeSheet, Billing, Email, Network };

enum class RoundChoice { Up, Down, None };

// The options window's controls' contents, as typed.
struct OptionsEntries {
    // General
    QString FontName;
    int FontSize = 8;
    int FontColor = 0;
    bool MinimizeToTray = false, AlwaysOnTop = false, LoadOnStart = false, StartMinimized = false;
    bool ShowSplash = true, AutoFill = true, IDsInFirstColumn = false, AllowManualTimeEdits = true;
    bool AllowDateChange = true, ShowTips = true, ShowAllTasksIfUnassigned = true;
    bool ClientVis = true, TaskVis = true, ItemVis = true;
    bool Security = false;
    bool LimitToWkgrp = false, DataReadOnly = false, ForceLogin = false, UsersViewReports = true;
    // Working Day
    QString DayStart, LunchStart, LunchEnd, DayEnd;
    QString DayHours;
    QString WeekStart;  // a day's name
    bool IncludeLunchInDayPunch = true;
    // Backup
    bool AutoBackup = true;
    QString BackupEvery, BackupDays, DataBackupPath;
    // Data
    QString DataPath;
    QString CSVFieldSeparator;  // its first character counts
    bool LogTimeHistoryChanges = false, UseFieldNamesInCSVExport = false;
    // Reporting
    RoundChoice Round = RoundChoice::Up;
    QString RoundFactor;
    QString ReportsPath, SalesTax, ReportInterval, InvoicePrefix, LateInterestRate, InterestDays;
    bool DefaultPrevWeek = false, AllowPrintedEdits = true, ArchiveAfterInvoice = false;
    // Terms
    QString ProjectTerm, TaskTerm, ClientTerm, ProjRank, TaskRank, ClientRank;
    // Billing
    QString MinBill, ProjUpdateInterval, PunchOutAfter, IdleMinutes;
    bool PunchOutOnNewProject = false, PunchOutOnNewTask = false, PunchOutOnWindowsClose = false;
    bool PunchInOnStart = false, PunchOutOnProgramClose = false;
    bool ForceTask = false, ForceClient = false, ForceProject = true, ForceComments = false;
    bool AllowMultPunchIn = true, ClearFieldsOnNewProject = false, SimultaneousBilling = false;
    bool ClearFieldsOnPunchOut = false, TrackPrograms = false, AllowProjectChangeAfterPunchIn = false;
    // Email
    bool NotifyOnNearProjectCompletion = false, UseMAPI = false, Authentication = false;
    SmtpSecurity MailSecurity = SmtpSecurity::StartTls;
    QString EMailLoginID, EMailPassword, HostAddress, DefaultFromEMailAddress, Domain, SMTPPort;
    // Network
    QString TimeServer;
};

// Which settings file keeps an option: the shared one in the data folder, this machine's, or
// this user's own.
enum class OptionFile : quint8 { None, Shared, Machine, User };

// How the setting's value shows in its entry and is taken back from it. Own: the options rules
// copy it in code of its own.
enum class OptionText : quint8 {
    Same,         // as it is
    Trimmed,      // taken without the blanks around it
    Whole,        // a whole number; read leniently
    Hours,        // two decimals; read leniently
    StrictHours,  // two decimals; read as a number or 0
    Rate,         // four decimals; read leniently
    Percent,      // a fraction shown as a percentage with four decimals
    Own,
};

// Who may change the control: anybody, anybody when security is off or an administrator, or
// only an administrator under security.
enum class OptionGate : quint8 { Always, Open, Admin };

// What leaving the control does to its text.
enum class OptionLeave : quint8 { None, Time, Hours, Whole };

using ConfigField = std::variant<std::monostate, bool TConfig::*, int TConfig::*, quint8 TConfig::*, quint16 TConfig::*,
                                 double TConfig::*, QString TConfig::*, QChar TConfig::*, bool TMail::*,
                                 quint16 TMail::*, QString TMail::*>;
using EntryField = std::variant<std::monostate, bool OptionsEntries::*, int OptionsEntries::*, QString OptionsEntries::*>;

// One option: where it is stored, the setting it fills, the entry and control of the options
// window that show it. The window's controls are in the table's order on their tab; `place`
// is the column or group of the tab they go in.
struct OptionRow {
    const char* id = "";  // the entry's name, which the checks of "OK" name
    OptionFile file = OptionFile::None;
    const char* section = nullptr;
    const char* key = nullptr;
    const char* former = nullptr;  // read when `key` is missing
    ConfigField setting;
    double number = 0;  // the default of a flag or number
    const char* text = "";  // the default of a text
    EntryField entry;
    OptionText shown = OptionText::Same;
    // The options window
    OptionsTab tab = OptionsTab::General;
    int place = 0;
    const char* control = nullptr;  // its object name; none: no control, or one of its own
    const char* caption = nullptr;
    const char* label = nullptr;  // the object name of the label before it
    const char* accessible = nullptr;
    int width = 0;  // the widest it grows
    const char* unit = nullptr;  // the words after it
    const char* browse = nullptr;  // the object name of its folder button
    const char* items = nullptr;  // a list's lines, "\n" between them
    const char* hint = nullptr;
    OptionGate gate = OptionGate::Always;
    OptionLeave leave = OptionLeave::None;
    bool joined = false;  // on the line of the option before it
};

std::span<const OptionRow> OptionTable();

// The setting a table member names, one of the settings' own or of their mail object.
template <class Config, class M>
auto& SettingOf(Config& c, M TConfig::* m)
{
    return c.*m;
}
template <class Config, class M>
auto& SettingOf(Config& c, M TMail::* m)
{
    return c.Mail.*m;
}
// The option with that entry name, or null.
const OptionRow* FindOption(const QString& id);

// The file's options from or into its INI file; options with rules of their own are read and
// written by TConfig.
void ReadOptions(TConfig& config, const IniFile& ini, OptionFile file);
void WriteOptions(const TConfig& config, IniFile& ini, OptionFile file);
