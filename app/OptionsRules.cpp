/*
 * Holds the options dialog's rules apart from its widgets. EntriesFromConfig fills an
 * OptionsEntries from the global Config: most fields come through the option table (CopyOptions
 * with Show), and the rest are copied by hand. ApplyOptions first runs Check, whose first failing
 * step shows its message and returns the tab and field to refuse. It then copies the entries back
 * (CopyOptions with Take), handles the hand-kept options, saves the settings files and refreshes
 * DM. Check may correct entries. Its data-folder step already switches Config->DataPath and
 * reopens the data, so a later failing step leaves that switch in place.
 */
#include "app/OptionsRules.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <optional>

#include "base/Clock.h"
#include "base/Prompt.h"
#include "base/TextNumbers.h"
#include "base/TimeText.h"
#include "data/DM.h"
#include "upkeep/FolderCopy.h"
#include "mail/MailSender.h"
#include "security/Secure.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Files.h"
#include "settings/IniFile.h"
#include "settings/Localizer.h"
#include "datamanager/DataQuestions.h"

namespace {
// Section and key in the shared settings file that hold the mail domain; StoredMailDomain reads
// them and ApplyOptions writes them.
const QString kMailOptions = QStringLiteral("MailOptions");
const QString kMailDomain = QStringLiteral("MailDomain");

// Every rule warning in this file goes through here as a warning box, so tests can answer it
// through the message hook.
void Say(const QString& text) { ShowMessageBox(text, MsgIcon::Warning); }

// Builds a refusal: accepted stays false and tab and field tell the dialog where to put the focus.
// An empty message shows nothing, for cases where the user has just chosen to stop or a failure
// was met without a message here.
OptionsOutcome Refuse(OptionsTab tab, const char* field, const QString& message)
{
    if (!message.isEmpty())
        Say(message);
    OptionsOutcome o;
    o.tab = tab;
    o.field = QString::fromLatin1(field);
    return o;
}

// True only for a non-empty string of ASCII digits, so "", "8.5", "-1" and "+3" all fail; callers
// trim first where spaces are allowed.
bool DigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A number as typed, in the locale's form or with a point; no lenient reading.
std::optional<double> StrictNumber(const QString& text)
{
    // Spaces are dropped so grouped input such as "1 234" reads as 1234. The current locale is
    // tried first, then the C locale, so "1.5" is accepted in a locale whose decimal sign is a
    // comma.
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A whole number in C form after trimming; "", "3.5" and "3x" give nothing, so Check can tell "no
// number" apart from "too small".
std::optional<int> StrictWhole(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The field's label is translated here, so callers pass it in English.
QString NotANumber(const QString& text, const QString& field)
{
    return Translate(QStringLiteral("\"%1\" is not a number. Please correct \"%2\".")).arg(text, Translate(field));
}

// Tries the text with the flag true and then false, the flag LeaveTimeField passes as !b24Hour.
// Text that reads either way gives midnight, so an empty field counts as 00:00.
QTime TimeOf(const QString& text)
{
    if (auto t = ParseClockTime(text, true))
        return *t;
    if (auto t = ParseClockTime(text, false))
        return *t;
    return QTime(0, 0);
}

// Letters, digits, '-', '.' and '_' only; an '@' or a space in either part fails FullAddressValid.
bool AddressPartValid(const QString& part)
{
    for (QChar c : part)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return false;
    return true;
}

// Trims, cleans the path and ensures a trailing delimiter, so "C:/data/../x" and "C:/x/" compare
// equal as folders.
QString FolderText(const QString& text) { return IncludeTrailingDelimiter(QDir::cleanPath(text.trimmed())); }

// Check 7: the data folder; moves and reopens at once when it changes.
std::optional<OptionsOutcome> CheckDataLocation(const OptionsEntries& e)
{
    // A blank entry is refused outright; it is never taken to mean the current folder.
    const QString folder = e.DataPath.trimmed().isEmpty() ? QString() : FolderText(e.DataPath);
    if (folder.isEmpty())
        return Refuse(OptionsTab::Data, "DataPath",
                      e.DataPath + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid data path.")));
    // An unchanged folder is only checked for existence; nothing is copied or reopened.
    if (folder == Config->DataPath) {
        if (!QDir(folder).exists())
            return Refuse(OptionsTab::Data, "DataPath",
                          folder + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid data path.")));
        return std::nullopt;
    }
    // A missing folder or one without tables offers to copy the current data there. "No" refuses
    // with no further message.
    if (!QDir(folder).exists() || !TablesExist(folder)) {
        const int answer = ShowCaptionedBox(
            Translate(QStringLiteral("Confirmation")),
            Translate(QStringLiteral("There are no data tables in")) + QLatin1Char(' ') + folder + QLatin1Char(' ') +
                Translate(QStringLiteral("Copy data there now?")),
            MsgIcon::Question, Btn::Yes | Btn::No);
        // Without the data the program could not open the new folder: it stays where it is.
        if (answer != Btn::Yes)
            return Refuse(OptionsTab::Data, "DataPath", {});
        // A copy error is shown as the refusal text, and the tables are checked again afterwards,
        // because the copy can succeed without leaving tables behind.
        if (const QString error = CopyDataFolder(Config->DataPath, folder); !error.isEmpty())
            return Refuse(OptionsTab::Data, "DataPath", error);
        if (!TablesExist(folder))
            return Refuse(OptionsTab::Data, "DataPath",
                          Translate(QStringLiteral("There are no data tables in")) + QLatin1Char(' ') + folder);
    }
    // The new path is set before reopening because OpenDataFolder works from Config->DataPath. If
    // reopening fails, the old path is restored and reopened, so the program keeps running on its
    // previous data.
    const QString old = Config->DataPath;
    Config->DataPath = folder;
    if (DM && !OpenDataFolder()) {
        Config->DataPath = old;
        OpenDataFolder();
        return Refuse(OptionsTab::Data, "DataPath", {});
    }
    return std::nullopt;
}

// The checks of "OK" in their order; the first failure is said.
std::optional<OptionsOutcome> Check(OptionsEntries& e)
{
    using T = OptionsTab;
    // 1. The working day's times in order.
    if (!e.DayStart.isEmpty() || !e.LunchStart.isEmpty() || !e.LunchEnd.isEmpty() || !e.DayEnd.isEmpty()) {
        // Compared in pairs in the day's order: day start ≤ lunch start ≤ lunch end ≤ day end.
        // Each pair is read through TimeEarlier's same-side-of-noon rule.
        if (TimeEarlier(e.LunchStart, e.DayStart))
            return Refuse(T::WorkingDay, "LunchStart",
                          Translate(QStringLiteral("Your lunch start time is earlier than your day start time.")));
        if (TimeEarlier(e.LunchEnd, e.LunchStart))
            return Refuse(T::WorkingDay, "LunchEnd",
                          Translate(QStringLiteral("Your lunch end time is earlier than your lunch start time.")));
        if (TimeEarlier(e.DayEnd, e.LunchEnd))
            return Refuse(T::WorkingDay, "DayEnd",
                          Translate(QStringLiteral("Your day end time is earlier than your lunch end time.")));
    }
    // 2. An unknown week start is said and becomes Sunday; the checks go on.
    if (!WeekDayNames().contains(e.WeekStart)) {
        // Compared with the English names first and then with their translations. A name that
        // matches neither is replaced with the first name and not refused, so the later steps
        // still run.
        bool known = false;
        for (const QString& d : WeekDayNames())
            known = known || Translate(d) == e.WeekStart;
        if (!known) {
            Say(e.WeekStart + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid day.")));
            e.WeekStart = WeekDayNames().first();
        }
    }
    // 3.
    if (!DigitsOnly(e.DayHours.trimmed()) || e.DayHours.trimmed().toInt() > 24)
        return Refuse(T::WorkingDay, "DayHours", Translate(QStringLiteral("The day hours you entered is not valid.")));
    // 4.
    const QString backupPath = e.DataBackupPath.trimmed();
    // A missing backup folder is created, parents included; it is refused only if it still does
    // not exist afterwards.
    if (!backupPath.isEmpty() && !QDir(backupPath).exists()) {
        QDir().mkpath(backupPath);
        if (!QDir(backupPath).exists())
            return Refuse(T::Backup, "DataBackupPath",
                          backupPath + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid backup path.")));
    }
    // 5.
    if (StrToIntLenient(e.BackupEvery) < 0)
        return Refuse(T::Backup, "BackupEvery", Translate(QStringLiteral("The timer interval you entered is not valid.")));
    // 6. Not a number at all is said on its own, naming the field.
    const auto days = StrictWhole(e.BackupDays);
    // "" or "abc" names the field; "0" or "-2" reads as a number and is refused by the limit below
    // instead.
    if (!days)
        return Refuse(T::Backup, "BackupDays", NotANumber(e.BackupDays, QStringLiteral("Keep backups for")));
    if (*days < 1)
        return Refuse(T::Backup, "BackupDays", QStringLiteral("You cannot have a backup limit of less than one day."));
    // 7.
    if (auto refused = CheckDataLocation(e))
        return refused;
    // 8.
    if (StrToIntLenient(e.ReportInterval) < 0)
        return Refuse(T::Reporting, "ReportInterval",
                      Translate(QStringLiteral("The report interval you entered is not valid.")));
    // 9.
    if (StrToFloatLenient(e.LateInterestRate) < 1)
        return Refuse(T::Reporting, "LateInterestRate",
                      Translate(QStringLiteral("You cannot have an interest percentage of less than one percent.")));
    // 10.
    if (!DigitsOnly(e.InterestDays.trimmed()))
        return Refuse(T::Reporting, "InterestDays",
                      Translate(QStringLiteral("The interest days period you entered is not valid.")));
    // 11.
    if (!e.ReportsPath.trimmed().isEmpty() && !QDir(e.ReportsPath.trimmed()).exists())
        return Refuse(T::Reporting, "ReportsPath",
                      e.ReportsPath + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid report path.")));
    // 12.
    const int ranks[3] = {StrToIntLenient(e.ProjRank), StrToIntLenient(e.TaskRank), StrToIntLenient(e.ClientRank)};
    // Distinctness is checked first and always names ProjRank. With ranks 1, 2, 4 that check
    // passes, and the range loop then names ClientRank because 4 > 3.
    if (ranks[0] == ranks[1] || ranks[0] == ranks[2] || ranks[1] == ranks[2])
        return Refuse(T::Terms, "ProjRank", Translate(QStringLiteral("Each term rank must have a different value.")));
    const char* rankFields[3] = {"ProjRank", "TaskRank", "ClientRank"};
    for (int i = 0; i < 3; ++i)
        if (ranks[i] > 3)
            return Refuse(T::Terms, rankFields[i], Translate(QStringLiteral("No term rank can be higher than three.")));
    for (int i = 0; i < 3; ++i)
        if (ranks[i] < 1)
            return Refuse(T::Terms, rankFields[i], Translate(QStringLiteral("No term rank can be lower than one.")));
    // 13.
    const auto minBill = StrictNumber(e.MinBill);
    // The bounds include 0 and 24, so "0" and "24" pass and "24.5" is refused.
    if (!minBill)
        return Refuse(T::Billing, "MinBill", NotANumber(e.MinBill, QStringLiteral("Minimum billing increment:")));
    if (*minBill < 0 || *minBill > 24)
        return Refuse(T::Billing, "MinBill",
                      Translate(QStringLiteral("You cannot have a minimum bill time of less than 0 hours or more than 24 hours")));
    // 14.
    if (StrToIntLenient(e.ProjUpdateInterval) < 0)
        return Refuse(T::Billing, "ProjUpdateInterval",
                      Translate(QStringLiteral("The project total update interval you entered is not valid.")));
    // 15.
    const double punchOut = StrToFloatLenient(e.PunchOutAfter);
    // Read leniently, unlike MinBill; the same 0 to 24 hour bounds apply.
    if (punchOut < 0 || punchOut > 24)
        return Refuse(T::Billing, "PunchOutAfter",
                      Translate(QStringLiteral("You cannot have a punch out time of less than 0 hours or more than 24 hours")));
    // 16.
    if (e.NotifyOnNearProjectCompletion && !e.UseMAPI && e.HostAddress.trimmed().isEmpty())
        return Refuse(T::Email, "HostAddress", Translate(QStringLiteral("You must enter an SMTP mail host.")));
    // 17. A port past the last one would be stored as another port.
    if (e.SMTPPort.trimmed().isEmpty())
        e.SMTPPort = QStringLiteral("25");
    // toLongLong keeps a long digit string such as "99999" from overflowing before the comparison.
    // An empty port has already become "25" in the entry itself.
    if (!DigitsOnly(e.SMTPPort) || e.SMTPPort.toLongLong() > 65535)
        return Refuse(T::Email, "SMTPPort",
                      e.SMTPPort + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid SMTP port.")));
    // 18.
    if (!e.DefaultFromEMailAddress.isEmpty() && !FullAddressValid(e.DefaultFromEMailAddress))
        return Refuse(T::Email, "DefaultFromEMailAddress",
                      Translate(QStringLiteral("The entered default email address is not a valid email address.")));
    // 19.
    if (!e.Domain.isEmpty() && !FullAddressValid(QStringLiteral("test") + e.Domain))
        return Refuse(T::Email, "Domain", Translate(QStringLiteral("The entered email domain name is not valid.")));
    // 20.
    for (QChar c : e.TimeServer.toLower())
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('-') || c == QLatin1Char('.')))
            return Refuse(T::Network, "TimeServer",
                          e.TimeServer + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid IP address.")));
    // The rounding factor is read as it is taken: one that is no number stops before anything is.
    if (e.Round != RoundChoice::None && !StrictNumber(e.RoundFactor))
        return Refuse(T::Reporting, "RoundFactor", NotANumber(e.RoundFactor, QStringLiteral("Round time by:")));
    // Every step passed; ApplyOptions may now take the values.
    return std::nullopt;
}

// Does nothing when there is no Secure object or the setting is unchanged. Switching off appends
// the log line before the flag changes, and DM reapplies its login filter to match the new state.
void ApplySecuritySwitch(bool on)
{
    if (!Secure || Secure->Security == on)
        return;
    if (!on)
        AppendLineToFile(Config->DataPath + QStringLiteral("security_disabled.log"), SecurityOffLogLine(), false);
    Secure->Security = on;
    Secure->UpdateSecurity();
    if (DM)
        DM->ApplyLoginFilter();
}

// Clamps before narrowing, so -5 becomes 0 and 70000 becomes 65535 instead of wrapping.
quint16 U16(int v) { return static_cast<quint16>(qBound(0, v, 65535)); }

QString ShowDecimals(double v, OptionText how)
{
    // A Percent setting is stored as a fraction and shown times 100 with four decimals: 0.015
    // shows as "1.5000" in the C locale. Rate also uses four decimals; anything else shows as
    // hours with two.
    return how == OptionText::Rate ? ShowRate(v) : how == OptionText::Percent ? ShowRate(v * 100) : ShowHours(v);
}

// A setting as its entry shows it.
struct Show {
    template <class S, class E>
    void operator()(const S& s, E& e, OptionText how) const
    {
        // Each setting/entry type pair has its own branch; an unlisted pair asserts in debug
        // builds and copies nothing.
        if constexpr (std::is_same_v<S, E>)
            e = s;
        else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, quint16>)
            e = QString::number(s);
        else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, QChar>)
            e = QString(s);
        else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, double>)
            e = ShowDecimals(s, how);
        else
            Q_ASSERT_X(false, "Show", "no entry of this kind");
    }
};

// An entry taken into its setting (after the checks of "OK").
struct Take {
    template <class S, class E>
    void operator()(S& s, const E& e, OptionText how) const
    {
        // This branch comes before the general same-type one so that Trimmed strings are trimmed.
        if constexpr (std::is_same_v<S, QString> && std::is_same_v<E, QString>)
            s = how == OptionText::Trimmed ? e.trimmed() : e;
        else if constexpr (std::is_same_v<S, E>)
            s = e;
        else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, quint16>)
            s = U16(StrToIntLenient(e));
        else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, QChar>) {
            // An empty entry leaves the character setting as it was.
            if (!e.isEmpty())
                s = e.at(0);
        } else if constexpr (std::is_same_v<E, QString> && std::is_same_v<S, double>)
            s = how == OptionText::StrictHours ? StrictNumber(e).value_or(0)
                : how == OptionText::Percent   ? StrToFloatLenient(e) / 100
                                               : StrToFloatLenient(e);
        else
            Q_ASSERT_X(false, "Take", "no setting of this kind");
    }
};

// Every option the table copies between a setting and an entry, through `copy`.
template <class Config, class Entries, class Copy>
void CopyOptions(Config& c, Entries& e, const Copy& copy)
{
    // Rows marked Own are skipped; EntriesFromConfig and ApplyOptions copy them by hand. A row
    // whose setting or entry variant holds monostate copies nothing either.
    for (const OptionRow& o : OptionTable()) {
        if (o.shown == OptionText::Own)
            continue;
        std::visit(
            [&](auto setting, auto entry) {
                if constexpr (!std::is_same_v<decltype(setting), std::monostate> &&
                              !std::is_same_v<decltype(entry), std::monostate>)
                    copy(SettingOf(c, setting), e.*entry, o.shown);
            },
            o.setting, o.entry);
    }
}
}  // namespace

const QStringList& WeekDayNames()
{
    // Built once from the WeekStart option's newline-separated items and kept for the program's
    // life.
    static const QStringList names = QString::fromLatin1(FindOption(QStringLiteral("WeekStart"))->items).split(QLatin1Char('\n'));
    return names;
}

QString ShowRate(double percent) { return QLocale().toString(percent, 'f', 4); }
QString ShowHours(double hours) { return QLocale().toString(hours, 'f', 2); }

QString StoredMailDomain()
{
    // A settings file that cannot be loaded gives an empty domain and no message.
    IniFile ini(Config->SharedIniFile());
    try {
        ini.Load();
    } catch (const std::exception&) {
        return {};
    }
    return ini.ReadString(kMailOptions, kMailDomain, {});
}

OptionsEntries EntriesFromConfig()
{
    const TConfig& c = *Config;
    OptionsEntries e;
    CopyOptions(c, e, Show{});
    // The options with rules of their own.
    e.Security = SecurityOn();
    // A stored day index outside the list falls back to the list's second name.
    e.WeekStart = WeekDayNames().value(c.wrdDOW, WeekDayNames().at(1));
    e.DataBackupPath = c.DataBackupPath;
    e.DataPath = c.DataPath;
    e.Round = !c.Rounding ? RoundChoice::None : c.RoundUp ? RoundChoice::Up : RoundChoice::Down;
    e.RoundFactor = QLocale().toString(c.Round, 'f', 3);
    // The default place shows as an empty box, which is what stores it.
    e.ReportsPath = c.ReportsPath == c.DataPath + QStringLiteral("Reports/") ? QString() : c.ReportsPath;
    e.ProjectTerm = c.ProjectTerm;
    e.TaskTerm = c.TaskTerm;
    e.ClientTerm = c.ClientTerm;
    e.MailSecurity = c.Mail.Security;
    e.EMailPassword = c.Mail.EMailPassword;
    e.Domain = StoredMailDomain();
    return e;
}

OptionsGates CurrentOptionsGates()
{
    OptionsGates g;
    // Security off: open true, adminUnderSecurity false. Security on and an administrator: both
    // true. Security on and not an administrator: both false.
    g.open = !SecurityOn() || Config->IsAdmin();
    g.adminUnderSecurity = SecurityOn() && Config->IsAdmin();
    return g;
}

bool MayOpenOptions()
{
    // The lock counts only when it has both a user and a valid time.
    if (Config->ConfigLockUser.isEmpty() || !Config->ConfigLockTime.isValid())
        return true;
    Say(Translate(QStringLiteral("User")) + QLatin1Char(' ') + Config->ConfigLockUser + QLatin1Char(' ') +
        Translate(QStringLiteral("has been editing the configuration since")) + QLatin1Char(' ') +
        QLocale().toString(Config->ConfigLockTime, QLocale::ShortFormat));
    if (Config->IsAdmin() &&
        ShowCaptionedBox(Translate(QStringLiteral("Confirmation")),
                         Translate(QStringLiteral("Would you like to clear this lock?")), MsgIcon::Question,
                         Btn::Yes | Btn::No) == Btn::Yes) {
        Config->ConfigLockUser.clear();
        Config->ConfigLockTime = {};
    }
    // False even after an administrator clears the lock, so the dialog opens only on the next try.
    return false;
}

QString LeaveTimeField(const QString& text, const QString& earlier)
{
    if (text.trimmed().isEmpty())
        return text;
    // An earlier time, when given, supplies the AM/PM designator, and the result is normalized for
    // the 12- or 24-hour setting. An empty field comes back unchanged.
    const QString completed = earlier.trimmed().isEmpty() ? text : CompleteOutDesignator(earlier, text);
    const QString normal = NormalizeTimeText(completed, !Config->b24Hour);
    if (!ParseClockTime(normal, !Config->b24Hour)) {
        Say(text + QLatin1Char(' ') + Translate(QStringLiteral("is not a valid time.")));
        return {};
    }
    return normal;
}

QString LeaveHoursField(const QString& text) { return ShowHours(StrToFloatLenient(text)); }
QString LeaveWholeField(const QString& text) { return QString::number(StrToIntLenient(text)); }

void LeaveFromAddressField(const QString& text)
{
    // Only warns; the field keeps what was typed.
    if (!text.isEmpty() && !QuickAddressValid(text))
        Say(Translate(QStringLiteral("This is not a valid email address.")));
}

bool QuickAddressValid(const QString& address)
{
    const QString a = address.trimmed();
    // Trims, then rejects "..", a space, the listed umlauts and ß, brackets, parentheses and ':'.
    // There must be exactly one '@', neither first nor last.
    if (a.isEmpty() || a.contains(QLatin1String("..")))
        return false;
    for (QChar c : QStringLiteral(" äöüß[]():"))
        if (a.contains(c))
            return false;
    const int at = a.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == a.size() - 1 || a.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    const QString domain = a.mid(at + 1);
    if (domain.size() < 2 || domain.startsWith(QLatin1Char('.')))
        return false;
    const int dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 0 && dot != domain.size() - 1;
}

bool FullAddressValid(const QString& address)
{
    const int at = address.indexOf(QLatin1Char('@'));
    if (at < 0 || address.contains(QLatin1String("..")))
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty() || domain.size() < 4)
        return false;
    const int dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 0 || domain.size() - dot - 1 < 2)
        return false;
    return AddressPartValid(local) && AddressPartValid(domain);
}

