/*
 * Turns terminal words such as punch in, punch out, hours add and status into actions on the clock
 * window. ParseVerb checks the words and builds a VerbRequest. RunVerb resolves the accounts,
 * drives the window's view, commands and logic as a person would, and answers every prompt itself,
 * collecting prompt texts and output in a VerbOutcome. When a window already runs, the words
 * travel to it as one compact JSON line from EncodeVerbCall. There AnswerHandedVerb decodes them,
 * checks the login, parses and runs them, and the outcome returns the same way.
 */
#include "app/Verbs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "base/Clock.h"
#include "base/PromptCapture.h"
#include "base/TimeText.h"
#include "clock/ClockCommands.h"
#include "clock/ClockLogic.h"
#include "clock/ClockView.h"
#include "clock/LastCharge.h"
#include "clock/Totals.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "entry/HoursEntry.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// A command that cannot go on; the message has been collected.
struct VerbStop {
    // Empty when the code that refused has already reported the reason, as with a refused project
    // lock; then only the generic message follows.
    QString message;
};

// Times given with --at are written into the fields in the window's configured 12- or 24-hour
// form.
bool TwelveHour() { return !Config->b24Hour; }

std::optional<QTime> ReadClockOption(const QString& text)
{
    // Accepts H:MM, HH:MM or HH:MM:SS. For example, 9:05 gives 09:05:00, while 7:3 fails the
    // pattern. 25:00 and 9:75 match the pattern, but QTime rejects them.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Accounts are named by ID, or by their name when no ID matches; a name that several share
// is refused with every candidate.
QString ResolveAccount(const QString& term, const QString& given, const AccountList& list)
{
    // An exact, case-sensitive ID match wins before any name is compared. Names compare
    // case-insensitively. Example: IDs 10 and 12 both named Acme make "Acme" fail with the list
    // "10 (Acme), 12 (Acme)".
    for (const AccountListRow& r : list.rows)
        if (r.id == given)
            return r.id;
    std::vector<const AccountListRow*> byName;
    for (const AccountListRow& r : list.rows)
        if (r.text.compare(given, Qt::CaseInsensitive) == 0)
            byName.push_back(&r);
    if (byName.size() == 1)
        return byName.front()->id;
    if (byName.empty())
        throw VerbStop{Translate(QStringLiteral("No %1 has the ID or name \"%2\".")).arg(term, given)};
    QStringList candidates;
    for (const AccountListRow* r : byName)
        candidates << QStringLiteral("%1 (%2)").arg(r->id, r->text);
    throw VerbStop{Translate(QStringLiteral("The name \"%1\" fits more than one %2: %3. Give the ID."))
                       .arg(given, term, candidates.join(QStringLiteral(", ")))};
}

struct Accounts {
    QString client, project, task, item;
};

Accounts ResolveAccounts(const VerbRequest& r)
{
    Accounts a;
    // An ID is looked up alone; only a name needs the whole list.
    if (!r.client.isEmpty())
        a.client = ListedClient(r.client) ? r.client : ResolveAccount(Config->ClientTerm, r.client, ReadClientList());
    // The client is resolved first so that the project lookup can be narrowed to it, and the
    // project before the task for the same reason. The item is always looked up in the full item
    // list.
    if (!r.project.isEmpty())
        a.project = ListedProject(r.project, a.client, !a.client.isEmpty())
                        ? r.project
                        : ResolveAccount(Config->ProjectTerm, r.project, ReadProjectList(a.client, !a.client.isEmpty()));
    if (!r.task.isEmpty())
        a.task = ListedTask(r.task, a.project) ? r.task : ResolveAccount(Config->TaskTerm, r.task, ReadTaskList(a.project));
    if (!r.item.isEmpty())
        a.item = ResolveAccount(Translate(QStringLiteral("Item")), r.item, ReadItemList());
    return a;
}

// Example: P1 with text Build gives "P1 (Build)"; empty text gives just "P1".
QString Describe(const QString& id, const QString& text) { return text.isEmpty() ? id : id + QStringLiteral(" (") + text + QLatin1Char(')'); }

// The selectors take the accounts the way a person would choose them in the window.
void ChooseAccounts(const Accounts& a, ClockHost& h)
{
    ClockView& v = h.view;
    // The project is switched only when it differs from the selection. A refused project lock
    // stops the command with no further message.
    if (!a.project.isEmpty() && a.project != v.SelectedProjectID()) {
        if (h.commands.ProjectLockRefuses())
            throw VerbStop{};
        // With a client, its filtered project list is loaded. Without one, the unfiltered list is
        // loaded only when the project is not already listed.
        if (!a.client.isEmpty()) {
            v.SelectClient(a.client);
            v.FillProjectList(a.client, true);
        } else if (!v.Lists(TAccountKind::Project, a.project)) {
            v.FillProjectList({}, false);
        }
        if (!v.SelectProject(a.project))
            throw VerbStop{Translate(QStringLiteral("No %1 has the ID or name \"%2\".")).arg(Config->ProjectTerm, a.project)};
        h.commands.ChangeProject(a.project);
    }
    // The client is checked again here because it may be given without a project; only a valid
    // selection is stored in CurrentClient.
    if (!a.client.isEmpty() && !v.SelectClient(a.client))
        throw VerbStop{Translate(QStringLiteral("No %1 has the ID or name \"%2\".")).arg(Config->ClientTerm, a.client)};
    if (!a.client.isEmpty())
        Config->CurrentClient = a.client;
    if (!a.task.isEmpty() && a.task != v.SelectedTaskID()) {
        if (!v.SelectTask(a.task))
            throw VerbStop{Translate(QStringLiteral("No %1 has the ID or name \"%2\".")).arg(Config->TaskTerm, a.task)};
        // TaskChosen runs only after a real change of task, as a click would.
        h.commands.TaskChosen();
    }
    if (!a.item.isEmpty())
        v.SelectItem(a.item);
}

QString StatusText(const VerbRequest& r, ClockHost& h)
{
    ClockView& v = h.view;
    const bool running = h.logic.IsPunchedIn();
    const QString project = v.SelectedProjectID();
    // The start time is shown only while punched in and only when it is valid; otherwise since is
    // empty.
    const QString since = running && Config->StartTime.isValid()
                              ? Config->StartTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                              : QString();
    if (r.json) {
        // Values that do not apply become JSON null rather than empty strings, so callers can test
        // since and timeSoFar.
        QJsonObject o{{QStringLiteral("punchedIn"), running},
                      {QStringLiteral("client"), v.SelectedClientID()},
                      {QStringLiteral("project"), project},
                      {QStringLiteral("projectDescription"), project.isEmpty() ? QString() : v.ProjectDescription(project)},
                      {QStringLiteral("task"), v.SelectedTaskID()},
                      {QStringLiteral("since"), since.isEmpty() ? QJsonValue() : QJsonValue(since)},
                      {QStringLiteral("timeSoFar"), running ? QJsonValue(v.TimeSpentText()) : QJsonValue()},
                      {QStringLiteral("dayTotal"), v.DayTotalText()},
                      {QStringLiteral("projectTotal"), v.ProjTotalText()}};
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    QStringList lines;
    if (running) {
        lines << Translate(QStringLiteral("Punched in on %1")).arg(Describe(project, v.ProjectDescription(project)));
        if (!v.SelectedClientID().isEmpty())
            lines << QStringLiteral("%1: %2").arg(Config->ClientTerm, v.SelectedClientID());
        if (!v.SelectedTaskID().isEmpty())
            lines << QStringLiteral("%1: %2").arg(Config->TaskTerm, v.SelectedTaskID());
        lines << Translate(QStringLiteral("Since: %1")).arg(since);
        lines << Translate(QStringLiteral("Time so far: %1")).arg(v.TimeSpentText());
    } else {
        lines << Translate(QStringLiteral("Not punched in"));
        if (!project.isEmpty())
            lines << QStringLiteral("%1: %2").arg(Config->ProjectTerm, Describe(project, v.ProjectDescription(project)));
    }
    lines << Translate(QStringLiteral("Today: %1")).arg(v.DayTotalText());
    if (!project.isEmpty())
        lines << Translate(QStringLiteral("This %1 today: %2")).arg(Config->ProjectTerm, v.ProjTotalText());
    return lines.join(QLatin1Char('\n'));
}

bool PunchIn(const VerbRequest& r, ClockHost& h, VerbOutcome& o)
{
    ChooseAccounts(ResolveAccounts(r), h);
    if (!r.amount.isEmpty())
        h.view.SetAmountText(r.amount);
    bool ok = false;
    // With --at, the time is typed into the In field and handled as if the user had typed it.
    // Otherwise the punch happens now.
    if (r.at) {
        h.view.SetInText(FormatClockTime(*r.at, TwelveHour()));
        ok = h.commands.TimeTyped(true);
    } else {
        ok = h.logic.PunchIn(false);
    }
    if (!ok)
        return false;
    // The comment is applied only after a successful punch, and CommentsExit then handles it as if
    // the field had been left.
    if (r.comment) {
        h.view.SetCommentText(*r.comment);
        h.commands.CommentsExit();
    }
    // Totals are refreshed before the message so that the window shows the new punch.
    h.totals.UpdateTime(false);
    const QString project = h.view.SelectedProjectID();
    o.out = Translate(QStringLiteral("Punched in at %1 on %2"))
                .arg(h.view.InText(), Describe(project, h.view.ProjectDescription(project)));
    return true;
}

bool PunchOut(const VerbRequest& r, ClockHost& h, VerbOutcome& o)
{
    // The project is read once, before the punch, and is used both for the punch and for the
    // message.
    const QString project = h.view.SelectedProjectID();
    if (r.comment)
        h.view.SetCommentText(*r.comment);
    bool ok = false;
    if (r.at) {
        // Without a punch-in, a typed out-time is refused here with the same warning text the
        // window uses.
        if (!h.logic.IsPunchedIn()) {
            Warn(QStringLiteral("You have not punched in."));
            return false;
        }
        h.view.SetOutText(FormatClockTime(*r.at, TwelveHour()));
        ok = h.commands.TimeTyped(false);
    } else {
        ok = h.logic.PunchOut(project, false, false, btNormal);
    }
    if (!ok)
        return false;
    o.out = Translate(QStringLiteral("Punched out at %1 on %2 after %3"))
                .arg(h.view.OutText(), Describe(project, h.view.ProjectDescription(project)), h.view.TimeSpentText());
    return true;
}

bool AddHours(const VerbRequest& r, VerbOutcome& o)
{
    // The window's Add Hours entry is there only with manual time edits, its date picker only
    // with date changes.
    if (!Config->AllowManualTimeEdits) {
        Warn(QStringLiteral("Cannot manually enter time."));
        return false;
    }
    // A date other than today needs AllowDateChange, as the window's date picker does.
    if (r.date != Today() && !Config->AllowDateChange)
        throw VerbStop{Translate(QStringLiteral("The date cannot be changed: hours can be added for today only."))};
    const Accounts a = ResolveAccounts(r);
    TManualHours entry;
    entry.day = r.date;
    // As the field shows it once left: "1:30" becomes 1.50.
    entry.entered = FormatHours(ReadHoursText(r.hours));
    entry.client = a.client;
    entry.project = a.project;
    entry.task = a.task;
    entry.comment = r.comment.value_or(QString());
    // CheckManualHours returns the reason for a refusal, or an empty string when the entry may be
    // booked; a refusal is shown through the message box and nothing is saved.
    if (const QString refusal = CheckManualHours(entry); !refusal.isEmpty()) {
        ShowMessageBox(refusal, MsgIcon::Warning);
        return false;
    }
    BookManualHours(entry);
    // Example: --hours 1:30 reports "1.50 hours saved.".
    o.out = entry.entered + QLatin1Char(' ') + Translate(QStringLiteral("hours saved."));
    return true;
}

// Prompt texts become single lines. For example, "a\nb\n" gives "a b".
QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed(); }
}  // namespace

