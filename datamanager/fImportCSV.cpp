/*
 * Import wizard that reads a delimited text file and loads it into a chosen database table. It has
 * four stacked pages: field delimiter with a preview, date and number formats, target table, and
 * the file's columns arranged to match the table. Import reads and decodes the file, guesses the
 * delimiter and formats, and fills the preview. Next hands each page to its Take method, which
 * stores the choices in member fields and must succeed before the next page shows. Finish writes
 * the arranged grid to a comma-separated temporary file and passes it to ImportCsvFile with the
 * format built from those fields.
 */
#include "datamanager/fImportCSV.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/Shell.h"
#include "base/AtomicFile.h"
#include "base/DelimitedText.h"
#include "base/Prompt.h"
#include "base/TextFileCodec.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "datamanager/CsvFormats.h"
#include "ui/MFStringGrid.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registers a factory under the wizard's object name that builds it with no data module and no
// start folder.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmImportCSV"), [] { return new TfrmImportCSV(nullptr, QString()); });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// Number of file lines the delimiter page previews.
constexpr int kPreviewLines = 25;

QLabel* Buddy(const char* text, QWidget* w, QWidget* parent)
{
    auto* l = new QLabel(Tr(text), parent);
    l->setBuddy(w);
    // Named after its box, so that a language file reaches it.
    l->setObjectName(QStringLiteral("lbl") + w->objectName().mid(3));
    // The accessible name is the label text without its shortcut marker, so "Text &Qualifier:"
    // gives "Text Qualifier:", and the label of cboQualifier is named "lblQualifier".
    w->setAccessibleName(l->text().remove(u'&'));
    return l;
}

// First character of s, or def when s is empty; the Take methods use it so an empty box keeps a
// default.
QChar FirstOr(const QString& s, QChar def) { return s.isEmpty() ? def : s[0]; }
}  // namespace

