#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "mail/MailSender.h"
#include "settings/OptionTable.h"

// The rules of the options dialog without its widgets: what the controls show, how a field is
// read when it is left, the checks of "OK" in their order and the taking of the values. Which
// option shows in which control is settings/OptionTable's.

// The seven day names of "Week start:", Sunday first, in English.
const QStringList& WeekDayNames();

// Every control as the settings in memory say (the caller loads them first).
OptionsEntries EntriesFromConfig();

// Which controls a login may change. "Open": security is off or the login is an administrator.
struct OptionsGates {
    bool open = true;
    bool adminUnderSecurity = false;  // security on and an administrator
};
OptionsGates CurrentOptionsGates();

// The configuration lock of another workstation: says who holds it and since when; an
// administrator may clear it for this program. False: the dialog must not open.
bool MayOpenOptions();

// Leaving a field. A time field gets AM or PM from the earlier time and the normal form; one that
// is no time is warned about and comes back empty.
QString LeaveTimeField(const QString& text, const QString& earlier);
QString LeaveHoursField(const QString& text);  // first number, 2 decimals
QString LeaveWholeField(const QString& text);  // first whole number
// Warns about a filled sender address that fails the quick address test.
void LeaveFromAddressField(const QString& text);

// The address tests: the quick one for fields as they are left, the full one on OK.
bool QuickAddressValid(const QString& address);
bool FullAddressValid(const QString& address);
// x earlier than y: both on the same side of noon and x before y; no time reads as midnight.
bool TimeEarlier(const QString& x, const QString& y);

// A value's text as the dialog shows it.
QString ShowRate(double percent);     // 4 decimals
QString ShowHours(double hours);      // 2 decimals

struct OptionsHooks {
    // Writes the default timesheet grid and its column widths; false when it could not (said).
    std::function<bool()> writeTimesheet;
    QString programFile;  // what the autostart entry starts
};

struct OptionsOutcome {
    bool accepted = false;
    OptionsTab tab = OptionsTab::General;
    QString field;  // the OptionsEntries member that failed, by name
};

// "OK": the checks in their order (the first failure is said and stops), then every value into
// the settings, the settings files, the backup timer and the session's controls. The data folder
// moves and the database reopens as soon as its check is reached. Entries may be corrected
// (week start, SMTP port).
OptionsOutcome ApplyOptions(OptionsEntries& e, const OptionsHooks& hooks = {});

// The line appended to "security_disabled.log" when security is switched off.
QString SecurityOffLogLine();

// "Test Email": the dialog's mail values into the mail object (they stay there), a recipient
// asked for and a test message sent (through `run` when given); says how it went. False when
// nothing was sent.
bool SendTestEmail(const OptionsEntries& e, const SmtpRunner& run = {});

// Where the mail password is kept on this desktop, as the options window says it.
QString MailPasswordPlace();

// The mail window's log, which "View Log" opens.
QString MailLogFile();
// The stored mail domain (the shared settings' "MailDomain"), which the sender does not use.
QString StoredMailDomain();
