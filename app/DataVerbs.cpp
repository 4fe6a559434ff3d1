/*
 * Runs the terminal verbs backup, restore, import and export. RunDataVerb finds the verb's option
 * shape, and Split sorts the words after it into valued options, flags and positional words. Each
 * verb function checks usage first and answers a mistake with UsageMistake's code before anything
 * is opened. The work that needs the data runs inside the TerminalSession callable, whose int
 * result (ExitOk or ExitFailed) is the exit code. Results go to standard output, and failures to
 * standard error prefixed "hourvane: ", one line each.
 */
#include "app/DataVerbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/Verbs.h"
#include "base/AtomicFile.h"
#include "base/TextFileCodec.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "datamanager/DataQuestions.h"
#include "datamanager/TableTransfer.h"
#include "records/TimeExport.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "upkeep/Backup.h"

namespace {
void PrintLine(FILE* f, const QString& text)
{
    // The newline is appended before the conversion to the local 8-bit encoding. The flush keeps
    // the two streams in the order they were written.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f);
    std::fflush(f);
}

void PrintError(const QString& text) { PrintLine(stderr, QStringLiteral("hourvane: ") + text); }

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// positional keeps the plain words in order; values maps each valued option to its last value,
// with --output stored as -o; flags lists each flag as often as given. has and value give false or
// an empty string for anything absent.
struct Words {
    QStringList positional;
    QMap<QString, QString> values;
    QStringList flags;
    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
    QString value(const char* option) const { return values.value(QLatin1String(option)); }
};

// The words after the verb: options with a value, options alone, the rest in their order.
std::optional<Words> Split(const QString& verb, const QStringList& words, const QStringList& valued,
                           const QStringList& flags, QString* error)
{
    Words w;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // A valued option always takes the next word, even one starting with "-", and a repeat
        // overwrites the earlier value.
        if (valued.contains(word)) {
            if (i + 1 >= words.size()) {
                *error = QStringLiteral("%1 needs a value").arg(word);
                return std::nullopt;
            }
            // -o and --output are one option.
            w.values[word == QLatin1String("--output") ? QStringLiteral("-o") : word] = words.at(++i);
        } else if (flags.contains(word)) {
            w.flags << word;
        } else if (word.startsWith(QLatin1Char('-')) && word != QLatin1String("-")) {
            *error = QStringLiteral("%1 is not an option of %2").arg(word, verb);
            return std::nullopt;
        } else {
            w.positional << word;
        }
    }
    return w;
}

// A one-character option; "tab" stands for the tab.
std::optional<QChar> OneCharacter(const QString& option, const QString& value, QString* error)
{
    // "tab" in any case, or the two characters backslash and t, mean the tab. Any other value must
    // be exactly one character: ";" passes and "ab" is refused.
    if (value.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0 || value == QLatin1String("\\t"))
        return QChar(u'\t');
    if (value.size() != 1) {
        *error = QStringLiteral("%1 takes one character, not \"%2\"").arg(option, value);
        return std::nullopt;
    }
    return value.front();
}

bool AdministratorOnly(const QString& verb)
{
    // With security off every login passes.
    if (!SecurityOn() || Config->IsAdmin())
        return true;
    PrintError(QStringLiteral("%1: only an administrator may do this (--login NAME)").arg(verb));
    return false;
}

QString TableOrSay(const QString& verb, const QString& name)
{
    // An unknown name gives an empty table. The error then lists the known tables, and callers
    // test for empty.
    const QString table = DataManagerTable(name);
    if (table.isEmpty())
        PrintError(QStringLiteral("%1: no table \"%2\"; the tables are %3")
                       .arg(verb, name, DataManagerTables().join(QStringLiteral(", "))));
    return table;
}

// ---------------------------------------------------------------- backup