TfrmImportCSV::TfrmImportCSV(TDM* dm, const QString& startFolder, QWidget* parent)
    : TRecordWindow(parent), m_dm(dm), m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("frmImportCSV"));
    setWindowTitle(Tr("Import Text Wizard"));
    setModal(true);
    // The locale's decimal point, or '.' when the locale gives none.
    DecimalSymbol = QLocale().decimalPoint().isEmpty() ? u'.' : QLocale().decimalPoint()[0];

    pages = new QStackedWidget(this);
    // The build order is the page order: btnNextClick moves to page + 1, and ShowPage indexes the
    // pages by the pg constants.
    BuildDelimiterPage();
    BuildDatesPage();
    BuildTablePage();
    BuildArrangePage();

    auto* buttons = new QDialogButtonBox(this);
    const auto button = [&](const char* name, const char* text) {
        auto* b = buttons->addButton(Tr(text), QDialogButtonBox::ActionRole);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btnBack = button("btnBack", "&Back");
    btnNext = button("btnNext", "&Next");
    btnFinish = button("btnFinish", "&Finish");
    btnCancel = button("btnCancel", "&Cancel");
    btnNext->setDefault(true);
    connect(btnBack, &QPushButton::clicked, this, &TfrmImportCSV::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmImportCSV::btnNextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmImportCSV::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(pages, 1);
    main->addWidget(buttons);
    resize(640, 480);

    // The locale's date layout gives the defaults.
    const QLocale loc;
    const QString shortDate = loc.dateFormat(QLocale::ShortFormat);
    // A locale date order the list lacks leaves index -1, which TakeDatesPage refuses until the
    // user picks one.
    const int order = cboDateOrder->findText(DateOrderOfFormat(shortDate));
    cboDateOrder->setCurrentIndex(order);
    QString dateSep;
    // The date delimiter is the first non-letter in the short date format, for example '.' for
    // "dd.MM.yyyy"; it is '/' when there is none.
    for (QChar c : shortDate)
        if (!c.isLetter()) {
            dateSep = c;
            break;
        }
    edtDateDelimiter->setText(dateSep.isEmpty() ? QStringLiteral("/") : dateSep);
    QString timeSep = QStringLiteral(":");
    // The time delimiter is the first character of the short time format that is neither a letter
    // nor a space, for example ':' for "HH:mm"; ':' stays when none is found.
    for (QChar c : loc.timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != u' ') {
            timeSep = c;
            break;
        }
    edtTimeDelimiter->setText(timeSep);
    edtDecimal->setText(QString(DecimalSymbol));
    // Both tests ignore case, so "MM" also counts as leading zeros in dates, while "M/d/yy" turns
    // both boxes off.
    chkFourDigitYears->setChecked(shortDate.contains(QLatin1String("yyyy"), Qt::CaseInsensitive));
    chkLeadingZerosDates->setChecked(shortDate.contains(QLatin1String("mm"), Qt::CaseInsensitive));

    QStringList tables = AllTables();
    tables.sort(Qt::CaseInsensitive);
    lstTables->addItems(tables);

    ShowPage(pgDelimiter);
}

void TfrmImportCSV::BuildDelimiterPage()
{
    auto* page = new QWidget(pages);
    auto* box = new QGroupBox(Tr("Choose the delimiter that separates your fields"), page);
    rbTab = new QRadioButton(Tr("&Tab"), box);
    rbSemicolon = new QRadioButton(Tr("&Semicolon"), box);
    rbComma = new QRadioButton(Tr("C&omma"), box);
    rbSpace = new QRadioButton(Tr("S&pace"), box);
    rbOther = new QRadioButton(Tr("O&ther"), box);
    edtOther = new QLineEdit(box);
    edtOther->setMaxLength(1);
    edtOther->setFixedWidth(40);
    edtOther->setAccessibleName(Tr("Other delimiter"));
    auto* group = new QButtonGroup(page);
    auto* row = new QHBoxLayout(box);
    // Button IDs 0 to 4 follow the radio order; the handler ignores the ID and rereads the buttons
    // through ChosenDelimiter.
    int id = 0;
    for (QRadioButton* rb : {rbTab, rbSemicolon, rbComma, rbSpace, rbOther}) {
        group->addButton(rb, id++);
        row->addWidget(rb);
    }
    row->addWidget(edtOther);
    row->addStretch();
    connect(group, &QButtonGroup::idClicked, this, [this] { DelimiterChosen(); });
    // Typing in the Other box changes the delimiter only while Other is the chosen button.
    connect(edtOther, &QLineEdit::textEdited, this, [this] {
        if (rbOther->isChecked())
            DelimiterChosen();
    });

    cboQualifier = new QComboBox(page);
    cboQualifier->setObjectName(QStringLiteral("cboQualifier"));
    cboQualifier->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("{none}")});
    cboQualifier->setProperty("tag", -1);  // the wizard reads these items back as values
    chkFirstRow = new QCheckBox(Tr("First &Row Contains Field Names"), page);
    // Toggling only redraws the preview; the choice is read into FirstRowContainsFieldNames when
    // Next leaves the page.
    connect(chkFirstRow, &QCheckBox::toggled, this, [this] { RefreshPreview(); });
    sgPreview = new TMFStringGrid(page);
    sgPreview->setObjectName(QStringLiteral("sgPreview"));
    sgPreview->SetFixedRows(0);
    sgPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPreview->NewRowOnKeyDown = TMFStringGrid::kdNever;
    sgPreview->setAccessibleName(Tr("Preview"));

    auto* qual = new QHBoxLayout;
    qual->addWidget(Buddy("Text &Qualifier:", cboQualifier, page));
    qual->addWidget(cboQualifier);
    qual->addSpacing(24);
    qual->addWidget(chkFirstRow);
    qual->addStretch();
    auto* l = new QVBoxLayout(page);
    l->addWidget(box);
    l->addLayout(qual);
    l->addWidget(sgPreview, 1);
    pages->addWidget(page);
}