bool TimeEarlier(const QString& x, const QString& y)
{
    const QTime tx = TimeOf(x), ty = TimeOf(y), noon(12, 0);
    // Both times must lie on the same side of noon. A noon x counts as afternoon, while a noon y
    // counts as morning. So "11:00" before "13:00" is false and "13:00" before "14:00" is true.
    return (tx >= noon) == (ty > noon) && tx < ty;
}

QString SecurityOffLogLine()
{
    return QLocale().toString(Now(), QLocale::ShortFormat) + QLatin1Char(',') + LogField(Config->LoginID);
}

// A refusal returns before anything is taken, except whatever Check itself has changed: corrected
// entries and the data folder.
OptionsOutcome ApplyOptions(OptionsEntries& e, const OptionsHooks& hooks)
{
    if (auto refused = Check(e))
        return *refused;
    TConfig& c = *Config;
    // The table-driven copy runs first so the hand-kept options below set their own values last.
    CopyOptions(c, e, Take{});
    // The options with rules of their own.
    ApplySecuritySwitch(e.Security);
    // The startup entry is created only when a program file was given, and removed whenever the
    // box is off.
    if (e.LoadOnStart) {
        if (!hooks.programFile.isEmpty())
            CreateStartupShortcut(QStringLiteral("Hourvane"), hooks.programFile, {});
    } else {
        DeleteStartupShortcut(QStringLiteral("Hourvane"));
    }
    // Looks the name up among the English names and then the translated ones; a name found in
    // neither gives index 0.
    int dow = int(WeekDayNames().indexOf(e.WeekStart));
    for (int i = 0; dow < 0 && i < WeekDayNames().size(); ++i)
        if (Translate(WeekDayNames().at(i)) == e.WeekStart)
            dow = i;
    c.wrdDOW = U16(qMax(dow, 0));
    // Called after wrDOW is set.
    c.SetDayOfWeek();
    // Empty backup and reports entries mean the standard subfolders of the data folder.
    c.DataBackupPath = e.DataBackupPath.trimmed().isEmpty() ? c.DataPath + QStringLiteral("Backup/")
                                                            : FolderText(e.DataBackupPath);
    const QString dataFolder = FolderText(e.DataPath);
    const bool dataMoved = dataFolder != c.DataPath;
    c.DataPath = dataFolder;
    c.RoundUp = e.Round == RoundChoice::Up;
    c.Rounding = e.Round != RoundChoice::None;
    // A factor that is not a number keeps the old one; Check refuses such a factor only while
    // rounding is on.
    if (const auto factor = StrictNumber(e.RoundFactor))
        c.Round = *factor;
    c.ReportsPath = e.ReportsPath.trimmed().isEmpty() ? c.DataPath + QStringLiteral("Reports/")
                                                      : FolderText(e.ReportsPath);
    // Empty term entries fall back to the translated default words.
    c.ProjectTerm = e.ProjectTerm.isEmpty() ? Translate(QStringLiteral("Project")) : e.ProjectTerm;
    c.TaskTerm = e.TaskTerm.isEmpty() ? Translate(QStringLiteral("Task")) : e.TaskTerm;
    c.ClientTerm = e.ClientTerm.isEmpty() ? Translate(QStringLiteral("Client")) : e.ClientTerm;
    // The hook's return value is not used here.
    if (hooks.writeTimesheet)
        hooks.writeTimesheet();
    // The mail domain keeps a value of its own (below), so the server's name stays the host.
    c.Mail.EMailPassword = e.EMailPassword;
    c.Mail.Security = e.MailSecurity;

    c.SaveMachineSettings();
    c.SaveSettings();
    // The mail domain lives in the shared settings file. A failure writing it is shown, but OK
    // still succeeds.
    try {
        IniFile ini(c.SharedIniFile());
        ini.Load();
        ini.WriteString(kMailOptions, kMailDomain, e.Domain);
        ini.Save();
    } catch (const std::exception& ex) {
        Say(QString::fromUtf8(ex.what()));
    }
    if (DM) {
        DM->RefreshControls();
        if (dataMoved)
            OpenDataFolder();
    }
    OptionsOutcome done;
    done.accepted = true;
    return done;
}

