#pragma once
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class TConfig;

// What a start does about the data folder before it opens the database: the window and the
// command line follow the same rules, and nothing is written into a folder nobody accepted.

// No settings file of this computer or this user yet: a newcomer's very first start.
bool IsFirstStart(const TConfig& config);
// Where a first start puts the blank database.
QString DefaultDataFolder(const TConfig& config);
// True when the folder's own database file is not there (a server database is the opening's
// business: an empty one gets its tables then).
bool DataFolderMissing(const QString& folder);

struct FolderStart {
    bool ready = false;  // the folder can be opened (or it is a server's, which the opening judges)
    bool madeBlank = false;
    QString error;  // the blank database could not be made
};
// A first start on the default folder gets its blank database; any other folder without one is
// left alone, for the person to choose (the window) or to be told (the command line).
FolderStart PrepareDataFolder(bool firstStart);
// The command line's refusal, naming the folder: it cannot ask for another one.
QString MissingFolderRefusal(const QString& folder);
// Takes the folder as the data folder for this run (its language file too); the opening saves it.
void UseDataFolder(const QString& folder);

// The data-missing window's rules.
// The explanation: which files are missing from where, and what the person can do.
QString DataMissingText(const QString& folder, const QString& missingTables, bool blankOffered);
// A typed folder as the program keeps it: trimmed, with a delimiter at the end.
QString TypedFolder(const QString& text);

// The search for a folder holding the tables: the roots (tab-separated) one after the other, each
// walked depth first below it, on a thread of its own. Its signals come from that thread; a
// receiver in the window's thread gets them queued, so the search never touches a widget.
class TFolderSearch : public QObject {
    Q_OBJECT
public:
    using FolderTest = std::function<bool(const QString&)>;
    explicit TFolderSearch(FolderTest test, QObject* parent = nullptr);
    ~TFolderSearch() override;

    void Start(const QString& roots);
    void Pause();
    void Resume();
    // Ends a running search and waits for its thread; no signal of it comes after.
    void Stop();
    bool Running() const;
    bool Paused() const { return m_paused; }

signals:
    void visiting(const QString& folder);
    // found is empty when no root held the tables or the search was stopped.
    void finished(const QString& found, bool stopped);

private:
    void Run(const QString& roots);
    bool Walk(const QString& folder, QString* found);
    bool WaitWhilePaused();
    FolderTest m_test;
    QThread* m_thread = nullptr;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_paused{false};
    QMutex m_mutex;
    QWaitCondition m_resumed;
    qint64 m_lastShown = 0;
};
