/*
 * Declares every stored option once, in one table, and derives reading and writing from it. Each
 * row names a settings file (shared, machine or user), a section and key, a member pointer into
 * TConfig or TMail with its default number or text, and what the options window needs: tab, place,
 * control, caption and gate. ReadOptions and WriteOptions walk the rows of one file and hand each
 * bound member to Reader or Writer. Their overloads pick the IniFile call by the member's type.
 * Rows with an empty id are stored but never found by FindOption; rows bound to no member are
 * skipped when reading and writing.
 */
#include "settings/OptionTable.h"

#include "settings/Config.h"
#include "settings/IniFile.h"

namespace {
// Short names keep each row to a few lines; the file value decides which settings file a row is
// read from and written to.
constexpr OptionFile Shared = OptionFile::Shared, Machine = OptionFile::Machine, User = OptionFile::User;
// Section names shared by most rows; the other rows spell their section out in full.
constexpr const char *kOpt = "Options", *kDef = "Defaults", *kMail = "MailOptions";
// Gates used by window rows; a row that sets none keeps the field's default.
constexpr OptionGate Open = OptionGate::Open, Admin = OptionGate::Admin;
using E = OptionsEntries;
using T = OptionsTab;
using C = TConfig;
using X = OptionText;
using L = OptionLeave;

// The window's options in the order they show, then the settings the window leaves alone.
// General: place 0 and 1 are the columns, 2 the visible lists, 3 the security group.
const OptionRow kOptions[] = {
    {.id = "FontName", .file = Shared, .section = kOpt, .key = "FontName", .setting = &C::FontName, .text = "Segoe UI",
     .entry = &E::FontName},
    {.id = "FontSize", .file = Shared, .section = kOpt, .key = "FontSize", .setting = &C::FontSize, .number = 8,
     .entry = &E::FontSize},
    {.id = "FontColor", .file = Shared, .section = kOpt, .key = "FontColor", .setting = &C::FontColor,
     .number = -16777208, .entry = &E::FontColor},
    {.id = "MinimizeToTray", .file = Machine, .section = kDef, .key = "Tray", .setting = &C::MinimizeToTray,
     .entry = &E::MinimizeToTray, .control = "chkMinimizeToTray", .caption = "Tray icon"},
    {.id = "AlwaysOnTop", .file = Machine, .section = kDef, .key = "OnTop", .setting = &C::AlwaysOnTop,
     .entry = &E::AlwaysOnTop, .control = "chkAlwaysOnTop", .caption = "Always on top"},
    {.id = "LoadOnStart", .file = Machine, .section = kDef, .key = "StartUp", .setting = &C::LoadOnStart,
     .entry = &E::LoadOnStart, .control = "chkLoadOnStart", .caption = "Load on start"},
    {.id = "StartMinimized", .file = Machine, .section = kDef, .key = "StartMin", .setting = &C::StartMinimized,
     .entry = &E::StartMinimized, .control = "chkStartMinimized", .caption = "Start minimized"},
    {.id = "ShowSplash", .file = Machine, .section = kOpt, .key = "ShowSplash", .setting = &C::ShowSplash, .number = 1,
     .entry = &E::ShowSplash, .control = "chkShowSplash", .caption = "Show splash screen"},
    {.id = "AutoFill", .file = Machine, .section = kOpt, .key = "AutoFill", .setting = &C::AutoFill, .number = 1,
     .entry = &E::AutoFill, .control = "chkAutoFill", .caption = "Enable auto fill"},
    {.id = "IDsInFirstColumn", .file = Machine, .section = kOpt, .key = "IDInPullDowns", .setting = &C::IDsInFirstColumn,
     .entry = &E::IDsInFirstColumn, .place = 1, .control = "chkIDsInFirstColumn", .caption = "IDs first in pull-downs"},
    {.id = "AllowManualTimeEdits", .file = Shared, .section = kOpt, .key = "AllowManualTimeEdits",
     .setting = &C::AllowManualTimeEdits, .number = 1, .entry = &E::AllowManualTimeEdits, .place = 1,
     .control = "chkAllowManualTimeEdits", .caption = "Allow manual time entry", .gate = Open},
    {.id = "AllowDateChange", .file = Shared, .section = kOpt, .key = "AllowDateChange", .setting = &C::AllowDateChange,
     .number = 1, .entry = &E::AllowDateChange, .place = 1, .control = "chkAllowDateChange",
     .caption = "Allow date change", .gate = Open},
    {.id = "ShowTips", .file = User, .section = kDef, .key = "ShowTips", .setting = &C::ShowTips, .number = 1,
     .entry = &E::ShowTips, .place = 1, .control = "chkShowTips", .caption = "Show tips at start up"},
    {.id = "ShowAllTasksIfUnassigned", .file = Shared, .section = kOpt, .key = "ShowAllTasksIfUnassigned",
     .setting = &C::ShowAllTasksIfUnassigned, .number = 1, .entry = &E::ShowAllTasksIfUnassigned, .place = 1,
     .control = "chkShowAllTasksIfUnassigned", .caption = "Show all tasks if unassigned"},
    {.id = "ClientVis", .file = Shared, .section = kOpt, .key = "ClientVis", .setting = &C::ClientVis, .number = 1,
     .entry = &E::ClientVis, .place = 2, .control = "chkClientVis", .caption = "Client"},
    {.id = "TaskVis", .file = Shared, .section = kOpt, .key = "TaskVis", .setting = &C::TaskVis, .number = 1,
     .entry = &E::TaskVis, .place = 2, .control = "chkTaskVis", .caption = "Task"},
    {.id = "ItemVis", .file = Shared, .section = kOpt, .key = "ItemVis", .setting = &C::ItemVis, .number = 1,
     .entry = &E::ItemVis, .place = 2, .control = "chkItemVis", .caption = "Item"},
    {.id = "Security", .entry = &E::Security, .shown = X::Own, .place = 3, .control = "chkSecurity",
     .caption = "Enable security", .gate = Open},
    {.id = "LimitToWkgrp", .file = Shared, .section = kOpt, .key = "LimitToWkgrp", .setting = &C::LimitToWkgrp,
     .entry = &E::LimitToWkgrp, .place = 3, .control = "chkLimitToWkgrp", .caption = "Limit use to workgroup",
     .gate = Admin},
    {.id = "DataReadOnly", .file = Shared, .section = kOpt, .key = "DataReadOnly", .setting = &C::DataReadOnly,
     .entry = &E::DataReadOnly, .place = 3, .control = "chkDataReadOnly", .caption = "Set data read only", .gate = Admin},
    {.id = "ForceLogin", .file = Shared, .section = kOpt, .key = "ForceLogin", .setting = &C::ForceLogin,
     .entry = &E::ForceLogin, .place = 3, .control = "chkForceLogin", .caption = "Force login", .gate = Admin},
    {.id = "UsersViewReports", .file = Shared, .section = kOpt, .key = "UsersViewReports",
     .setting = &C::UsersViewReports, .number = 1, .entry = &E::UsersViewReports, .place = 3,
     .control = "chkUsersViewReports", .caption = "Users can view reports", .gate = Admin},

    // Working Day
    {.id = "DayStart", .file = Machine, .section = kDef, .key = "DayStart", .setting = &C::DayStart,
     .entry = &E::DayStart, .tab = T::WorkingDay, .control = "edtDayStart", .caption = "Day start:",
     .label = "lblDayStart", .accessible = "Day start", .width = 120, .leave = L::Time},
    {.id = "LunchStart", .file = Machine, .section = kDef, .key = "LunchStart", .setting = &C::LunchStart,
     .entry = &E::LunchStart, .tab = T::WorkingDay, .control = "edtLunchStart", .caption = "Lunch start:",
     .label = "lblLunchStart", .accessible = "Lunch start", .width = 120, .leave = L::Time},
    {.id = "LunchEnd", .file = Machine, .section = kDef, .key = "LunchEnd", .setting = &C::LunchEnd,
     .entry = &E::LunchEnd, .tab = T::WorkingDay, .control = "edtLunchEnd", .caption = "Lunch end:",
     .label = "lblLunchEnd", .accessible = "Lunch end", .width = 120, .leave = L::Time},
    {.id = "DayEnd", .file = Machine, .section = kDef, .key = "DayEnd", .setting = &C::DayEnd, .entry = &E::DayEnd,
     .tab = T::WorkingDay, .control = "edtDayEnd", .caption = "Day end:", .label = "lblDayEnd",
     .accessible = "Day end", .width = 120, .leave = L::Time},
    {.id = "DayHours", .file = Machine, .section = kDef, .key = "HolHrs", .setting = &C::DayHours, .text = "8",
     .entry = &E::DayHours, .shown = X::Trimmed, .tab = T::WorkingDay, .control = "edtDayHours",
     .caption = "Day hours:", .label = "lblDayHours", .accessible = "Day hours", .width = 60},
    {.id = "WeekStart", .entry = &E::WeekStart, .shown = X::Own, .tab = T::WorkingDay, .control = "cboWeekStart",
     .caption = "Week start:", .label = "lblWeekStart", .accessible = "Week start", .width = 180,
     .items = "Sunday\nMonday\nTuesday\nWednesday\nThursday\nFriday\nSaturday"},
    {.id = "IncludeLunchInDayPunch", .file = Machine, .section = kOpt, .key = "IncludeLunchInDayPunch",
     .setting = &C::IncludeLunchInDayPunch, .number = 1, .entry = &E::IncludeLunchInDayPunch, .tab = T::WorkingDay,
     .control = "chkIncludeLunchInDayPunch", .caption = "Include lunch in day punch"},

    // Backup
    {.id = "AutoBackup", .file = Shared, .section = kOpt, .key = "AutoBackup", .setting = &C::AutoBackup, .number = 1,
     .entry = &E::AutoBackup, .tab = T::Backup, .control = "chkAutoBackup", .caption = "Auto backup", .gate = Admin},
    {.id = "BackupEvery", .file = Shared, .section = kOpt, .key = "BackupTimerInterval",
     .setting = &C::BackupTimerInterval, .number = 60, .entry = &E::BackupEvery, .shown = X::Whole, .tab = T::Backup,
     .control = "edtBackupEvery", .caption = "Backup every", .label = "lblBackupEvery",
     .accessible = "Backup every minutes", .width = 60, .unit = "minutes", .leave = L::Whole},
    {.id = "BackupDays", .file = Shared, .section = kOpt, .key = "BackupDays", .setting = &C::BackupDays, .number = 30,
     .entry = &E::BackupDays, .shown = X::Whole, .tab = T::Backup, .control = "edtBackupDays",
     .caption = "Keep backups for", .label = "lblBackupDays", .accessible = "Keep backups for days", .width = 60,
     .unit = "days", .leave = L::Whole},
    {.id = "DataBackupPath", .file = Shared, .section = kOpt, .key = "DataBackupPath", .setting = &C::DataBackupPath,
     .entry = &E::DataBackupPath, .shown = X::Own, .tab = T::Backup, .control = "edtDataBackupPath",
     .caption = "Data backup path", .label = "lblDataBackupPath", .accessible = "Data backup path",
     .browse = "btnBackupPath"},

    // Data
    {.id = "DataPath", .entry = &E::DataPath, .shown = X::Own, .tab = T::Data, .control = "edtDataPath",
     .caption = "Data location:", .label = "lblDataPath", .accessible = "Data location", .browse = "btnDataPath",
     .gate = Open},
    {.id = "CSVFieldSeparator", .file = Machine, .section = kOpt, .key = "CSVFieldSeparator",
     .setting = &C::CSVFieldSeparator, .text = ",", .entry = &E::CSVFieldSeparator, .tab = T::Data,
     .control = "cboCSVFieldSeparator", .caption = "CSV field separator:", .label = "lblCSVFieldSeparator",
     .accessible = "CSV field separator",
     .items = ",  (comma)\n;  (semicolon)\n:  (colon)\n|  (vertical bar)"},
    {.id = "LogTimeHistoryChanges", .file = Shared, .section = kOpt, .key = "LogTimeHistoryChanges",
     .setting = &C::LogTimeHistoryChanges, .entry = &E::LogTimeHistoryChanges, .tab = T::Data,
     .control = "chkLogTimeHistoryChanges", .caption = "Log time history changes"},
    {.id = "UseFieldNamesInCSVExport", .file = Shared, .section = kOpt, .key = "UseFieldNamesInCSVExport",
     .setting = &C::UseFieldNamesInCSVExport, .entry = &E::UseFieldNamesInCSVExport, .tab = T::Data,
     .control = "chkUseFieldNamesInCSVExport", .caption = "Use field names in CSV export"},

    // Reporting (the rounding group comes first, with controls of its own)
    {.id = "ReportsPath", .entry = &E::ReportsPath, .shown = X::Own, .tab = T::Reporting, .control = "edtReportsPath",
     .caption = "Reports Location:", .label = "lblReportsPath", .accessible = "Reports Location",
     .browse = "btnReportsPath", .gate = Open},
    {.id = "SalesTax", .file = Shared, .section = kOpt, .key = "SalesTax", .setting = &C::SalesTax,
     .entry = &E::SalesTax, .shown = X::Percent, .tab = T::Reporting, .control = "edtSalesTax",
     .caption = "Sales tax:", .label = "lblSalesTax", .accessible = "Sales tax per cent", .width = 80, .unit = "%",
     .gate = Open},
    {.id = "ReportInterval", .file = Shared, .section = kOpt, .key = "ReportInterval", .setting = &C::ReportInterval,
     .number = 7, .entry = &E::ReportInterval, .shown = X::Whole, .tab = T::Reporting, .control = "edtReportInterval",
     .caption = "Report interval:", .label = "lblReportInterval", .accessible = "Report interval", .width = 60,
     .gate = Open, .leave = L::Whole},
    {.id = "InvoicePrefix", .file = Shared, .section = kOpt, .key = "InvoicePrefix", .setting = &C::InvoicePrefix,
     .text = "yyyy", .entry = &E::InvoicePrefix, .tab = T::Reporting, .control = "edtInvoicePrefix",
     .caption = "Invoice prefix:", .label = "lblInvoicePrefix", .accessible = "Invoice prefix", .width = 120},
    {.id = "LateInterestRate", .file = Shared, .section = kOpt, .key = "LateInterestRate",
     .setting = &C::LateInterestRate, .number = 10, .entry = &E::LateInterestRate, .shown = X::Rate,
     .tab = T::Reporting, .control = "edtLateInterestRate", .caption = "Late interest:", .label = "lblInterest",
     .accessible = "Interest per cent", .width = 80},
    {.id = "InterestDays", .file = Shared, .section = kOpt, .key = "InterestDays", .setting = &C::InterestDays,
     .number = 30, .entry = &E::InterestDays, .shown = X::Whole, .tab = T::Reporting, .control = "edtInterestDays",
     .caption = "% interest after", .label = "lblInterestAfter", .accessible = "Interest after days", .width = 60,
     .unit = "days", .joined = true},
    {.id = "DefaultPrevWeek", .file = Machine, .section = kOpt, .key = "DefaultPrevWeek", .setting = &C::DefaultPrevWeek,
     .entry = &E::DefaultPrevWeek, .tab = T::Reporting, .control = "chkDefaultPrevWeek",
     .caption = "Default to previous week"},
    {.id = "AllowPrintedEdits", .file = Machine, .section = kOpt, .key = "AllowPrintedEdits",
     .setting = &C::AllowPrintedEdits, .number = 1, .entry = &E::AllowPrintedEdits, .tab = T::Reporting,
     .control = "chkAllowPrintedEdits", .caption = "Allow record edits after print",
     .hint = "When off and security is on, time records a printed report or invoice marked as printed can no "
             "longer be edited or deleted, by anyone"},
    {.id = "ArchiveAfterInvoice", .file = Shared, .section = kOpt, .key = "ArchiveAfterInvoice",
     .setting = &C::ArchiveAfterInvoice, .entry = &E::ArchiveAfterInvoice, .tab = T::Reporting,
     .control = "chkArchiveAfterInvoice", .caption = "Archive after invoice", .gate = Open},

    // Terms: place 0 the terms, 1 their ranks
    {.id = "ProjectTerm", .file = Shared, .section = kOpt, .key = "ProjectTerm", .setting = &C::ProjectTerm,
     .text = "Project", .entry = &E::ProjectTerm, .shown = X::Own, .tab = T::Terms, .control = "edtProjectTerm",
     .caption = "Project", .label = "lblProjectTerm", .accessible = "Project term", .width = 160},
    {.id = "TaskTerm", .file = Shared, .section = kOpt, .key = "TaskTerm", .setting = &C::TaskTerm, .text = "Task",
     .entry = &E::TaskTerm, .shown = X::Own, .tab = T::Terms, .control = "edtTaskTerm", .caption = "Task",
     .label = "lblTaskTerm", .accessible = "Task term", .width = 160},
    {.id = "ClientTerm", .file = Shared, .section = kOpt, .key = "ClientTerm", .setting = &C::ClientTerm,
     .text = "Client", .entry = &E::ClientTerm, .shown = X::Own, .tab = T::Terms, .control = "edtClientTerm",
     .caption = "Client", .label = "lblClientTerm", .accessible = "Client term", .width = 160},
    {.id = "ProjRank", .file = Shared, .section = kOpt, .key = "ProjRank", .setting = &C::ProjRank, .number = 2,
     .entry = &E::ProjRank, .shown = X::Whole, .tab = T::Terms, .place = 1, .control = "edtProjRank",
     .accessible = "Project rank", .width = 30},
    {.id = "TaskRank", .file = Shared, .section = kOpt, .key = "TaskRank", .setting = &C::TaskRank, .number = 3,
     .entry = &E::TaskRank, .shown = X::Whole, .tab = T::Terms, .place = 1, .control = "edtTaskRank",
     .accessible = "Task rank", .width = 30},
    {.id = "ClientRank", .file = Shared, .section = kOpt, .key = "ClientRank", .setting = &C::ClientRank, .number = 1,
     .entry = &E::ClientRank, .shown = X::Whole, .tab = T::Terms, .place = 1, .control = "edtClientRank",
     .accessible = "Client rank", .width = 30},

    // Billing: place 0 the boxes on top, 1 to 3 the columns below
    {.id = "MinBill", .file = Shared, .section = kOpt, .key = "MinBill", .setting = &C::MinBill, .entry = &E::MinBill,
     .shown = X::StrictHours, .tab = T::Billing, .control = "edtMinBill", .caption = "Minimum billing increment:",
     .label = "lblMinBill", .accessible = "Minimum billing increment hours", .width = 70, .unit = "hours",
     .gate = Open, .leave = L::Hours},
    {.id = "ProjUpdateInterval", .file = Machine, .section = kOpt, .key = "ProjUpdateInterval",
     .setting = &C::ProjUpdateInterval, .number = 60, .entry = &E::ProjUpdateInterval, .shown = X::Whole,
     .tab = T::Billing, .control = "edtProjUpdateInterval", .caption = "Project total update interval:",
     .label = "lblProjUpdateInterval", .accessible = "Project total update interval seconds", .width = 70,
     .unit = "seconds", .leave = L::Whole},
    {.id = "PunchOutAfter", .file = Machine, .section = kOpt, .key = "PunchOutAfterXHours",
     .setting = &C::PunchOutAfterXHours, .entry = &E::PunchOutAfter, .shown = X::Hours, .tab = T::Billing,
     .control = "edtPunchOutAfter", .caption = "Punch out after", .label = "lblPunchOutAfter",
     .accessible = "Punch out after hours", .width = 70, .unit = "hours", .leave = L::Hours},
    {.id = "IdleMinutes", .file = Machine, .section = kOpt, .key = "IdleMinutes", .setting = &C::IdleMinutes,
     .entry = &E::IdleMinutes, .shown = X::Whole, .tab = T::Billing, .control = "edtIdleMinutes",
     .caption = "Ask about away time after", .label = "lblIdleMinutes",
     .accessible = "Ask about away time after minutes without input", .width = 70, .unit = "minutes",
     .hint = "0: never ask", .leave = L::Whole},
    {.id = "PunchOutOnNewProject", .file = Machine, .section = kDef, .key = "AutoOut",
     .setting = &C::PunchOutOnNewProject, .entry = &E::PunchOutOnNewProject, .tab = T::Billing, .place = 1,
     .control = "chkPunchOutOnNewProject", .caption = "Punch out on new project"},
    {.id = "PunchOutOnNewTask", .file = Machine, .section = kOpt, .key = "PunchOutOnNewTask", .former = "PunchOutJob",
     .setting = &C::PunchOutOnNewTask, .entry = &E::PunchOutOnNewTask, .tab = T::Billing, .place = 1,
     .control = "chkPunchOutOnNewTask", .caption = "Punch out on new task"},
    {.id = "PunchOutOnWindowsClose", .file = Machine, .section = kDef, .key = "PunchOutOnWindowsClose",
     .setting = &C::PunchOutOnWindowsClose, .entry = &E::PunchOutOnWindowsClose, .tab = T::Billing, .place = 1,
     .control = "chkPunchOutOnWindowsClose", .caption = "Punch out on Windows close"},
    {.id = "PunchInOnStart", .file = Machine, .section = kDef, .key = "PunchInOnStart", .setting = &C::PunchInOnStart,
     .entry = &E::PunchInOnStart, .tab = T::Billing, .place = 1, .control = "chkPunchInOnStart",
     .caption = "Punch in on start"},
    {.id = "PunchOutOnProgramClose", .file = Machine, .section = kDef, .key = "PunchOutOnProgramClose",
     .setting = &C::PunchOutOnProgramClose, .entry = &E::PunchOutOnProgramClose, .tab = T::Billing, .place = 1,
     .control = "chkPunchOutOnProgramClose", .caption = "Punch out on program close"},
    {.id = "ForceTask", .file = Shared, .section = kOpt, .key = "ForceTask", .setting = &C::ForceTask,
     .entry = &E::ForceTask, .tab = T::Billing, .place = 2, .control = "chkForceTask", .caption = "Force Task",
     .gate = Open},
    {.id = "ForceClient", .file = Shared, .section = kOpt, .key = "ForceClient", .setting = &C::ForceClient,
     .entry = &E::ForceClient, .tab = T::Billing, .place = 2, .control = "chkForceClient", .caption = "Force Client",
     .gate = Open},
    {.id = "ForceProject", .file = Shared, .section = kOpt, .key = "ForceProject", .setting = &C::ForceProject,
     .number = 1, .entry = &E::ForceProject, .tab = T::Billing, .place = 2, .control = "chkForceProject",
     .caption = "Force Project", .gate = Open},
    {.id = "ForceComments", .file = Shared, .section = kOpt, .key = "ForceComments", .setting = &C::ForceComments,
     .entry = &E::ForceComments, .tab = T::Billing, .place = 2, .control = "chkForceComments",
     .caption = "Force Comments", .gate = Open},
    {.id = "AllowMultPunchIn", .file = Shared, .section = kOpt, .key = "AllowMultPunchIn",
     .setting = &C::AllowMultPunchIn, .number = 1, .entry = &E::AllowMultPunchIn, .tab = T::Billing, .place = 3,
     .control = "chkAllowMultPunchIn", .caption = "Allow multiple punch ins", .gate = Open},
    {.id = "ClearFieldsOnNewProject", .file = Machine, .section = kOpt, .key = "ClearFieldsOnNewProject",
     .setting = &C::ClearFieldsOnNewProject, .entry = &E::ClearFieldsOnNewProject, .tab = T::Billing, .place = 3,
     .control = "chkClearFieldsOnNewProject", .caption = "Clear fields on new Project"},
    {.id = "SimultaneousBilling", .file = Shared, .section = kOpt, .key = "SimultaneousBilling",
     .setting = &C::SimultaneousBilling, .entry = &E::SimultaneousBilling, .tab = T::Billing, .place = 3,
     .control = "chkSimultaneousBilling", .caption = "Simultaneous billing", .gate = Open},
    {.id = "ClearFieldsOnPunchOut", .file = Machine, .section = kOpt, .key = "ClearFieldsOnPunchOut",
     .setting = &C::ClearFieldsOnPunchOut, .entry = &E::ClearFieldsOnPunchOut, .tab = T::Billing, .place = 3,
     .control = "chkClearFieldsOnPunchOut", .caption = "Clear fields on punch out"},
    {.id = "TrackPrograms", .file = Shared, .section = kOpt, .key = "TrackPrograms", .setting = &C::TrackPrograms,
     .entry = &E::TrackPrograms, .tab = T::Billing, .place = 3, .control = "chkTrackPrograms",
     .caption = "Track programs", .gate = Open},
    {.id = "AllowProjectChangeAfterPunchIn", .file = Shared, .section = kOpt, .key = "AllowProjectChangeAfterPunchIn",
     .setting = &C::AllowProjectChangeAfterPunchIn, .entry = &E::AllowProjectChangeAfterPunchIn, .tab = T::Billing,
     .place = 3, .control = "chkAllowProjectChangeAfterPunchIn", .caption = "Change project after punch in"},

    // Email: place 0 the boxes on top, 1 the SMTP group
    {.id = "NotifyOnNearProjectCompletion", .file = Shared, .section = kMail, .key = "NotifyOnNearProjectCompletion",
     .former = "AutoNotifyAttendees", .setting = &C::NotifyOnNearProjectCompletion,
     .entry = &E::NotifyOnNearProjectCompletion, .tab = T::Email, .control = "chkNotifyOnNearProjectCompletion",
     .caption = "Notify on near project completion"},
    {.id = "UseMAPI", .file = Shared, .section = kMail, .key = "UseMAPI", .setting = &TMail::UseMAPI,
     .entry = &E::UseMAPI, .tab = T::Email, .control = "chkUseMAPI", .caption = "Use MAPI"},
    {.id = "HostAddress", .file = Shared, .section = kMail, .key = "HostAddress", .setting = &TMail::HostAddress,
     .text = "mail", .entry = &E::HostAddress, .shown = X::Trimmed, .tab = T::Email, .place = 1,
     .control = "edtHost", .caption = "SMTP mail host:", .label = "lblHost", .accessible = "SMTP mail host"},
    {.id = "SMTPPort", .file = Shared, .section = kMail, .key = "SMTPPort", .setting = &TMail::SMTPPort, .number = 25,
     .entry = &E::SMTPPort, .shown = X::Whole, .tab = T::Email, .place = 1, .control = "edtPort",
     .caption = "SMTP port:", .label = "lblPort", .accessible = "SMTP port", .width = 70},
    {.id = "MailSecurity", .shown = X::Own, .tab = T::Email, .place = 1, .control = "cboSMTPSecurity",
     .caption = "Connection security:", .label = "lblSMTPSecurity", .accessible = "Connection security",
     .items = "STARTTLS (required)\nSMTPS (TLS from the start)\nNone (STARTTLS when offered, else in the clear)"},
    {.id = "DefaultFromEMailAddress", .file = Shared, .section = kMail, .key = "DefaultFromEMailAddress",
     .setting = &C::DefaultFromEMailAddress, .entry = &E::DefaultFromEMailAddress, .tab = T::Email, .place = 1,
     .control = "edtFrom", .caption = "Default from e-mail:", .label = "lblFrom", .accessible = "Default from e-mail"},
    {.id = "Domain", .entry = &E::Domain, .shown = X::Own, .tab = T::Email, .place = 1, .control = "edtDomain",
     .caption = "Domain:", .label = "lblDomain", .accessible = "Domain"},
    {.id = "Authentication", .file = Shared, .section = kMail, .key = "Authentication",
     .setting = &TMail::Authentication, .entry = &E::Authentication, .tab = T::Email, .place = 1,
     .control = "chkAuthentication", .caption = "Enable authentication"},
    {.id = "EMailLoginID", .file = Shared, .section = kMail, .key = "EMailLoginID", .setting = &TMail::EMailLoginID,
     .entry = &E::EMailLoginID, .tab = T::Email, .place = 1, .control = "edtLoginID", .caption = "Login ID:",
     .label = "lblLoginID", .accessible = "Login ID"},
    {.id = "EMailPassword", .entry = &E::EMailPassword, .shown = X::Own, .tab = T::Email, .place = 1,
     .control = "edtPassword", .caption = "Password:", .label = "lblPassword", .accessible = "Password"},

    // Network
    {.id = "TimeServer", .file = Shared, .section = kOpt, .key = "TimeServer", .setting = &C::TimeServer,
     .entry = &E::TimeServer, .tab = T::Network, .control = "edtTimeServer", .caption = "Time server:",
     .label = "lblTimeServer", .accessible = "Time server", .gate = Admin},

    // Settings the window shows through controls of its own (the rounding, the week start)
    {.file = Machine, .section = kDef, .key = "Round", .setting = &C::Round, .number = 0.001},
    {.file = Machine, .section = kOpt, .key = "Rounding", .setting = &C::Rounding, .number = 1},
    {.file = Machine, .section = kOpt, .key = "RoundUp", .setting = &C::RoundUp},
    {.file = Machine, .section = kDef, .key = "DayOfWeek", .setting = &C::wrdDOW, .number = 1},

    // Settings the window leaves alone
    {.file = Shared, .section = "Keys", .key = "MailCipherStart", .setting = &C::MailCipherStart, .number = 0x4D21},
    {.file = Shared, .section = "Keys", .key = "MailCipherMultiplier", .setting = &C::MailCipherMultiplier,
     .number = 0x6F35},
    {.file = Shared, .section = "Keys", .key = "MailCipherAddend", .setting = &C::MailCipherAddend, .number = 0x2B9B},
    {.file = Shared, .section = "Security", .key = "DefaultAdminPassword", .setting = &C::DefaultAdminPassword,
     .text = "tulip"},
    {.file = Machine, .section = "Keys", .key = "DBPasswordShift", .setting = &C::DBPasswordShift, .number = 0x5A},
    {.file = Machine, .section = kOpt, .key = "Language", .setting = &C::Language, .text = "English"},
    {.file = Machine, .section = kDef, .key = "LastVersionCheck", .setting = &C::LastVersionCheck, .number = 1},
    {.file = User, .section = kDef, .key = "StartingTip", .setting = &C::StartingTip, .number = 1},
    {.file = User, .section = "Checks", .key = "OldStartupChecked", .setting = &C::OldStartupChecked},
    // No accounting program install folder exists here, so an empty value stays empty.
    {.file = User, .section = kDef, .key = "QRCompanyFile", .setting = &C::QRCompanyFile},
    {.file = Machine, .section = "Handheld", .key = "Folder", .setting = &C::HandheldFolder},
    {.file = Machine, .section = "Handheld", .key = "Command", .setting = &C::HandheldCommand},
    {.file = User, .section = kDef, .key = "LastProject", .setting = &C::CurrentProject},
    {.file = User, .section = kDef, .key = "LastTask", .setting = &C::CurrentTask},
    {.file = User, .section = kDef, .key = "LastClient", .setting = &C::CurrentClient},
    {.file = User, .section = kDef, .key = "LastTable", .setting = &C::LastTable},
    {.file = User, .section = kDef, .key = "LastTableTab", .setting = &C::LastTableTab},
    {.file = User, .section = kDef, .key = "LastReport", .setting = &C::LastReport},
    {.file = User, .section = kDef, .key = "LastLogin", .setting = &C::LastLogin, .text = "Administrator"},
    {.file = User, .section = kOpt, .key = "NewExpenseRecordAfterSave", .setting = &C::NewExpenseRecordAfterSave},
    {.file = User, .section = kOpt, .key = "ClearFieldsOnNewExpenseRecord",
     .setting = &C::ClearFieldsOnNewExpenseRecord},
};

// The stored value of one option, its former key's when it has none.
struct Reader {
    // Held by reference: each Reader is a temporary built inside one ReadOptions callback and must
    // not outlive it.
    const IniFile& ini;
    const OptionRow& o;
    // Section and key texts in the table are plain ASCII literals, converted as Latin-1.
    QString Section() const { return QString::fromLatin1(o.section); }
    QString Key() const { return QString::fromLatin1(o.key); }