bool SendTestEmail(const OptionsEntries& e, const SmtpRunner& run)
{
    // The dialog's values go into Config->Mail before the recipient is asked for, so they stay
    // there even when the test is cancelled.
    TMail& mail = Config->Mail;
    mail.HostAddress = e.HostAddress.trimmed();
    // An empty port means 25; text toInt cannot read gives 0, and U16 clamps the rest.
    mail.SMTPPort = U16(e.SMTPPort.trimmed().isEmpty() ? 25 : e.SMTPPort.trimmed().toInt());
    mail.UseMAPI = e.UseMAPI;
    mail.Authentication = e.Authentication;
    mail.Security = e.MailSecurity;
    mail.EMailLoginID = e.EMailLoginID;
    mail.EMailPassword = e.EMailPassword;
    mail.From = e.DefaultFromEMailAddress;
    const auto to = AskText(Translate(QStringLiteral("Email test")), Translate(QStringLiteral("Enter recipient email address")));
    // A cancelled or blank recipient returns false with no message.
    if (!to || to->trimmed().isEmpty())
        return false;
    mail.Too = to->trimmed();
    // CC, BCC and attachment are cleared so nothing from an earlier message goes along with the
    // test.
    mail.CC.clear();
    mail.BCC.clear();
    mail.Attachment.clear();
    mail.Subject = QStringLiteral("Test please ignore");
    mail.Body = QStringLiteral("This is a test of the Hourvane mail settings.");
    if (SendEmail(mail, run)) {
        ShowMessageBox(Translate(QStringLiteral("Test email sent.")), MsgIcon::Information);
        return true;
    }
    Say(mail.LastMailError);
    return false;
}

QString MailPasswordPlace()
{
    // The keyring message is used whenever a secret store is available; otherwise the message
    // names the native path of the user's own settings file.
    if (MailSecretStoreAvailable())
        return Translate(QStringLiteral("The password is kept in your desktop's keyring."));
    return Translate(QStringLiteral("The password is kept in your own settings file %1, which only you can read; "
                                    "never in the shared settings or in a backup."))
        .arg(QDir::toNativeSeparators(Config->DefaultIniFile));
}

QString MailLogFile() { return Config->DataPath + QStringLiteral("Quillpost.log"); }
