/*
 * Decides what a start does about the data folder and runs the background search for one.
 * PrepareDataFolder reads Config->DataPath and counts it ready unless DataFolderMissing finds an
 * SQLite folder whose database file is absent. Only a first start on the default folder gets a
 * blank database made. DataMissingText and TypedFolder build the data-missing window's message and
 * normalize what is typed into it. TFolderSearch walks tab-separated roots depth first on its own
 * QThread. It pauses on a wait condition, stops through m_stop, emits visiting at most every 40
 * ms, and emits finished with the first folder the test accepts, or empty.
 */
#include "app/DataFolderStart.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "base/DelimitedText.h"
#include "data/DM.h"
#include "data/DbFile.h"
#include "data/Engine.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

bool IsFirstStart(const TConfig& c)
{
    // A first start needs both files absent; either the all-users ini or the user's ini alone ends
    // it.
    return !QFileInfo::exists(c.CommonDefaultIniFile) && !QFileInfo::exists(c.DefaultIniFile);
}

QString DefaultDataFolder(const TConfig& c) { return c.AllUsersCommonDataPath + QStringLiteral("Data/"); }

bool DataFolderMissing(const QString& folder)
{
    // A server target is never reported missing here; it is left for the opening to judge.
    if (Engine::TargetOfFolder(folder).kind != Engine::Kind::SQLite)
        return false;
    // The header alone: no file means missing, and the opening says what is wrong with any other.
    return CheckDatabaseFileHeader(folder).state == DbFileCheck::Missing;
}

FolderStart PrepareDataFolder(bool firstStart)
{
    FolderStart s;
    const QString folder = Config->DataPath;
    if (!DataFolderMissing(folder)) {
        s.ready = true;
        return s;
    }
    // Outside a first start on the default folder, nothing is written: ready stays false and error
    // stays empty, leaving the choice to the caller.
    if (!firstStart || folder != DefaultDataFolder(*Config))
        return s;
    // madeBlank follows success. On failure, error holds whatever CreateBlankDatabase wrote to it.
    s.ready = CreateBlankDatabase(folder, &s.error);
    s.madeBlank = s.ready;
    return s;
}

QString MissingFolderRefusal(const QString& folder)
{
    return Translate(QStringLiteral("The data folder %1 holds no Hourvane database. Start Hourvane's window to "
                                    "choose another folder or to make a blank database there."))
        .arg(QDir::toNativeSeparators(folder));
}

void UseDataFolder(const QString& folder)
{
    // The trailing delimiter lets later paths be appended directly. The language file path is read
    // from Config after DataPath changes, so the order of these two steps matters.
    Config->DataPath = IncludeTrailingDelimiter(folder);
    if (Localizer)
        Localizer->LanguageFile = Config->LanguageFilePath();
}

QString DataMissingText(const QString& folder, const QString& missingTables, bool blankOffered)
{
    // Language files keep no blanks at the ends of a text: the pieces are joined here.
    const QChar space = QLatin1Char(' ');
    QString text;
    // An empty list gives the general wording and the literal "all" gives "All data files". Any
    // other text is shown as the list itself, followed by a line break.
    if (missingTables.isEmpty())
        text = Translate(QStringLiteral("At least some data files")) + space;
    else if (missingTables == QLatin1String("all"))
        text = Translate(QStringLiteral("All data files")) + space;
    else
        text = Translate(QStringLiteral("The following data files:")) + space + missingTables + QLatin1Char('\n');
    text += Translate(QStringLiteral("are missing from")) + space + QDir::toNativeSeparators(folder) +
            Translate(QStringLiteral(". Press cancel and attempt re-installation or enter new data folder location "
                                     "or enter a volume name and perform a search."));
    if (blankOffered)
        text += space + Translate(QStringLiteral("Press Default to setup a new blank database."));
    return text;
}

QString TypedFolder(const QString& text)
{
    const QString t = text.trimmed();
    // Blank input stays empty rather than turning into a lone delimiter.
    return t.isEmpty() ? t : IncludeTrailingDelimiter(t);
}

TFolderSearch::TFolderSearch(FolderTest test, QObject* parent) : QObject(parent), m_test(std::move(test)) {}

TFolderSearch::~TFolderSearch() { Stop(); }

bool TFolderSearch::Running() const { return m_thread && m_thread->isRunning(); }

void TFolderSearch::Start(const QString& roots)
{
    // Any earlier search is stopped and joined first, so at most one thread runs per object.
    Stop();
    m_stop = false;
    m_paused = false;
    // roots is captured by value, so the thread keeps its own copy.
    m_thread = QThread::create([this, roots] { Run(roots); });
    m_thread->start();
}

// Only the flag is set; the worker blocks at its next WaitWhilePaused, which it reaches before
// each subfolder.
void TFolderSearch::Pause() { m_paused = true; }

void TFolderSearch::Resume()
{
    // The flag is cleared under the mutex, so the worker cannot test m_paused and then sleep past
    // this wake.
    QMutexLocker lock(&m_mutex);
    m_paused = false;
    m_resumed.wakeAll();
}

void TFolderSearch::Stop()
{
    if (!m_thread)
        return;
    {
        QMutexLocker lock(&m_mutex);
        // m_stop is set under the mutex and the waiter is woken, so a paused worker returns and
        // wait() can join it before the delete. m_paused is then cleared so Paused() reads false.
        m_stop = true;
        m_resumed.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_paused = false;
}

bool TFolderSearch::WaitWhilePaused()
{
    QMutexLocker lock(&m_mutex);
    // The loop guards against spurious wakeups. Returning false on stop unwinds every Walk level.
    while (m_paused && !m_stop)
        m_resumed.wait(&m_mutex);
    return !m_stop;
}

void TFolderSearch::Run(const QString& roots)
{
    QString found;
    // Roots are tried in order as tab-separated fields: "/home\t/mnt" walks fields 0 and 1, then
    // field 2 comes back empty and ends the loop. A find or a stop also ends it.
    for (int i = 0; found.isEmpty() && !m_stop; ++i) {
        const QString root = GetDelimitedField(roots, QLatin1Char('\t'), i).trimmed();
        if (root.isEmpty())
            break;
        Walk(IncludeTrailingDelimiter(root), &found);
    }
    // A stopped search emits nothing, so finished always carries stopped == false.
    const bool stopped = m_stop;
    if (!stopped)
        emit finished(found, false);
}

bool TFolderSearch::Walk(const QString& folder, QString* found)
{
    // The kernel's own trees hold no data folder and never end; links could lead round in circles.
    static const QStringList kSkipped{QStringLiteral("/proc/"), QStringLiteral("/sys/"), QStringLiteral("/dev/")};
    QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString& name : names) {
        if (!WaitWhilePaused())
            return false;
        const QString sub = folder + name + QLatin1Char('/');
        // sub ends in "/" and is matched whole, so only those exact top-level trees are skipped,
        // as reached from the root "/".
        if (kSkipped.contains(sub))
            continue;
        // Every folder is shown, but not faster than a person can read: a whole disk would flood
        // the window's event queue.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // m_lastShown is used only on the search thread. At 40 ms it allows about 25 visiting
        // signals a second.
        if (now - m_lastShown >= 40) {
            m_lastShown = now;
            emit visiting(sub);
        }
        // Each folder is tested before its own subfolders, so the first match in depth-first order
        // wins.
        if (m_test(sub)) {
            *found = sub;
            return true;
        }
        // false also comes back after a stop; Run tells the two apart through m_stop.
        if (Walk(sub, found))
            return true;
    }
    return false;
}
