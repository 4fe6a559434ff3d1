/*
 * Implements the 'Data missing' window, where the person types or browses to a data folder, runs a
 * folder search or makes a blank database; OK or Cancel ends the dialog. The search is an optional
 * TFolderSearch whose visiting and finished signals drive the status bar, while m_state tracks
 * Idle, Running and Paused. Closing stops a running search and returns the state to Idle.
 * ShowDataMissingDialog runs the window once, and ChooseDataFolder repeats it until the folder
 * holds tables.
 */
#include "app/fDataMissing.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "data/DM.h"
#include "settings/Localizer.h"
#include "ui/LangTemplate.h"

namespace {
// Translates a UTF-8 literal; used for the texts set while the window runs.
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }
}  // namespace

TfrmDataMissing::TfrmDataMissing(const QString& dataPath, const QString& missingTables,
                                 TFolderSearch::FolderTest tablesExist, BlankMaker makeBlank, QWidget* parent)
    : TRecordWindow(parent), m_dataPath(dataPath), m_missingTables(missingTables), m_makeBlank(std::move(makeBlank))
{
    setObjectName(QStringLiteral("frmDataMissing"));
    setWindowTitle(QStringLiteral("Data missing"));
    SetPlaceKept(false);
    // Without a folder test there is no search object, so the Search button is hidden and
    // SearchClick does nothing.
    if (tablesExist)
        m_search = new TFolderSearch(std::move(tablesExist), this);

    auto* lay = new QVBoxLayout(this);
    // The explanation wraps: the window grows to the height its lines need.
    lay->setSizeConstraint(QLayout::SetMinimumSize);
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    // The fixed minimum width is what the wrapped text's height is measured against.
    lblText->setMinimumWidth(520);
    lay->addWidget(lblText);

    auto* lblDataPath = new QLabel(QStringLiteral("&Location of data folder"), this);
    lblDataPath->setObjectName(QStringLiteral("lblDataPath"));
    lay->addWidget(lblDataPath);
    auto* row = new QHBoxLayout;
    edtDataPath = new QLineEdit(this);
    edtDataPath->setObjectName(QStringLiteral("edtDataPath"));
    edtDataPath->setAccessibleName(QStringLiteral("Location of data folder"));
    lblDataPath->setBuddy(edtDataPath);
    row->addWidget(edtDataPath, 1);
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setToolTip(QStringLiteral("Choose the data folder"));
    row->addWidget(btnBrowse);
    lay->addLayout(row);

    auto* buttons = new QHBoxLayout;
    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setToolTip(QStringLiteral("Search for Data Folder"));
    btnDefault = new QPushButton(QStringLiteral("&Default"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnDefault->setToolTip(QStringLiteral("Re-create Data Folder"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Quit and Save Changes"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Quit and Do Not Save Changes"));
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    pnlState = new QLabel(this);
    pnlState->setObjectName(QStringLiteral("pnlState"));
    pnlState->setMinimumWidth(80);
    pnlMessage = new QLabel(this);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    // Plain text, so folder names shown here are never read as markup.
    pnlMessage->setTextFormat(Qt::PlainText);
    status->addWidget(pnlState);
    status->addWidget(pnlMessage, 1);
    lay->addWidget(status);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmDataMissing::SearchClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmDataMissing::DefaultClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmDataMissing::BrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (m_search) {
        // Queued from the search's thread: only this thread touches the widgets.
        connect(m_search, &TFolderSearch::visiting, this, [this](const QString& folder) {
            // Reports that arrive after the search was stopped or ended are dropped.
            if (m_state != SearchState::Idle)
                pnlMessage->setText(folder);
        });
        connect(m_search, &TFolderSearch::finished, this, &TfrmDataMissing::SearchEnded);
    }
    edtDataPath->setText(m_dataPath);
}

TfrmDataMissing::~TfrmDataMissing()
{
    // Stops a search still running so it cannot report to a destroyed window.
    if (m_search)
        m_search->Stop();
}

QString TfrmDataMissing::Folder() const { return TypedFolder(edtDataPath->text()); }

bool TfrmDataMissing::Searching() const { return m_state != SearchState::Idle; }

void TfrmDataMissing::FormShow()
{
    QApplication::setActiveWindow(this);
    raise();
    // Default is offered only when a blank-database maker was given, and the explanation is built
    // to match that.
    btnDefault->setEnabled(bool(m_makeBlank));
    lblText->setText(DataMissingText(m_dataPath, m_missingTables, btnDefault->isEnabled()));
    edtDataPath->setText(m_dataPath);
    btnSearch->setVisible(m_search != nullptr);
    // The window is resized after the text is set, because the wrapped height of the text changes
    // its size.
    adjustSize();
}

void TfrmDataMissing::done(int r)
{
    // A search left running would outlive the window and report to nothing.
    if (m_search && m_state != SearchState::Idle) {
        // The state returns to Idle before done, so SearchEnded ignores a finished signal still
        // queued.
        m_search->Stop();
        m_state = SearchState::Idle;
        btnSearch->setText(Tr("&Search"));
        pnlState->clear();
    }
    TRecordWindow::done(r);
}

void TfrmDataMissing::SearchClick()
{
    if (!m_search)
        return;
    // Each click moves one step: Idle starts the search (button reads Stop), Running pauses it
    // (Resume), and Paused resumes it (Stop).
    switch (m_state) {
    case SearchState::Idle:
        // An empty path starts no search, and the state stays Idle.
        if (edtDataPath->text().trimmed().isEmpty()) {
            pnlMessage->setText(Tr("You must enter a search path."));
            return;
        }
        m_state = SearchState::Running;
        pnlState->setText(Tr("Searching:"));
        btnSearch->setText(Tr("&Stop"));
        m_search->Start(edtDataPath->text());
        break;
    case SearchState::Running:
        m_search->Pause();
        m_state = SearchState::Paused;
        btnSearch->setText(Tr("&Resume"));
        break;
    case SearchState::Paused:
        m_search->Resume();
        m_state = SearchState::Running;
        btnSearch->setText(Tr("&Stop"));
        break;
    }
}

void TfrmDataMissing::SearchEnded(const QString& found, bool stopped)
{
    // A finished report while Idle, or one with stopped set, belongs to a search already ended
    // here.
    if (m_state == SearchState::Idle || stopped)
        return;  // a report of a search already stopped
    m_state = SearchState::Idle;
    m_search->Stop();  // its thread has ended: released
    pnlState->clear();
    btnSearch->setText(Tr("&Search"));
    // When nothing is found the typed path stays; a hit replaces it, so OK then confirms the found
    // folder.
    if (found.isEmpty()) {
        pnlMessage->setText(Tr("No data files could be found anywhere in:") + QLatin1Char(' ') + edtDataPath->text());
    } else {
        pnlMessage->setText(Tr("Data found in:") + QLatin1Char(' ') + found);
        edtDataPath->setText(found);
    }
}

void TfrmDataMissing::DefaultClick()
{
    if (!m_makeBlank)
        return;
    // The maker gets the folder as Folder() returns it, not the raw text of the box.
    const QString folder = Folder();
    if (folder.isEmpty()) {
        pnlMessage->setText(Tr("You must enter a data folder location."));
        return;
    }
    QString error;
    bool made = false;
    try {
        // An exception and a false result are reported differently: the first with its own
        // message, the second with the maker's error text.
        made = m_makeBlank(folder, &error);
    } catch (const std::exception& e) {
        pnlMessage->setText(Tr("Error in Extract.") + QLatin1Char(' ') + QString::fromUtf8(e.what()));
        return;
    }
    if (made)
        pnlMessage->setText(Tr("Database re-created."));
    else
        pnlMessage->setText(Tr("Error:") + QLatin1Char(' ') + error + QLatin1Char(' ') +
                            Tr("Not all tables could be restored. Make sure no one else is using the software."));
}

void TfrmDataMissing::BrowseClick()
{
    // The dialog starts in the current folder; Cancel returns an empty string, which leaves the
    // box as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, Tr("Location of data folder"), Folder());
    if (!chosen.isEmpty())
        edtDataPath->setText(TypedFolder(chosen));
}

bool ShowDataMissingDialog(QString& dataPath, const QString& missingTables)
{
    // The real folder test and the blank-database maker are both passed, so Search and Default are
    // offered.
    TfrmDataMissing frm(dataPath, missingTables, &TablesExist, &CreateBlankDatabase);
    if (frm.exec() != QDialog::Accepted)
        return false;
    // dataPath changes only on OK; Cancel leaves the caller's value.
    dataPath = frm.Folder();
    return true;
}

bool ChooseDataFolder(QString& dataPath)
{
    do {
        // No table list is passed. The window shows again while the confirmed folder still lacks
        // tables, and the loop stops at the first Cancel.
        if (!ShowDataMissingDialog(dataPath, {}))
            return false;
    } while (!TablesExist(dataPath));
    return true;
}

// Registers the window for the language-file template with empty texts and the real folder test
// and maker.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmDataMissing"), [] { return new TfrmDataMissing(QString(), QString(), &TablesExist, &CreateBlankDatabase); });