// Only the first word decides whether the arguments are a command for this parser.
bool IsVerbWord(const QString& word)
{
    return word == QLatin1String("punch") || word == QLatin1String("status") || word == QLatin1String("hours");
}

std::optional<VerbRequest> ParseVerb(const QStringList& words, QString* error)
{
    VerbRequest r;
    // Returning std::nullopt from the lambda lets each caller write return fail(...).
    const auto fail = [&](const QString& text) {
        *error = text;
        return std::nullopt;
    };
    qsizetype i = 0;
    // QStringList::value gives an empty string past the end, so a lone "punch" becomes the unknown
    // command "punch".
    const QString first = words.value(i++);
    const QString second = words.value(1);
    if (first == QLatin1String("punch") && second == QLatin1String("in"))
        r.kind = VerbKind::PunchIn;
    else if (first == QLatin1String("punch") && second == QLatin1String("out"))
        r.kind = VerbKind::PunchOut;
    else if (first == QLatin1String("hours") && second == QLatin1String("add"))
        r.kind = VerbKind::HoursAdd;
    else if (first == QLatin1String("status"))
        r.kind = VerbKind::Status;
    else
        return fail(QStringLiteral("unknown command: %1").arg(words.mid(0, 2).join(QLatin1Char(' '))));
    // Every verb except status has two words, so options start at the third word.
    if (r.kind != VerbKind::Status)
        ++i;

    // Which options each command takes.
    QStringList allowed;
    switch (r.kind) {
    case VerbKind::PunchIn:
        allowed = {"--project", "--client", "--task", "--item", "--amount", "--comment", "--at", "--yes"};
        break;
    case VerbKind::PunchOut: allowed = {"--comment", "--at", "--yes"}; break;
    case VerbKind::Status: allowed = {"--json"}; break;
    case VerbKind::HoursAdd: allowed = {"--date", "--hours", "--project", "--client", "--task", "--comment"}; break;
    }
    // --json and --yes take no value; every other option takes the next word. A repeated option
    // keeps its last value.
    for (; i < words.size(); ++i) {
        const QString opt = words.at(i);
        if (!allowed.contains(opt))
            return fail(QStringLiteral("%1 is not an option of this command").arg(opt));
        if (opt == QLatin1String("--json")) {
            r.json = true;
            continue;
        }
        if (opt == QLatin1String("--yes")) {
            r.yes = true;
            continue;
        }
        if (i + 1 >= words.size())
            return fail(QStringLiteral("%1 needs a value").arg(opt));
        const QString value = words.at(++i);
        if (opt == QLatin1String("--project"))
            r.project = value;
        else if (opt == QLatin1String("--client"))
            r.client = value;
        else if (opt == QLatin1String("--task"))
            r.task = value;
        else if (opt == QLatin1String("--item"))
            r.item = value;
        else if (opt == QLatin1String("--comment"))
            r.comment = value;
        else if (opt == QLatin1String("--hours"))
            r.hours = value;
        else if (opt == QLatin1String("--amount")) {
            bool ok = false;
            // The amount must parse as a whole number but is kept as text for the amount field.
            value.toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("--amount needs a whole number, not \"%1\"").arg(value));
            r.amount = value;
        } else if (opt == QLatin1String("--at")) {
            r.at = ReadClockOption(value);
            if (!r.at)
                return fail(QStringLiteral("--at needs a time of day as HH:MM, not \"%1\"").arg(value));
        } else if (opt == QLatin1String("--date")) {
            r.date = QDate::fromString(value, Qt::ISODate);
            if (!r.date.isValid())
                return fail(QStringLiteral("--date needs a date as YYYY-MM-DD, not \"%1\"").arg(value));
        }
    }
    // Checks that need every option are made after the loop, so the options may come in any order.
    if (r.kind == VerbKind::HoursAdd && (!r.date.isValid() || r.hours.isEmpty()))
        return fail(QStringLiteral("hours add needs --date YYYY-MM-DD and --hours H:MM"));
    if (r.kind == VerbKind::PunchIn && !r.item.isEmpty() && r.amount.isEmpty())
        return fail(QStringLiteral("--item needs --amount"));
    return r;
}