int Backup(const Words& w, const TerminalSession& session)
{
    // backup takes no plain words; its only option is --to.
    if (!w.positional.isEmpty())
        return UsageMistake(QStringLiteral("%1 is not an option of backup").arg(w.positional.first()));
    const QString folder = w.value("--to");
    return session([&] {
        // --to is made absolute against the current folder. Without it an empty string is passed
        // as the folder.
        const BackupRun run = MakeBackup({}, folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath());
        // A refusal is reported before the outcome is looked at.
        if (!run.refused.isEmpty()) {
            PrintError(run.refused);
            return int(ExitFailed);
        }
        if (!run.outcome.ok) {
            PrintError(Translate(QStringLiteral("Error:")) + QLatin1Char(' ') + run.outcome.errorCode + QLatin1Char(' ') +
                       run.outcome.error);
            return int(ExitFailed);
        }
        PrintLine(stdout, Translate(QStringLiteral("Data backed up to")) + QLatin1Char(' ') + Native(run.outcome.zipFile) +
                              QLatin1Char('.'));
        return int(ExitOk);
    });
}

// ---------------------------------------------------------------- restore

// The restore's questions at the terminal: --yes answers them, else the person at the terminal
// does; with neither the answer is no.
class TerminalRestore final : public RestoreDialogue {
public:
    explicit TerminalRestore(bool yes) : m_yes(yes) {}
    // With --yes each question is echoed to standard error with its answer. Otherwise /dev/tty is
    // read, so the person answers even when standard input or output is redirected; with no
    // terminal the answer is no.
    bool Agrees(const QString& question) override
    {
        if (m_yes) {
            PrintError(question + QStringLiteral(" yes (--yes)"));
            return true;
        }
        const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0) {
            PrintError(question);
            PrintError(QStringLiteral("no terminal to answer at: give --yes to restore"));
            return false;
        }
        const QByteArray prompt = (question + QStringLiteral(" [y/N] ")).toLocal8Bit();
        [[maybe_unused]] auto n = ::write(tty, prompt.constData(), size_t(prompt.size()));
        QByteArray typed;
        char c;
        // Bytes are read one at a time until a newline, end of input or an error. Only "y" or
        // "yes", trimmed and in any case, agree, so a bare Enter means no.
        while (::read(tty, &c, 1) == 1 && c != '\n')
            typed.append(c);
        ::close(tty);
        const QByteArray answer = typed.trimmed().toLower();
        return answer == "y" || answer == "yes";
    }
    void Tell(const QString& text, bool restored) override
    {
        // Texts of several lines are joined with spaces to keep one line per message.
        if (restored)
            PrintLine(stdout, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        else
            PrintError(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    bool Reopen() override
    {
        // An exception while reopening is printed and becomes false.
        try {
            return OpenDataFolder();
        } catch (const std::exception& e) {
            PrintError(QString::fromUtf8(e.what()));
            return false;
        }
    }

private:
    bool m_yes;
};

int Restore(const Words& w, const TerminalSession& session)
{
    if (w.positional.size() != 1)
        return UsageMistake(w.positional.isEmpty() ? QStringLiteral("restore needs the ZIPFILE of a backup")
                                                   : QStringLiteral("restore takes one ZIPFILE"));
    const QString zip = QFileInfo(w.positional.first()).absoluteFilePath();
    // The archive is checked before the session starts, so an unreadable file fails without
    // opening any data. The message shows the path as typed.
    if (!QFileInfo(zip).isFile() || !QFileInfo(zip).isReadable()) {
        PrintError(QStringLiteral("restore: cannot read %1").arg(w.positional.first()));
        return ExitFailed;
    }
    if (w.has("--check") && w.has("--yes"))
        return UsageMistake(QStringLiteral("restore --check changes nothing and asks nothing: --yes is not taken"));
    return session([&] {
        if (w.has("--check")) {
            // Unpacked and checked in a scratch folder; the data folder is not touched.
            QTemporaryDir scratch;
            // The scratch folder is removed when scratch goes out of scope. problem holds the
            // extraction's complaint, or the reason the folder could not be made.
            QString problem = scratch.isValid() ? ExtractAndCheckArchive(zip, scratch.path()) : scratch.errorString();
            // An archive counts only if it holds the database entry or the dump entry.
            if (problem.isEmpty() && !QFile::exists(scratch.filePath(QLatin1String(kDatabaseEntry))) &&
                !QFile::exists(scratch.filePath(QLatin1String(kDumpEntry))))
                problem = Translate(QStringLiteral("The archive %1 holds no Hourvane database.")).arg(zip);
            if (!problem.isEmpty()) {
                PrintError(QString(problem).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                return int(ExitFailed);
            }
            // Entries are listed by name, hidden ones included.
            QStringList entries = QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            PrintLine(stdout, QStringLiteral("%1: every entry reads whole and the database in it is sound (%2); nothing "
                                             "was changed.")
                                  .arg(Native(zip), entries.join(QStringLiteral(", "))));
            return int(ExitOk);
        }
        // --check returns above without this test, so only a real restore needs an administrator.
        if (!AdministratorOnly(QStringLiteral("restore")))
            return int(ExitFailed);
        TerminalRestore dialogue(w.has("--yes"));
        return RestoreArchive(zip, dialogue) ? int(ExitOk) : int(ExitFailed);
    });
}

// ---------------------------------------------------------------- import

int Import(const Words& w, const TerminalSession& session)
{
    if (w.positional.size() != 2)
        return UsageMistake(QStringLiteral("import needs a TABLE and a FILE"));
    if (w.has("--header") && w.has("--no-header"))
        return UsageMistake(QStringLiteral("--header or --no-header, not both"));
    TableImportChoices choices;
    QString error;
    // Each of the three one-character options is written into its own optional field only when
    // given, so the others keep their defaults.
    for (const auto& [option, into] : {std::pair{"--separator", &choices.delimiter}, std::pair{"--qualifier", &choices.qualifier},
                                       std::pair{"--decimal", &choices.decimalSymbol}}) {
        if (!w.values.contains(QLatin1String(option)))
            continue;
        *into = OneCharacter(QLatin1String(option), w.value(option), &error);
        if (!*into)
            return UsageMistake(error);
    }
    // headers is set only when one of the two flags was given; otherwise it keeps its default.
    if (w.has("--header") || w.has("--no-header"))
        choices.headers = w.has("--header");
    choices.dateFormat = w.value("--date-format");
    choices.timeFormat = w.value("--time-format");
    choices.trueLiteral = w.value("--true");
    choices.falseLiteral = w.value("--false");
    const QString file = w.positional.at(1);
    return session([&] {
        const QString table = TableOrSay(QStringLiteral("import"), w.positional.first());
        if (table.isEmpty() || !AdministratorOnly(QStringLiteral("import")))
            return int(ExitFailed);
        QByteArray data;
        bool exists = false;
        // A missing file reports "cannot read"; a file that exists but fails to read reports
        // Read's own error.
        if (!AtomicFile::Read(file, &data, &error, &exists) || !exists) {
            PrintError(exists ? error : QStringLiteral("import: cannot read %1").arg(file));
            return int(ExitFailed);
        }
        // The encoding is detected from the bytes. The raw bytes are released once text holds the
        // decoded copy.
        const QString text = DecodeText(data, DetectTextEncoding(data));
        data = QByteArray();
        const CsvImportFormat format = ImportFormatFor(table, text, choices);
        // The data as it was stays in a backup, as before every change of many rows.
        const BackupRun backup = MakeBackup();
        if (!backup.refused.isEmpty() || !backup.outcome.ok) {
            PrintError((backup.refused.isEmpty() ? backup.outcome.error : backup.refused) +
                       QStringLiteral(" Nothing was imported."));
            return int(ExitFailed);
        }
        const CsvImportResult r = ImportCsvText(DM->Db(), table, text, format);
        if (!r) {
            PrintError(QString(r.message).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                       QStringLiteral(" Nothing was imported."));
            return int(ExitFailed);
        }
        PrintLine(stdout, QStringLiteral("%1 rows added to %2; the data before is kept in %3.")
                              .arg(r.rows)
                              .arg(table, Native(backup.outcome.zipFile)));
        return int(ExitOk);
    });
}

// ---------------------------------------------------------------- export

// The table's CSV to standard output as it is read, or to a file as one replacement.
bool WriteCsv(const QString& table, const TimeHistoryFilter* filter, const QString& output, qint64* rows)
{
    // "-" means standard output: each piece is written as it is produced, and a short fwrite makes
    // the callback return false.
    if (output == QLatin1String("-")) {
        const bool ok = WriteTableCsv(
            table, filter,
            [](const QByteArray& piece) {
                return std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout) == size_t(piece.size());
            },
            rows);
        if (!ok || std::fflush(stdout) != 0) {
            PrintError(QStringLiteral("export: standard output could not be written"));
            return false;
        }
        return true;
    }
    // Streamed into the atomic writer's temporary file: a full disk keeps an earlier export whole.
    const AtomicFile::Result r = AtomicFile::WriteStreamed(output, [&](QIODevice& out) {
        return WriteTableCsv(
            table, filter, [&](const QByteArray& piece) { return out.write(piece) == piece.size(); }, rows);
    });
    if (!r) {
        PrintError(r.error);
        return false;
    }
    return true;
}

bool StreamToStdout(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The file is copied through a 1 MiB buffer until read returns 0 or -1. A failed open or a
    // short write returns false.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = f.read(chunk.data(), chunk.size())) > 0;)
        if (std::fwrite(chunk.constData(), 1, size_t(n), stdout) != size_t(n))
            return false;
    return std::fflush(stdout) == 0;
}

int Export(const Words& w, const TerminalSession& session)
{
    if (w.positional.size() != 1)
        return UsageMistake(w.positional.isEmpty() ? QStringLiteral("export needs a TABLE")
                                                   : QStringLiteral("export takes one TABLE"));
    // Without --format the export is CSV.
    const QString format = w.values.value(QStringLiteral("--format"), QStringLiteral("csv"));
    static const QMap<QString, TimeExportFormat> recordFormats = {{QStringLiteral("json"), TimeExportFormat::Json},
                                                                  {QStringLiteral("ics"), TimeExportFormat::Calendar},
                                                                  {QStringLiteral("xlsx"), TimeExportFormat::Spreadsheet}};
    if (format != QLatin1String("csv") && !recordFormats.contains(format))
        return UsageMistake(QStringLiteral("--format is csv, json, ics or xlsx, not %1").arg(format));
    TimeHistoryFilter filter;
    filter.login = w.value("--user");
    filter.client = w.value("--client");
    filter.project = w.value("--project");
    filter.task = w.value("--task");
    // Dates must be ISO YYYY-MM-DD; an empty option leaves its bound unset.
    for (auto [option, date] : {std::pair{"--from", &filter.from}, std::pair{"--to", &filter.to}}) {
        const QString text = w.value(option);
        if (text.isEmpty())
            continue;
        *date = QDate::fromString(text, Qt::ISODate);
        if (!date->isValid())
            return UsageMistake(QStringLiteral("%1 is not a date (YYYY-MM-DD)").arg(text));
    }
    // Equal dates pass; only a start after the end is refused.
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to)
        return UsageMistake(QStringLiteral("--from is after --to"));
    // Any filter option given makes this true, by comparison with a default filter.
    const bool filtered = filter != TimeHistoryFilter{};
    const QString named = DataManagerTable(w.positional.first());
    // Only TimeHist and Archive take another format or a filter. An unknown name passes here and
    // is reported inside the session by TableOrSay.
    const bool timeTable = named == QLatin1String("TimeHist") || named == QLatin1String("Archive");
    if (!named.isEmpty() && !timeTable) {
        if (format != QLatin1String("csv"))
            return UsageMistake(QStringLiteral("--format %1 writes time records: the table is TimeHist or Archive").arg(format));
        if (filtered)
            return UsageMistake(QStringLiteral("--from, --to, --user, --client, --project and --task choose time records: "
                                               "the table is TimeHist or Archive"));
    }
    // The default output is the table name plus the format as extension, in the current folder:
    // "TimeHist.json". The value "-" means standard output.
    const QString output = w.values.value(QStringLiteral("-o"), named.isEmpty() ? QString() : named + QLatin1Char('.') + format);
    return session([&] {
        const QString table = TableOrSay(QStringLiteral("export"), w.positional.first());
        if (table.isEmpty())
            return int(ExitFailed);
        if (const QString refused = TableViewRefusal(table); !refused.isEmpty()) {
            PrintError(refused);
            return int(ExitFailed);
        }
        // A login that is no administrator exports its own time and no one else's.
        const QString held = RestrictedLogin();
        if (!held.isNull() && !filter.login.isEmpty() && filter.login.compare(held, Qt::CaseInsensitive) != 0) {
            PrintError(QStringLiteral("export: only administrators export another login's time (--user)"));
            return int(ExitFailed);
        }
        try {
            qint64 rows = 0;
            if (format == QLatin1String("csv")) {
                // Without a filter a null pointer is passed.
                if (!WriteCsv(table, filtered ? &filter : nullptr, output, &rows))
                    return int(ExitFailed);
            } else {
                TimeExportRequest request;
                request.table = table;
                request.filter = filter;
                TimeExportResult r;
                // Records for standard output are first written to a file in a scratch folder and
                // then copied out. The folder is removed at the end of this block.
                if (output == QLatin1String("-")) {
                    QTemporaryDir scratch;
                    const QString temp = scratch.filePath(QStringLiteral("export"));
                    r = WriteTimeRecords(request, recordFormats.value(format), temp);
                    // The copy to standard output is attempted only when writing succeeded.
                    if (r && !StreamToStdout(temp)) {
                        PrintError(QStringLiteral("export: standard output could not be written"));
                        return int(ExitFailed);
                    }
                } else {
                    r = ExportTimeRecords(request, recordFormats.value(format), output);
                }
                if (!r) {
                    PrintError(r.error);
                    return int(ExitFailed);
                }
                rows = r.records;
            }
            // The summary is printed only for a file, so standard output carries nothing but data
            // when it is the target.
            if (output != QLatin1String("-"))
                PrintLine(stdout, QStringLiteral("%1 rows of %2 written to %3.").arg(rows).arg(table, Native(output)));
        } catch (const DbError& e) {
            PrintError(e.message());
            return int(ExitFailed);
        }
        return int(ExitOk);
    });
}
}  // namespace

