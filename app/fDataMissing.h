#pragma once
#include <QString>
#include <functional>

#include "app/DataFolderStart.h"
#include "ui/RecordWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Data missing": the data folder holds no database; the person types, browses or searches for
// one, or makes a blank one, or cancels the start.
class TfrmDataMissing : public TRecordWindow {
    Q_OBJECT
public:
    using BlankMaker = std::function<bool(const QString& folder, QString* error)>;
    // tablesExist: the folder test (none: no search offered); makeBlank: none when no blank
    // database can be made here ("&Default" is then off).
    TfrmDataMissing(const QString& dataPath, const QString& missingTables, TFolderSearch::FolderTest tablesExist,
                    BlankMaker makeBlank, QWidget* parent = nullptr);
    ~TfrmDataMissing() override;

    QString Folder() const;
    bool Searching() const;

protected:
    void FormShow() override;
    void done(int r) override;

private:
    void SearchClick();
    void DefaultClick();
    void BrowseClick();
    void SearchEnded(const QString& found, bool stopped);

    QString m_dataPath;
    QString m_missingTables;
    BlankMaker m_makeBlank;
    TFolderSearch* m_search = nullptr;
    enum class SearchState { Idle, Running, Paused } m_state = SearchState::Idle;
    QLabel* lblText;
    QLineEdit* edtDataPath;
    QPushButton* btnBrowse;
    QPushButton* btnSearch;
    QPushButton* btnDefault;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QLabel* pnlState;
    QLabel* pnlMessage;
};

// Shows the window for a data folder without tables; true with the folder the person confirmed
// (trimmed, with a delimiter), false when cancelled.
bool ShowDataMissingDialog(QString& dataPath, const QString& missingTables);
// The window again and again until the confirmed folder holds the tables; false when cancelled.
bool ChooseDataFolder(QString& dataPath);