    bool Flag() const
    {
        // The row's number gives the default, and any nonzero value is on, e.g. ShowSplash with
        // number 1 reads true when its key is missing.
        bool def = o.number != 0;
        // The former key, in the same section, becomes the default. Example: PunchOutOnNewTask
        // with no key of its own but "PunchOutJob=1" reads true; with neither key it falls back to
        // number 0, false.
        if (o.former)
            def = ini.ReadBool(Section(), QString::fromLatin1(o.former), def);
        // The current key wins whenever it is present, so once a save has written it, the former
        // key no longer matters.
        return ini.ReadBool(Section(), Key(), def);
    }
    // The row's number is truncated toward zero, e.g. 60 for BackupTimerInterval stays 60; a
    // missing or non-integer value gives it.
    int Whole() const { return ini.ReadInteger(Section(), Key(), int(o.number)); }
    // The row's number is the default unchanged; the stored text is parsed in the user's number
    // format.
    double Real() const { return ini.ReadFloat(Section(), Key(), o.number); }
    // The row's text is used only when the key is absent; an empty stored value stays empty.
    QString Text() const { return ini.ReadString(Section(), Key(), QString::fromLatin1(o.text)); }

    // One overload per member type; a member of a type with no overload here fails to compile in
    // ReadOptions.
    void operator()(bool& v) const { v = Flag(); }
    void operator()(int& v) const { v = Whole(); }
    // Narrowed by static_cast, so an out-of-range stored number wraps: 300 read into a quint8
    // becomes 44, and -1 becomes 255.
    void operator()(quint8& v) const { v = static_cast<quint8>(Whole()); }
    // The same wrap: 70000 read into a quint16 becomes 4464, and -1 becomes 65535.
    void operator()(quint16& v) const { v = static_cast<quint16>(Whole()); }
    void operator()(double& v) const { v = Real(); }
    void operator()(QString& v) const { v = Text(); }
    // The first character, the default when there is none.
    void operator()(QChar& v) const
    {
        const QString s = Text();
        // Empty stored text falls back to the first character of the row's text, e.g. a row with
        // text "," yields ','; with an empty default text the result is the NUL character.
        v = s.isEmpty() ? QLatin1Char(*o.text) : s.at(0);
    }
};

// Mirrors Reader but writes only the current key; a former key is neither written nor deleted, and
// stays in the file as it was.
struct Writer {
    // Like Reader, a temporary built inside one WriteOptions callback.
    IniFile& ini;
    const OptionRow& o;
    QString Section() const { return QString::fromLatin1(o.section); }
    QString Key() const { return QString::fromLatin1(o.key); }