VerbOutcome RunVerb(const VerbRequest& r, ClockHost& h)
{
    VerbOutcome o;
    // Prompts are answered here for the whole run. A question offering Yes gets Yes only with
    // --yes; every other message is recorded and acknowledged with Ok.
    ScopedPromptCapture capture([&](const MessageRequest& m) {
        // The long-charge question: yes only when the command said so.
        if (m.buttons & Btn::Yes) {
            const bool yes = r.yes;
            o.messages << OneLine(m.text) + QLatin1Char(' ')
                              + (yes ? Translate(QStringLiteral("(yes: --yes was given)"))
                                     : Translate(QStringLiteral("(refused: give --yes to confirm)")));
            return yes ? Btn::Yes : Btn::No;
        }
        o.messages << OneLine(m.text);
        return Btn::Ok;
    });
    bool ok = false;
    try {
        // Status still works while the window edits the last charge; the other commands are
        // refused.
        if (InTimeChargeEditMode(h.view) && r.kind != VerbKind::Status)
            throw VerbStop{Translate(QStringLiteral("The last time charge is being edited in the window; finish that first."))};
        switch (r.kind) {
        case VerbKind::PunchIn: ok = PunchIn(r, h, o); break;
        case VerbKind::PunchOut: ok = PunchOut(r, h, o); break;
        case VerbKind::HoursAdd: ok = AddHours(r, o); break;
        case VerbKind::Status:
            // The totals are fresh: restored with the clock, or kept by the window's timers.
            h.totals.UpdateTime(false);
            o.out = StatusText(r, h);
            ok = true;
            break;
        }
    } catch (const VerbStop& s) {
        if (!s.message.isEmpty())
            o.messages << s.message;
    } catch (const DbError& e) {
        o.messages << OneLine(e.message());
    }
    // A failure that produced no message still tells the user something.
    if (!ok && o.messages.isEmpty())
        o.messages << Translate(QStringLiteral("Nothing was done."));
    o.exitCode = ok ? ExitOk : ExitFailed;
    return o;
}

