#pragma once
#include <QStringList>

#include "ui/RecordWindow.h"
#include "upkeep/CsvImport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class TDM;
class TMFStringGrid;
class TTable;

// "Import Text Wizard": reads a delimited file, guesses its delimiter, date order and time
// format, lets the user confirm them, pick the table and arrange the columns, then loads it.
class TfrmImportCSV : public TRecordWindow {
    Q_OBJECT
public:
    enum Page { pgDelimiter, pgDates, pgTable, pgArrange };

    TfrmImportCSV(TDM* dm, const QString& startFolder, QWidget* parent = nullptr);

    // Asks for a file (or takes the one given), loads it and guesses its layout; false when the
    // user cancelled the file dialog or the file could not be read (the wizard is then aborted).
    bool Import(const QString& fileName = {});
    // Import, then the wizard modally; Rejected at once when no file was taken.
    int Execute();

    void btnNextClick();
    void btnBackClick();
    void btnFinishClick();
    int CurrentPage() const;

    // Wizard state.
    QStringList slFile;
    QChar FieldDelimiter;
    QChar TextQualifier = u'"';
    bool FirstRowContainsFieldNames = false;
    QString DateOrder;
    QChar DateDelimiter = u'/', TimeDelimiter = u':', DecimalSymbol;
    bool FourDigitYears = false, LeadingZerosInDates = false, LeadingZerosInTimes = false;
    QString DateFormat, TimeFormat, AMLiteral, PMLiteral;
    QString TrueLiteral = QStringLiteral("TRUE"), FalseLiteral = QStringLiteral("FALSE");
    QString ImportTableName;
    TTable* ImportTable = nullptr;
    QString TempFileName;  // where "&Finish" wrote the rows it loads

    QStackedWidget* pages = nullptr;
    QRadioButton *rbTab = nullptr, *rbSemicolon = nullptr, *rbComma = nullptr, *rbSpace = nullptr, *rbOther = nullptr;
    QLineEdit* edtOther = nullptr;
    QComboBox* cboQualifier = nullptr;
    QCheckBox* chkFirstRow = nullptr;
    TMFStringGrid* sgPreview = nullptr;
    QComboBox *cboDateOrder = nullptr, *cboTimeFormat = nullptr;
    QLineEdit *edtDateDelimiter = nullptr, *edtTimeDelimiter = nullptr, *edtDecimal = nullptr;
    QLineEdit *edtTrue = nullptr, *edtFalse = nullptr;
    QCheckBox *chkFourDigitYears = nullptr, *chkLeadingZerosDates = nullptr, *chkLeadingZerosTimes = nullptr;
    QListWidget* lstTables = nullptr;
    QTableView* grdTable = nullptr;
    TMFStringGrid* sgData = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnFinish = nullptr, *btnCancel = nullptr;

    // The loader's settings as the dates page left them.
    CsvImportFormat ImportFormat() const;

private:
    void BuildDelimiterPage();
    void BuildDatesPage();
    void BuildTablePage();
    void BuildArrangePage();
    void DelimiterChosen();
    void DetectFormats();
    void FillGrid(TMFStringGrid* grid, const QStringList& lines, bool titles);
    void RefreshPreview();
    bool TakeDelimiterPage();
    bool TakeDatesPage();
    bool TakeTablePage();
    void ShowPage(int page);
    void GridMenu(const QPoint& pos);
    QChar ChosenDelimiter() const;

    TDM* m_dm;
    QString m_startFolder;
    QChar m_detectedWith;  // the delimiter the formats were last guessed with
};