bool IsDataVerbWord(const QString& word)
{
    // Exactly the four verbs RunDataVerb dispatches.
    return word == QLatin1String("backup") || word == QLatin1String("restore") || word == QLatin1String("import") ||
           word == QLatin1String("export");
}

int RunDataVerb(const QStringList& words, const TerminalSession& session)
{
    const QString verb = words.value(0);
    struct Shape {
        const char* verb;
        QStringList valued, flags;
    };
    // Each verb's valued options and flags. Export lists both -o and --output, which Split stores
    // under -o.
    static const Shape shapes[] = {
        {"backup", {"--to"}, {}},
        {"restore", {}, {"--yes", "--check"}},
        {"import",
         {"--separator", "--qualifier", "--date-format", "--time-format", "--decimal", "--true", "--false"},
         {"--header", "--no-header"}},
        {"export", {"-o", "--output", "--format", "--from", "--to", "--user", "--client", "--project", "--task"}, {}},
    };
    for (const Shape& s : shapes) {
        if (verb != QLatin1String(s.verb))
            continue;
        QString error;
        // The verb itself is dropped before the split.
        const std::optional<Words> w = Split(verb, words.mid(1), s.valued, s.flags, &error);
        if (!w)
            return UsageMistake(error);
        if (verb == QLatin1String("backup"))
            return Backup(*w, session);
        if (verb == QLatin1String("restore"))
            return Restore(*w, session);
        if (verb == QLatin1String("import"))
            return Import(*w, session);
        return Export(*w, session);
    }
    // A word that names none of the four verbs is a usage mistake.
    return UsageMistake(QStringLiteral("%1 is no command").arg(verb));
}