    // Stored as "1" or "0" through WriteBool, which Reader's Flag reads back.
    void operator()(bool v) const { ini.WriteBool(Section(), Key(), v); }
    void operator()(int v) const { ini.WriteInteger(Section(), Key(), v); }
    // Unsigned values widen to int first, so every quint8 and quint16 value is written as its
    // exact decimal text.
    void operator()(quint8 v) const { ini.WriteInteger(Section(), Key(), v); }
    void operator()(quint16 v) const { ini.WriteInteger(Section(), Key(), v); }
    // Written in the user's number format, which ReadFloat reads back under the same locale.
    void operator()(double v) const { ini.WriteFloat(Section(), Key(), v); }
    void operator()(const QString& v) const { ini.WriteString(Section(), Key(), v); }
    // Stored as a one-character string, which Reader's QChar overload reads back as that
    // character.
    void operator()(QChar v) const { ini.WriteString(Section(), Key(), QString(v)); }
};
}  // namespace

// A view over the static table, valid for the whole run, in the order the window shows the
// options.
std::span<const OptionRow> OptionTable() { return kOptions; }

const OptionRow* FindOption(const QString& id)
{
    // Linear scan; a row with an empty id never matches, and the first row with the id is
    // returned.
    for (const OptionRow& o : kOptions)
        if (*o.id && id == QLatin1String(o.id))
            return &o;
    // Unknown ids, and the empty id, give null.
    return nullptr;
}