void TfrmImportCSV::BuildDatesPage()
{
    auto* page = new QWidget(pages);
    cboDateOrder = new QComboBox(page);
    cboDateOrder->setObjectName(QStringLiteral("cboDateOrder"));
    cboDateOrder->addItems({"DMY", "DYM", "MDY", "MYD", "YDM", "YMD"});
    cboDateOrder->setProperty("tag", -1);  // codes the wizard reads back
    cboTimeFormat = new QComboBox(page);
    cboTimeFormat->setObjectName(QStringLiteral("cboTimeFormat"));
    cboTimeFormat->setEditable(true);
    cboTimeFormat->addItems(FormatCandidates().timeFormats);
    cboTimeFormat->setCurrentText(QStringLiteral("h:m:s"));
    cboTimeFormat->setProperty("tag", -1);
    // A maxLength of 0 leaves the box without a limit, which the true and false literals use.
    const auto edit = [page](const char* name, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        if (maxLength)
            e->setMaxLength(maxLength);
        return e;
    };
    edtDateDelimiter = edit("edtDateDelimiter", 1);
    edtTimeDelimiter = edit("edtTimeDelimiter", 1);
    edtDecimal = edit("edtDecimal", 1);
    edtTrue = edit("edtTrue", 0);
    edtFalse = edit("edtFalse", 0);
    edtTrue->setText(TrueLiteral);
    edtFalse->setText(FalseLiteral);
    chkFourDigitYears = new QCheckBox(Tr("Four Digit &Years"), page);
    chkLeadingZerosDates = new QCheckBox(Tr("Leading &Zeros In Dates"), page);
    chkLeadingZerosTimes = new QCheckBox(Tr("Leading Z&eros In Times"), page);

    auto* form = new QFormLayout;
    form->addRow(Buddy("Date &Order:", cboDateOrder, page), cboDateOrder);
    form->addRow(Buddy("Date De&limiter:", edtDateDelimiter, page), edtDateDelimiter);
    form->addRow(Buddy("Time Format:", cboTimeFormat, page), cboTimeFormat);
    form->addRow(Buddy("Time Deli&miter:", edtTimeDelimiter, page), edtTimeDelimiter);
    form->addRow(Buddy("Decimal Sym&bol:", edtDecimal, page), edtDecimal);
    form->addRow(Buddy("True Literal:", edtTrue, page), edtTrue);
    form->addRow(Buddy("False Literal:", edtFalse, page), edtFalse);
    auto* checks = new QVBoxLayout;
    checks->addWidget(chkFourDigitYears);
    checks->addWidget(chkLeadingZerosDates);
    checks->addWidget(chkLeadingZerosTimes);
    checks->addStretch();
    auto* l = new QHBoxLayout(page);
    l->addLayout(form);
    l->addSpacing(24);
    l->addLayout(checks);
    l->addStretch();
    pages->addWidget(page);
}

void TfrmImportCSV::BuildTablePage()
{
    auto* page = new QWidget(pages);
    lstTables = new QListWidget(page);
    lstTables->setObjectName(QStringLiteral("lstTables"));
    lstTables->setProperty("tag", -1);  // table names
    auto* label = new QLabel(
        Tr("Where would you like to store your data? Select the desired table from the list below."), page);
    label->setWordWrap(true);
    label->setBuddy(lstTables);
    lstTables->setAccessibleName(Tr("Tables"));
    // Double-clicking a table acts as Next, through the same TakeTablePage check.
    connect(lstTables, &QListWidget::itemDoubleClicked, this, &TfrmImportCSV::btnNextClick);
    auto* l = new QVBoxLayout(page);
    l->addWidget(label);
    l->addWidget(lstTables, 1);
    pages->addWidget(page);
}

void TfrmImportCSV::BuildArrangePage()
{
    auto* page = new QWidget(pages);
    grdTable = new QTableView(page);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTable->verticalHeader()->hide();
    grdTable->setAccessibleName(Tr("Table columns"));
    sgData = new TMFStringGrid(page);
    sgData->setObjectName(QStringLiteral("sgData"));
    sgData->SortOnTitleClick = TMFStringGrid::tcNone;
    sgData->setAccessibleName(Tr("File columns"));
    sgData->horizontalHeader()->setSectionsMovable(true);
    sgData->setContextMenuPolicy(Qt::CustomContextMenu);
    sgData->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Positions are mapped into sgData's own coordinates, because GridMenu maps from sgData to the
    // screen.
    connect(sgData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { GridMenu(sgData->viewport()->mapTo(sgData, p)); });
    connect(sgData->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // A right-click on the header first makes row 0 of that column current, so the menu acts
        // on the clicked column.
        sgData->setCurrentIndex(sgData->model()->index(0, sgData->horizontalHeader()->logicalIndexAt(p)));
        GridMenu(sgData->horizontalHeader()->mapTo(sgData, p));
    });
    // A dragged column moves its cells, so the file keeps the order the user sees.
    connect(sgData->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        QHeaderView* h = sgData->horizontalHeader();
        // The header's own move is undone with its signals blocked, so this handler does not run
        // again, and then the grid moves the cells. The visual and logical orders stay the same:
        // dragging column 3 to position 1 moves column 3's data to index 1.
        const QSignalBlocker block(h);
        h->moveSection(to, from);
        sgData->MoveColumn(from, to);
        sgData->selectColumn(to);
    });
    auto* upper = new QLabel(Tr("Table:"), page);
    upper->setBuddy(grdTable);
    auto* lower = new QLabel(Tr("File (drag the columns into the table's order):"), page);
    lower->setBuddy(sgData);
    auto* l = new QVBoxLayout(page);
    l->addWidget(upper);
    l->addWidget(grdTable, 1);
    l->addWidget(lower);
    l->addWidget(sgData, 2);
    pages->addWidget(page);
}

