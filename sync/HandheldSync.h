#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Time recorded on a handheld device comes back into the time table: the user's client, project
// and task lists go to the device, its time-entry program is started with the user's login, and
// the time records it writes are copied back and inserted in one transaction.

// What the sync needs of a device. Device paths use "\" as the device does.
class HandheldDevice {
public:
    virtual ~HandheldDevice() = default;
    // Opens the connection and reads the device's system information; false: no device.
    virtual bool Connect() = 0;
    // The device's folder for programs; empty when it reports none.
    virtual QString ProgramFolder() = 0;
    // A text value of a key of the device's registry; empty when there is none.
    virtual QString RegistryText(const QString& key, const QString& value) = 0;
    // The names of the files of a device folder that match a name.
    virtual QStringList FindFiles(const QString& folder, const QString& name) = 0;
    // Each true when done.
    virtual bool CopyToDevice(const QString& localFile, const QString& deviceFolder) = 0;
    virtual bool CopyFromDevice(const QString& deviceFile, const QString& localFolder) = 0;
    virtual bool DeleteFile(const QString& deviceFile) = 0;
    // Starts a program on the device with a command line (not waiting for it); false when it
    // could not be started.
    virtual bool Run(const QString& commandLine) = 0;
};

// A device reached as a folder: a mounted device, or any folder standing in for its file system
// ("\My Documents\x" is <root>/My Documents/x). It has no registry. Running a program runs the
// configured command with the program's path in the folder, "/S" and the login as arguments,
// in the root folder (and HOURVANE_DEVICE_ROOT names it).
class FolderDevice : public HandheldDevice {
public:
    FolderDevice(QString root, QString command) : m_root(std::move(root)), m_command(std::move(command)) {}
    bool Connect() override;
    QString ProgramFolder() override;
    QString RegistryText(const QString& key, const QString& value) override;
    QStringList FindFiles(const QString& folder, const QString& name) override;
    bool CopyToDevice(const QString& localFile, const QString& deviceFolder) override;
    bool CopyFromDevice(const QString& deviceFile, const QString& localFolder) override;
    bool DeleteFile(const QString& deviceFile) override;
    bool Run(const QString& commandLine) override;
    // The local path of a device path.
    QString LocalPath(const QString& devicePath) const;

private:
    QString m_root, m_command;
};

// How a sync ended: the words for the user (empty when there is nothing to say), with the
// caption and kind of box.
struct SyncOutcome {
    enum Kind { Done, Warning, Error } kind = Done;
    QString text;
    int imported = 0;  // the number of lines of the device's file, blank ones too
};

// Waits so many seconds (the window keeps its events going meanwhile; tests skip ahead).
using SyncWait = std::function<void(int seconds)>;

// The whole sync for the login, the lists and the copied file kept in the data folder.
SyncOutcome SyncWithHandheld(HandheldDevice& device, const QString& loginID, const SyncWait& wait);

// The lists' file names, the program and the file the device writes.
inline constexpr const char* kHandheldLists[] = {"clientsce.csv", "projectsce.csv", "tasksce.csv"};
inline constexpr const char* kHandheldTimeFile = "timehistce.csv";