namespace {
// Calls f(setting, option) for each option the file keeps.
template <class Config, class F>
void EachStored(Config& config, OptionFile file, const F& f)
{
    // Config is a template parameter so the same loop serves ReadOptions with a mutable TConfig
    // and WriteOptions with a const one.
    for (const OptionRow& o : kOptions) {
        // Rows of the other files are skipped, so each file holds only its own keys.
        if (o.file != file)
            continue;
        // o.setting is a variant of member pointers; visit calls the lambda with the pointer's
        // actual type.
        std::visit(
            [&](auto m) {
                // A row holding std::monostate names no setting and is skipped; if constexpr keeps
                // SettingOf from being instantiated for it at all.
                if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                    f(SettingOf(config, m), o);
            },
            o.setting);
    }
}
}  // namespace

// Fields of rows kept in other files keep their values, and a row whose key and former key are
// both absent gets its table default. Rows are read in table order, and one row never depends on
// another's value.
void ReadOptions(TConfig& config, const IniFile& ini, OptionFile file)
{
    // The generic lambda takes the member by reference, so Reader's overloads assign straight into
    // config.
    EachStored(config, file, [&](auto& setting, const OptionRow& o) { Reader{ini, o}(setting); });
}

// Every row of the file is written, defaults included, so the saved file lists each of its keys;
// keys the table does not know survive, because IniFile keeps the whole document. With
// IniFile::Save comparing bytes, an unchanged configuration does not rewrite the file.
void WriteOptions(const TConfig& config, IniFile& ini, OptionFile file)
{
    // const auto& hands Writer the member, and overload resolution picks the by-value or
    // const-reference overload for its type.
    EachStored(config, file, [&](const auto& setting, const OptionRow& o) { Writer{ini, o}(setting); });
}