void TfrmImportCSV::GridMenu(const QPoint& pos)
{
    // With no current cell the column is -1, and the menu then acts on column 0.
    const int col = std::max(0, sgData->currentIndex().column());
    QMenu menu(this);
    menu.addAction(Tr("Insert column &before"), this, [this, col] { sgData->InsertColumn(col); });
    menu.addAction(Tr("Insert column &after"), this, [this, col] { sgData->InsertColumnAfter(col); });
    menu.addAction(Tr("&Delete column"), this, [this, col] { sgData->DeleteColumn(col); });
    menu.exec(sgData->mapToGlobal(pos));
}

int TfrmImportCSV::CurrentPage() const { return pages->currentIndex(); }

void TfrmImportCSV::ShowPage(int page)
{
    pages->setCurrentIndex(page);
    // Back is off on the first page, and Next and Finish swap on the last; the default button
    // follows, so Enter advances or finishes.
    btnBack->setEnabled(page > pgDelimiter);
    btnNext->setEnabled(page < pgArrange);
    btnFinish->setEnabled(page == pgArrange);
    (page == pgArrange ? btnFinish : btnNext)->setDefault(true);
}

bool TfrmImportCSV::Import(const QString& fileName)
{
    QString file = fileName;
    // With no file given, a file dialog asks for one, starting in m_startFolder; a cancel returns
    // false.
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(
            this, Tr("Import Text Wizard"), m_startFolder,
            Tr("Text files (*.txt *.csv *.tab *.asc)") + QStringLiteral(";;") + Tr("All files (*)"));
    if (file.isEmpty())
        return false;
    QByteArray data;
    QString error;
    if (!AtomicFile::Read(file, &data, &error)) {
        ShowMessageBox(error, MsgIcon::Error);
        return false;
    }
    // The encoding is detected from the bytes, then the text is split into lines used by both the
    // preview and the arrange grid.
    const QString text = DecodeText(data, DetectTextEncoding(data));
    slFile = DelimitedTextLines(text);
    // The delimiter is guessed only when none is set yet. A guess of Other checks that button but
    // leaves FieldDelimiter unset, so DetectFormats does nothing and the preview splits on commas
    // until the user chooses.
    if (FieldDelimiter.isNull()) {
        const QString guess = GuessFieldDelimiter(text);
        QRadioButton* rb = guess == QLatin1String("Tab")         ? rbTab
                           : guess == QLatin1String("Semicolon") ? rbSemicolon
                           : guess == QLatin1String("Comma")     ? rbComma
                           : guess == QLatin1String("Space")     ? rbSpace
                                                                 : rbOther;
        rb->setChecked(true);
        if (rb != rbOther)
            FieldDelimiter = ChosenDelimiter();
    }
    DetectFormats();
    RefreshPreview();
    return true;
}

int TfrmImportCSV::Execute()
{
    // A cancelled or unreadable file ends the wizard as Rejected before it is shown.
    if (!Import())
        return QDialog::Rejected;
    return exec();
}

QChar TfrmImportCSV::ChosenDelimiter() const
{
    if (rbTab->isChecked())
        return u'\t';
    if (rbSemicolon->isChecked())
        return u';';
    if (rbComma->isChecked())
        return u',';
    if (rbSpace->isChecked())
        return u' ';
    return FirstOr(edtOther->text(), u',');
}

void TfrmImportCSV::DelimiterChosen()
{
    // Preview columns go back to 64 pixels first, because FillGrid only widens columns; a wide
    // column from the previous delimiter would otherwise stay wide.
    for (int c = 0; c < sgPreview->ColCount(); ++c)
        sgPreview->setColumnWidth(c, 64);
    FieldDelimiter = ChosenDelimiter();
    RefreshPreview();
}

void TfrmImportCSV::DetectFormats()
{
    if (FieldDelimiter.isNull())
        return;
    // Records which delimiter these guesses were made with, so TakeDelimiterPage knows when to
    // redo them.
    m_detectedWith = FieldDelimiter;
    const FormatCandidates c = ::DetectFormats(slFile, FieldDelimiter);
    // The first candidate of each kind is taken and an empty list keeps what the box had; a date
    // order missing from the combo sets index -1.
    if (!c.dateOrders.isEmpty())
        cboDateOrder->setCurrentIndex(cboDateOrder->findText(c.dateOrders.first()));
    if (!c.timeFormats.isEmpty())
        cboTimeFormat->setCurrentText(c.timeFormats.first());
    if (!c.dateDelimiter.isEmpty())
        edtDateDelimiter->setText(c.dateDelimiter);
    chkLeadingZerosTimes->setChecked(c.leadingZerosInTimes);
}

