/*
 * Runs hourvane's terminal commands. The argument words are checked, the login options are taken
 * out wherever they stand, and the command is dispatched to SQL, security-file restore, list, data
 * verbs or clock verbs. Each of these works inside a Session that builds the settings and database
 * for that one command and removes them again. Clock verbs first offer the command to a running
 * window of this user, over the session bus through a separately loaded module and then over the
 * single-instance socket; they run on a headless clock only when neither answers. Report commands
 * load the reports module and get their session runner from here.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "app/BusClient.h"
#include "app/DataFolderStart.h"
#include "app/DataVerbs.h"
#include "app/HeadlessClock.h"
#include "app/SingleInstance.h"
#include "app/SqlScript.h"
#include "app/Verbs.h"
#include "base/Modules.h"
#include "base/PromptCapture.h"
#include "data/DM.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "security/Login.h"
#include "security/Secure.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"
#include "reports/ReportCommand.h"

namespace {
// A handed-over command waits this long for the window (a punch may wait for the database).
constexpr int kHandOverTimeoutMs = 60000;

void PrintLine(FILE* f, const QString& text)
{
    // Each line is flushed at once, so stdout and stderr lines keep their printed order when both
    // go to one terminal.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f);
    std::fflush(f);
}

void PrintError(const QString& text) { PrintLine(stderr, QStringLiteral("hourvane: ") + text); }

// Where the command starts: the first word after the login options (the size when none is left).
qsizetype CommandStart(const QStringList& words)
{
    // Example: [--login, bob, --password-stdin, punch, in] gives 3. --login skips two words
    // without checking that its value exists, so [--login] gives 2, past the size; callers
    // therefore compare with >= size.
    qsizetype first = 0;
    while (first < words.size()) {
        if (words.at(first) == QLatin1String("--login"))
            first += 2;
        else if (words.at(first) == QLatin1String("--password-stdin"))
            ++first;
        else
            break;
    }
    return first;
}

int Usage(const QString& text) { return UsageMistake(text); }

bool IsSqlOption(const QString& w)
{
    // Matched case-insensitively, so /execsql is taken too.
    return w.compare(QLatin1String("/EXECSQL"), Qt::CaseInsensitive) == 0
           || w.compare(QLatin1String("/EXECSQLSCRIPT"), Qt::CaseInsensitive) == 0;
}

// Options that may stand anywhere: taken out of the words.
struct GlobalOptions {
    QString login;
    bool passwordStdin = false;
    // The password typed for the login, kept in memory to hand to a running clock, which checks
    // it again.
    mutable QString password;
};

bool TakeGlobalOptions(QStringList& words, GlobalOptions* g, QString* error)
{
    // i advances only past kept words; a removal leaves i on the word that moved into its place.
    for (qsizetype i = 0; i < words.size();) {
        if (words.at(i) == QLatin1String("--password-stdin")) {
            g->passwordStdin = true;
            words.removeAt(i);
        } else if (words.at(i) == QLatin1String("--login")) {
            // An empty value is refused as missing, because a blank login would otherwise mean no
            // login was given.
            if (i + 1 >= words.size() || words.at(i + 1).isEmpty()) {
                *error = QStringLiteral("--login needs a login name");
                return false;
            }
            g->login = words.at(i + 1);
            words.remove(i, 2);
        } else {
            ++i;
        }
    }
    return true;
}

// The password from the terminal, typed without echo, or the first line of standard input.
std::optional<QString> ReadPassword(const QString& login, bool fromStdin, QString* error)
{
    if (fromStdin) {
        QTextStream in(stdin);
        const QString line = in.readLine();
        // readLine gives a null string only at end of input; an empty first line is an empty,
        // non-null password and is accepted.
        if (line.isNull()) {
            *error = QStringLiteral("no password on standard input");
            return std::nullopt;
        }
        return line;
    }
    // Reading /dev/tty reaches the controlling terminal even when stdin is redirected; O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        *error = QStringLiteral("no terminal to read the password from; use --password-stdin");
        return std::nullopt;
    }
    const QByteArray prompt = QStringLiteral("Password for %1: ").arg(login).toLocal8Bit();
    [[maybe_unused]] auto w = ::write(tty, prompt.constData(), size_t(prompt.size()));
    termios old{};
    // When tcgetattr fails, the device is no terminal; the bytes are still read, with echo left as
    // it is.
    const bool isTerm = ::tcgetattr(tty, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        // Echo is turned off but ECHONL on, so pressing Enter still moves to a new line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QByteArray typed;
    char c;
    // Reading stops at the newline, at end of input or at an error; whatever came before counts as
    // the password.
    while (::read(tty, &c, 1) == 1 && c != '\n')
        typed.append(c);
    if (isTerm)
        ::tcsetattr(tty, TCSAFLUSH, &old);
    ::close(tty);
    return QString::fromLocal8Bit(typed);
}

// Settings and database for one command; gone again when the command ends.
class Session {
public:
    Session()
    {
        Config = new TConfig;
        // Asked before Initialize, in the same order the window uses at start-up.
        m_firstStart = IsFirstStart(*Config);
        Config->Initialize();
    }
    ~Session()
    {
        // A command is no program session: the presence rows stay the window's.
        if (DM)
            DM->Disconnect();
        delete DM;
        DM = nullptr;
        delete Config;
        Config = nullptr;
    }
    bool Connect()
    {
        DM = new TDM;
        try {
            // As the window does on a first start; any other missing folder is for the window to ask about.
            const FolderStart start = PrepareDataFolder(m_firstStart);
            if (!start.ready) {
                // A folder that is not ready is refused, never asked about; a blank error falls
                // back to the standard refusal text for the configured path.
                PrintError(start.error.isEmpty() ? MissingFolderRefusal(Config->DataPath) : start.error);
                return false;
            }
            return OpenDataFolder();
        } catch (const std::exception& e) {
            PrintError(QString::fromUtf8(e.what()));
            return false;
        }
    }

private:
    bool m_firstStart = false;
};

// The login the window would ask for. False when the command must end (messages printed).
bool LogIn(const GlobalOptions& g, int* exitCode)
{
    // The level is set on every path, including the early returns below when security is off or no
    // login is forced.
    Config->SecurityLevel = QLatin1Char('U');
    *exitCode = ExitFailed;
    if (!SecurityOn())
        return true;
    if (g.login.isEmpty()) {
        if (!Config->ForceLogin)
            return true;
        *exitCode = ExitUsage;
        PrintError(QStringLiteral("logins are on: give --login NAME"));
        return false;
    }
    QString error;
    const std::optional<QString> password = ReadPassword(g.login, g.passwordStdin, &error);
    if (!password) {
        *exitCode = ExitUsage;
        PrintError(error);
        return false;
    }
    // Kept in the mutable field of the const options, so RunClockVerb can hand the password to a
    // running window, which checks it again.
    g.password = *password;
    const auto check = [&] {
        const int r = CheckLogin(MatchListedLogin(LoginList(), g.login), *password);
        if (r == LoginWrongPassword)
            Warn(QStringLiteral("Invalid Password."));
        else if (r == LoginNoSuchLogin)
            Warn(QStringLiteral("Invalid Login."));
        return r == LoginAccepted;
    };
    try {
        // The window's rules after the dialog: the work group of a non-administrator.
        const bool ok = Config->ForceLogin ? StartupLogin(check) : check();
        if (!ok)
            return false;
        // The data is narrowed to what the login may see only after the login succeeded.
        DM->ApplyLoginFilter();
    } catch (const DbError& e) {
        PrintError(e.message());
        return false;
    }
    return true;
}

// Opens the data folder and logs in; false with *exitCode set when the command must end.
bool OpenAndLogIn(Session& s, const GlobalOptions& g, int* exitCode)
{
    *exitCode = ExitFailed;
    // Connect comes first because LogIn reads the login list through the open database; a failed
    // Connect leaves *exitCode at ExitFailed.
    return s.Connect() && LogIn(g, exitCode);
}

int RunSql(const QString& option, const QString& file, const GlobalOptions& g)
{
    const QFileInfo fi(file);
    // Checked before any Session is built, so an unreadable file never touches the settings or the
    // database.
    if (!fi.isFile() || !fi.isReadable()) {
        PrintError(QStringLiteral("%1: cannot read %2").arg(option, file));
        return ExitFailed;
    }
    Session s;
    int rc = ExitFailed;
    if (!OpenAndLogIn(s, g, &rc))
        return rc;
    // With security off anyone may run SQL; with it on, only an administrator may.
    if (SecurityOn() && !Config->IsAdmin()) {
        PrintError(QStringLiteral("%1: only an administrator may run SQL").arg(option));
        return ExitFailed;
    }
    QString failed;
    try {
        if (option.compare(QLatin1String("/EXECSQL"), Qt::CaseInsensitive) == 0)
            RunSqlFile(file, &failed);
        else
            RunSqlScriptFile(file, &failed);
    } catch (const DbError& e) {
        // Only the first non-blank line of the failed statement is quoted; for example "\n  UPDATE
        // t\n SET x = 1" is quoted as UPDATE t.
        const QString firstLine = failed.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        PrintError(QStringLiteral("%1 %2: nothing was changed; the statement \"%3\" failed: %4")
                       .arg(option.toUpper(), file, firstLine, e.message().simplified()));
        return ExitFailed;
    }
    return ExitOk;
}

// Makes a missing switch file anew, with security on as the database records; administrators only.
int RestoreSecurityFile(const GlobalOptions& g)
{
    Session s;
    // Set before Connect, so that opening the database does not refuse over the missing switch
    // file this command is meant to restore.
    Secure->RefuseMissingFile = false;
    if (!s.Connect())
        return ExitFailed;
    // When there is nothing to restore the command ends with ExitOk before any login is asked for.
    if (!Secure->MissingWhileOn()) {
        PrintLine(stdout, QStringLiteral("Nothing to restore: %1 is there, or the database does not record that security "
                                         "is on.")
                              .arg(Secure->FileName()));
        return ExitOk;
    }
    int rc = ExitFailed;
    if (!LogIn(g, &rc))
        return rc;
    if (!Config->IsAdmin()) {
        PrintError(QStringLiteral("--restore-security-file: only an administrator may restore the security file "
                                  "(--login NAME)"));
        return ExitFailed;
    }
    if (!Secure->RestoreMissingFile()) {
        PrintError(QStringLiteral("--restore-security-file: cannot write %1").arg(Secure->FileName()));
        return ExitFailed;
    }
    PrintLine(stdout, QStringLiteral("%1 restored: security is on.").arg(Secure->FileName()));
    return ExitOk;
}

int Report(const VerbOutcome& o)
{
    // Output goes to stdout first, then each message to stderr; the exit code is the outcome's
    // own.
    if (!o.out.isEmpty())
        PrintLine(stdout, o.out);
    for (const QString& m : o.messages)
        PrintError(m);
    return o.exitCode;
}

int RunClockVerb(const QStringList& words, const GlobalOptions& g)
{
    QString error;
    // Parsed before the Session is built, so a usage mistake never opens the settings or the
    // database.
    const std::optional<VerbRequest> request = ParseVerb(words, &error);
    if (!request)
        return Usage(error);
    Session s;
    int rc = ExitFailed;
    // The database and the login are needed even when a window takes the command, since the login
    // ID handed over is read from Config after LogIn.
    if (!OpenAndLogIn(s, g, &rc))
        return rc;
    // One clock, not two: a running window of this user takes the command and shows it, over
    // the session bus where there is one, else over the single-instance socket.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        std::string moduleError;
        if (void* bus = LoadProgramModule("libhourvane-bus.so", &moduleError)) {
            using Ask = int (*)(const QStringList*, const QString*, const QString*, QByteArray*);
            if (auto ask = reinterpret_cast<Ask>(ProgramModuleSymbol(bus, "HourvaneAskClockBus", &moduleError))) {
                QByteArray answer;
                // A command given without --login is handed over with a blank login, which the bus
                // side replaces with the window's own login.
                const QString login = g.login.isEmpty() ? QString() : Config->LoginID;
                // Zero means no window holds the bus name; that case, and a module that fails to
                // load or lacks the symbol, all fall through to the socket below.
                if (ask(&words, &login, &g.password, &answer)) {
                    if (const std::optional<VerbOutcome> o = DecodeOutcome(answer))
                        return Report(*o);
                    PrintError(QStringLiteral("the running window gave no answer"));
                    return ExitFailed;
                }
            }
        }
    }
    SingleInstance instance;
    // An empty optional means no window answered on the socket, and the command runs here instead.
    if (const std::optional<QByteArray> answer =
            instance.Ask(EncodeVerbCall(words, Config->LoginID), kHandOverTimeoutMs)) {
        if (const std::optional<VerbOutcome> o = DecodeOutcome(*answer))
            return Report(*o);
        PrintError(QStringLiteral("the running window gave no answer"));
        return ExitFailed;
    }
    THeadlessClock clock;
    // Totals are worked out only for status, the one verb that prints them.
    clock.view.showsTotals = request->kind == VerbKind::Status;
    clock.Restore();
    ClockHost host{clock.view, clock.logic, clock.commands, clock.totals};
    const VerbOutcome o = RunVerb(*request, host);
    // The selection and user settings are saved only after a successful verb that is not status; a
    // failed punch leaves them as they were.
    if (o.exitCode == ExitOk && request->kind != VerbKind::Status) {
        clock.SaveSelection();
        Config->SaveUserSettings();
    }
    return Report(o);
}
// `list clients|projects|tasks|items [--client C] [--project P]`: the IDs and names the clock
// offers, a line each with a tab between, for scripts and the shell's completion.
int RunListCommand(const QStringList& words, const GlobalOptions& g)
{
    if (words.isEmpty())
        return Usage(QStringLiteral("list needs clients, projects, tasks or items"));
    const QString kind = words.first();
    QString client, project;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // A --client or --project with no following word is reported as not an option of list.
        if ((w == QLatin1String("--client") || w == QLatin1String("--project")) && i + 1 < words.size())
            (w == QLatin1String("--client") ? client : project) = words.at(++i);
        else
            return Usage(QStringLiteral("%1 is not an option of list").arg(w));
    }
    Session s;
    int rc = ExitFailed;
    if (!OpenAndLogIn(s, g, &rc))
        return rc;
    AccountList list;
    try {
        if (kind == QLatin1String("clients"))
            list = ReadClientList();
        else if (kind == QLatin1String("projects"))
            list = ReadProjectList(client, !client.isEmpty());
        else if (kind == QLatin1String("tasks"))
            list = ReadTaskList(project);
        else if (kind == QLatin1String("items"))
            list = ReadItemList();
        else
            return Usage(QStringLiteral("list needs clients, projects, tasks or items, not %1").arg(kind));
    } catch (const std::exception& e) {
        PrintError(QString::fromUtf8(e.what()));
        return ExitFailed;
    }
    for (const AccountListRow& row : list.rows)
        if (!row.id.isEmpty())
            PrintLine(stdout, row.id + QLatin1Char('\t') + row.text);
    return ExitOk;
}
}  // namespace

int UsageMistake(const QString& text)
{
    PrintError(text + QStringLiteral(" (see hourvane --help)"));
    return ExitUsage;
}

QString CommandLineMistake(const QStringList& words)
{
    // Options whose next word is their value, in whichever command they stand.
    static const QStringList valued = {"--login", "--project", "--client", "--task", "--item", "--amount",
                                       "--comment", "--at", "--date", "--hours", "--from", "--to",
                                       "--user", "--format", "-o", "--output"};
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // Refused before anything runs: a program's arguments are visible to every user of the computer.
        if (w == QLatin1String("--password") || w.startsWith(QLatin1String("--password=")))
            return QStringLiteral("--password is not taken, since every user of the computer can read a program's "
                                  "arguments; use --password-stdin and give the password on standard input");
        if (valued.contains(w))
            ++i;
    }
    // The command: the first word after the login options.
    const qsizetype first = CommandStart(words);
    if (first >= words.size())
        return {};  // no command: the window, or login options alone, which the terminal refuses
    // Modes that take their values and nothing else, not even a login.
    struct Lone {
        QLatin1String word;
        int values;
        const char* needs;
    };
    // A lone mode must be the first word, followed by exactly its count of values. Example:
    // [--login, x, --copy-database, a, b] gives first = 2 and at = 2, so the at > 0 check reports
    // --login as not an option of --copy-database.
    for (const Lone& lone : {Lone{QLatin1String("--copy-database"), 2, "FROM and TO"},
                             Lone{QLatin1String("--write-language-template"), 1, "a FILE"}}) {
        const qsizetype at = words.indexOf(lone.word);
        if (at < 0)
            continue;
        // Standing after some other command, the mode is reported as an option that command does
        // not take.
        if (at > first)
            return QStringLiteral("%1 is not an option of %2").arg(lone.word, words.at(first));
        if (at > 0)
            return QStringLiteral("%1 is not an option of %2").arg(words.at(0), lone.word);
        if (words.size() < 1 + lone.values)
            return QStringLiteral("%1 needs %2").arg(lone.word, QLatin1String(lone.needs));
        if (words.size() > 1 + lone.values)
            return QStringLiteral("%1 is not an option of %2").arg(words.at(1 + lone.values), lone.word);
        // The checks end at the first lone mode found.
        return {};
    }
    const QString& command = words.at(first);
    static const QStringList known = {"--help", "--version", "--restore-security-file"};
    // Any other word beginning with -- in the command position is unknown; plain words are left
    // for the dispatch to judge.
    if (command.startsWith(QLatin1String("--")) && !known.contains(command))
        return QStringLiteral("unknown option: %1").arg(command);
    return {};
}

// The build number with two decimals, so a Build of 3.5 reads Hourvane 3.50.
QString VersionText() { return QStringLiteral("Hourvane %1").arg(TConfig::Build, 0, 'f', 2); }

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: hourvane [COMMAND] [OPTIONS]\n"
        "Without a command the clock window starts.\n"
        "\n"
        "Commands (no display needed):\n"
        "  punch in --project P [--client C] [--task T] [--item I --amount N] [--comment TEXT] [--at HH:MM] [--yes]\n"
        "                          start a time charge\n"
        "  punch out [--comment TEXT] [--at HH:MM] [--yes]\n"
        "                          end the running charge (--yes confirms one over 18 hours)\n"
        "  status [--json]         the running charge, its time so far, today's and the project's totals\n"
        "  hours add --date YYYY-MM-DD --hours H:MM [--project P] [--client C] [--task T] [--comment TEXT]\n"
        "                          book hours on a day as Add Hours does\n"
        "  list clients|projects|tasks|items [--client C] [--project P]\n"
        "                          the IDs and names the clock offers, a line each, tab between\n"
        "  report TEMPLATE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--client C] [--project P] [--task T]\n"
        "         [--user LOGIN] [--format pdf|html|csv] [-o FILE]\n"
        "                          run a report template (a file, or a name from the reports folder)\n"
        "                          with the report window's filters; a PDF marks its records printed\n"
        "                          as printing does; -o - writes to standard output\n"
        "  backup [--to FOLDER]    write a zip backup of the data folder into the backup folder (or FOLDER)\n"
        "  restore ZIPFILE [--yes] [--check]\n"
        "                          put a backup back over the data folder after asking (--yes answers),\n"
        "                          keeping the data it replaces in a backup first; --check only checks\n"
        "                          the whole archive and changes nothing (administrators)\n"
        "  import TABLE FILE [--separator C] [--header|--no-header] [--date-format y-m-d]\n"
        "         [--time-format hh:mm:ss] [--decimal C] [--qualifier C] [--true T] [--false F]\n"
        "                          add the rows of a CSV file to a table in one transaction, after a\n"
        "                          backup; formats left out are found in the file (administrators)\n"
        "  export TABLE [-o FILE] [--format csv|json|ics|xlsx] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "         [--user LOGIN] [--client C] [--project P] [--task T]\n"
        "                          write a table as the data manager's CSV, or the time records of\n"
        "                          TimeHist or Archive as JSON, iCalendar or XLSX; -o - writes to\n"
        "                          standard output; a login that is no administrator gets its own time\n"
        "  /EXECSQL FILE           run the SQL statement in FILE (administrators when logins are on)\n"
        "  /EXECSQLSCRIPT FILE     run the statements in FILE, separated by semicolons, in one transaction\n"
        "  --write-language-template FILE\n"
        "                          write a language file with every text of the program in English\n"
        "  --copy-database FROM TO\n"
        "                          copy a database between folders or to PostgreSQL\n"
        "  --restore-security-file\n"
        "                          make the missing hourvane.sec anew with security on, as the database\n"
        "                          records it (administrators: --login NAME)\n"
        "  --help                  this text\n"
        "  --version               the program's version\n"
        "\n"
        "Accounts are given by ID or by name; a name that fits several is refused with the candidates.\n"
        "When logins are on: --login NAME, the password typed at the terminal (not shown) or with\n"
        "--password-stdin the first line of standard input.\n"
        "A clock window of the same user that is running carries out the command and shows it.\n"
        "\n"
        "Exit codes: 0 done, 1 failed (the reason on standard error, nothing changed by failed SQL),\n"
        "2 usage mistake.\n");
}

bool IsTerminalCommand(const QStringList& words)
{
    // The first word that is not a login option decides; login options alone are a usage mistake
    // the terminal reports.
    const qsizetype first = CommandStart(words);
    // With no command word this is true when only login options were given, so the terminal
    // reports the mistake, and false for no arguments, which starts the window.
    if (first >= words.size())
        return !words.isEmpty();
    const QString& w = words.at(first);
    // Clock and data verb words count too, so for example punch is handled by the terminal path,
    // which then offers it to a running window.
    return w == QLatin1String("--help") || w == QLatin1String("-h") || w == QLatin1String("--version")
           || w == QLatin1String("--restore-security-file") || w == QLatin1String("list") || IsSqlOption(w)
           || IsVerbWord(w) || IsDataVerbWord(w);
}

int RunTerminalCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hourvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QStringList words = QCoreApplication::arguments().mid(1);
    // --help and --version are honoured anywhere among the words, before the login options or the
    // command are looked at.
    if (words.contains(QLatin1String("--help")) || words.contains(QLatin1String("-h"))) {
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (words.contains(QLatin1String("--version"))) {
        PrintLine(stdout, VersionText());
        return ExitOk;
    }
    GlobalOptions g;
    QString error;
    // The login options are removed first, so words.first() below is the command word.
    if (!TakeGlobalOptions(words, &g, &error))
        return Usage(error);
    if (words.isEmpty())
        return Usage(QStringLiteral("a command is missing"));
    // What the rules say goes to standard error, a line each; questions get their safe answer.
    ScopedPromptCapture capture(&AnswerAtTerminal);
    InstallDataQuestions();
    if (words.first() == QLatin1String("--restore-security-file")) {
        if (words.size() != 1)
            return Usage(QStringLiteral("%1 is not an option of --restore-security-file").arg(words.at(1)));
        return RestoreSecurityFile(g);
    }
    if (IsSqlOption(words.first())) {
        if (words.size() != 2)
            return Usage(QStringLiteral("%1 needs one file name").arg(words.first()));
        return RunSql(words.at(0), words.at(1), g);
    }
    if (words.first() == QLatin1String("list"))
        return RunListCommand(words.mid(1), g);
    if (IsDataVerbWord(words.first()))
        return RunDataVerb(words, [&g](const std::function<int()>& work) {
            Session s;
            int rc = ExitFailed;
            if (!OpenAndLogIn(s, g, &rc))
                return rc;
            return work();
        });
    // Everything else is taken as a clock verb; ParseVerb reports words it does not know as a
    // usage mistake.
    return RunClockVerb(words, g);
}

bool IsReportCommand(const QStringList& words)
{
    const qsizetype first = CommandStart(words);
    // Login options may come before report; report anywhere else does not count.
    return first < words.size() && words.at(first) == QLatin1String("report");
}

int RunReportCommand(int argc, char** argv)
{
    // The report runner draws with Qt Gui: it is the reports module's, loaded for this command only.
    std::string error;
    void* module = LoadProgramModule("libhourvane-reports.so", &error);
    using Entry = int (*)(int, char**, const ReportSessionRunner*);
    auto run = reinterpret_cast<Entry>(ProgramModuleSymbol(module, "HourvaneReportCommand", &error));
    // Only the entry point is checked; a failed load or lookup is reported with the text the
    // module calls left in error.
    if (!run) {
        std::fprintf(stderr, "hourvane: %s\n", error.c_str());
        return ExitFailed;
    }
    // The reports module calls back with the login words it received and its work; this takes out
    // the login options, installs the data questions and opens a Session around the work, as the
    // other terminal commands do.
    const ReportSessionRunner session = [](const QStringList& loginWords, const std::function<int()>& work) {
        QStringList words = loginWords;
        GlobalOptions g;
        QString mistake;
        if (!TakeGlobalOptions(words, &g, &mistake))
            return Usage(mistake);
        InstallDataQuestions();
        Session s;
        int rc = ExitFailed;
        if (!OpenAndLogIn(s, g, &rc))
            return rc;
        return work();
    };
    return run(argc, argv, &session);
}