// Compact JSON writes no line breaks and escapes the ones inside strings, so the call fits the
// single-line request format.
QByteArray EncodeVerbCall(const QStringList& words, const QString& login)
{
    const QJsonObject o{{QStringLiteral("words"), QJsonArray::fromStringList(words)}, {QStringLiteral("login"), login}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool DecodeVerbCall(const QByteArray& line, QStringList* words, QString* login)
{
    const QJsonDocument d = QJsonDocument::fromJson(line);
    // The call must be an object with a words array. Non-string words become empty strings, and a
    // missing login becomes empty.
    if (!d.isObject() || !d.object().value(QStringLiteral("words")).isArray())
        return false;
    words->clear();
    for (const QJsonValue& v : d.object().value(QStringLiteral("words")).toArray())
        *words << v.toString();
    *login = d.object().value(QStringLiteral("login")).toString();
    return true;
}

QByteArray EncodeOutcome(const VerbOutcome& outcome)
{
    const QJsonObject o{{QStringLiteral("code"), outcome.exitCode},
                        {QStringLiteral("out"), outcome.out},
                        {QStringLiteral("messages"), QJsonArray::fromStringList(outcome.messages)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<VerbOutcome> DecodeOutcome(const QByteArray& line)
{
    const QJsonDocument d = QJsonDocument::fromJson(line);
    if (!d.isObject())
        return std::nullopt;
    VerbOutcome o;
    // A missing or non-numeric code counts as a failure.
    o.exitCode = d.object().value(QStringLiteral("code")).toInt(ExitFailed);
    o.out = d.object().value(QStringLiteral("out")).toString();
    for (const QJsonValue& v : d.object().value(QStringLiteral("messages")).toArray())
        o.messages << v.toString();
    return o;
}

VerbOutcome AnswerHandedVerb(const QByteArray& call, ClockHost& host)
{
    QStringList words;
    QString login;
    VerbOutcome o;
    if (!DecodeVerbCall(call, &words, &login)) {
        o.exitCode = ExitFailed;
        o.messages << QStringLiteral("The running window did not understand the command.");
        return o;
    }
    // The window works for the login it is logged in as; the terminal checked its password.
    if (SecurityOn() && Config->ForceLogin && login.left(30).compare(Config->LoginID.left(30), Qt::CaseInsensitive) != 0) {
        o.exitCode = ExitFailed;
        o.messages << Translate(QStringLiteral("The running window is logged in as %1.")).arg(Config->LoginID);
        return o;
    }
    QString error;
    const std::optional<VerbRequest> r = ParseVerb(words, &error);
    if (!r) {
        // Bad words count as a usage error, unlike refusals while running, which use ExitFailed.
        o.exitCode = ExitUsage;
        o.messages << error;
        return o;
    }
    return RunVerb(*r, host);
}