void TfrmImportCSV::FillGrid(TMFStringGrid* grid, const QStringList& lines, bool titles)
{
    grid->Clear();
    if (lines.isEmpty())
        return;
    const QChar delim = FieldDelimiter.isNull() ? u',' : FieldDelimiter;
    // The first line fixes the column count, at least 1. Later lines lose extra cells and may keep
    // fewer: with three fields in the first line, a five-field line keeps its first three.
    const int cols = std::max(1, CountDelimitedFields(lines.first(), delim));
    QStringList titleRow;
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines.size()) + 1);
    std::vector<int> longest(size_t(cols), 0);
    for (int i = 0; i < lines.size(); ++i) {
        QStringList cells = SplitDelimitedLine(lines[i], delim);
        while (cells.size() > cols)
            cells.removeLast();
        for (int c = 0; c < cells.size(); ++c)
            longest[size_t(c)] = std::max(longest[size_t(c)], int(cells[c].size()));
        // The first line becomes the title row only when titles are asked for and the grid has a
        // fixed row; otherwise it stays an ordinary row.
        if (i == 0 && titles && grid->FixedRows() > 0)
            titleRow = std::move(cells);
        else
            rows.push_back(std::move(cells));
    }
    // The grid counts one row more than the file has lines, title row included.
    while (int(rows.size()) < lines.size() + 1 - grid->FixedRows())
        rows.emplace_back();
    // Ten lines with a title row and one fixed row give 9 data rows plus one empty row; 25 preview
    // lines with no fixed row give 26 rows.
    grid->SetContents(cols, titleRow, std::move(rows));
    // Wide enough for the longest cell, never narrower; a very long field does not take the screen.
    for (int c = 0; c < cols; ++c)
        if (8 * longest[size_t(c)] > grid->columnWidth(c))
            grid->setColumnWidth(c, std::min(8 * longest[size_t(c)], 400));
    // Widths use 8 pixels per character: a 30-character cell asks for 240 and a 60-character one
    // is held to 400. Filling is not a user edit, so the grid is marked unmodified.
    grid->Modified = false;
}

// Shows only the first kPreviewLines lines, split with the current FieldDelimiter.
void TfrmImportCSV::RefreshPreview()
{
    // The preview has no title row: a line of names shows as the first row.
    FillGrid(sgPreview, slFile.mid(0, kPreviewLines), false);
}

bool TfrmImportCSV::TakeDelimiterPage()
{
    FieldDelimiter = ChosenDelimiter();
    // The "{none}" item is passed on as '{', any other item as its first character, and an empty
    // text as '"'.
    TextQualifier = cboQualifier->currentText() == QLatin1String("{none}") ? u'{' : FirstOr(cboQualifier->currentText(), u'"');
    FirstRowContainsFieldNames = chkFirstRow->isChecked();
    // Guesses made with another delimiter read the wrong fields.
    if (FieldDelimiter != m_detectedWith)
        DetectFormats();
    // Always true: the delimiter page has nothing to refuse.
    return true;
}

bool TfrmImportCSV::TakeDatesPage()
{
    if (cboDateOrder->currentIndex() < 0) {
        ShowMessageBox(Tr("Choose the date order of the file's dates."), MsgIcon::Warning);
        cboDateOrder->setFocus();
        return false;
    }
    // The date order is stored in lower case, so "DMY" becomes "dmy", and BuildDateFormat combines
    // it with the delimiter and checkboxes; an empty delimiter box falls back to '/' or ':'.
    DateOrder = cboDateOrder->currentText().toLower();
    DateDelimiter = FirstOr(edtDateDelimiter->text(), u'/');
    TimeDelimiter = FirstOr(edtTimeDelimiter->text(), u':');
    FourDigitYears = chkFourDigitYears->isChecked();
    LeadingZerosInDates = chkLeadingZerosDates->isChecked();
    LeadingZerosInTimes = chkLeadingZerosTimes->isChecked();
    DateFormat = BuildDateFormat(DateOrder, DateDelimiter, LeadingZerosInDates, FourDigitYears);
    // The editable time box yields the format and its AM and PM literals together.
    const TimeFormatText t = BuildTimeFormat(cboTimeFormat->currentText(), TimeDelimiter, LeadingZerosInTimes);
    TimeFormat = t.format;
    AMLiteral = t.amLiteral;
    PMLiteral = t.pmLiteral;
    // An empty decimal box keeps the symbol already held, from the locale or an earlier pass.
    DecimalSymbol = FirstOr(edtDecimal->text(), DecimalSymbol);
    TrueLiteral = edtTrue->text();
    FalseLiteral = edtFalse->text();
    return true;
}

bool TfrmImportCSV::TakeTablePage()
{
    QListWidgetItem* item = lstTables->currentItem();
    // Without a selected table, Next does nothing and shows no message.
    if (!item || !item->isSelected())
        return false;
    ImportTableName = item->text();
    ImportTable = m_dm->Table(ImportTableName);
    // The table is opened and shown above so the user can line the file's columns up with it;
    // sgData gets every file line, not just the preview lines.
    OpenTable(ImportTable);
    grdTable->setModel(ImportTable);
    FillGrid(sgData, slFile, FirstRowContainsFieldNames);
    return true;
}

void TfrmImportCSV::btnNextClick()
{
    const int page = CurrentPage();
    bool ok = false;
    switch (page) {
    case pgDelimiter:
        ok = TakeDelimiterPage();
        break;
    case pgDates:
        ok = TakeDatesPage();
        break;
    case pgTable:
        ok = TakeTablePage();
        break;
    // Next is disabled on the arrange page, and a call there does nothing.
    default:
        return;
    }
    if (ok)
        ShowPage(page + 1);
}

void TfrmImportCSV::btnBackClick()
{
    if (CurrentPage() > pgDelimiter)
        ShowPage(CurrentPage() - 1);
}

CsvImportFormat TfrmImportCSV::ImportFormat() const
{
    CsvImportFormat f;
    // The delimiter is a comma whatever the file used, because btnFinishClick exports the arranged
    // grid to a comma-separated temporary file and imports that file.
    f.delimiter = u',';
    f.qualifier = TextQualifier;
    f.headers = FirstRowContainsFieldNames;
    f.dateFormat = DateFormat;
    f.timeFormat = TimeFormat;
    f.amLiteral = AMLiteral;
    f.pmLiteral = PMLiteral;
    f.decimalSymbol = DecimalSymbol;
    f.trueLiteral = TrueLiteral;
    f.falseLiteral = FalseLiteral;
    return f;
}

void TfrmImportCSV::btnFinishClick()
{
    // The table name is checked again against the current tables before anything is written.
    if (!AllTables().contains(ImportTableName)) {
        ShowMessageBox(Tr("Error: table ") + ImportTableName + u' ' + Tr("not found."), MsgIcon::Error);
        return;
    }
    // The user's own temporary folder: a fixed name in a folder every user shares could be
    // taken by someone else first.
    TempFileName = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/_TC1.TMP");
    // The grid is exported in its arranged order, with FirstRowContainsFieldNames passed so the
    // export agrees with the headers flag of ImportFormat; a write error is shown and the wizard
    // stays open.
    if (const AtomicFile::Result r = sgData->ExportToFile(TempFileName, u',', FirstRowContainsFieldNames, true); !r) {
        ShowMessageBox(r.error, MsgIcon::Error);
        return;
    }
    QProgressDialog progress(Tr("Importing..."), Tr("&Cancel"), 0, 1000, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const CsvImportResult r = ImportCsvFile(m_dm->Db(), ImportTableName, TempFileName, ImportFormat(),
                                            [&progress](qint64 done, qint64 total) {
                                                // Progress runs in thousandths: done 250 of total
                                                // 1000 shows 250, and a total of 0 shows 0.
                                                // Returning false after Cancel asks ImportCsvFile to
                                                // stop.
                                                progress.setValue(total ? int(done * 1000 / total) : 0);
                                                return !progress.wasCanceled();
                                            });
    progress.reset();
    // Only a finished import closes the wizard, as Accepted; a failure or a cancel shows a message
    // and leaves it open on the arrange page.
    switch (r.status) {
    case CsvImportResult::Imported:
        accept();
        break;
    case CsvImportResult::Failed:
        ShowMessageBox(r.message, MsgIcon::None);
        break;
    case CsvImportResult::Cancelled:
        ShowMessageBox(Tr("The import was cancelled; nothing was imported."), MsgIcon::Information);
        break;
    }
}
