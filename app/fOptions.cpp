/*
 * Builds the Options dialog from a table of option rows. BuildOptions makes one control per row: a
 * check box for a flag, a drop-down list when the row has items, and a line edit otherwise. The
 * constructor then places these controls on ten tabs by each row's tab and place, alongside
 * hand-made font, rounding, term and timesheet controls. Fill copies stored entries into the
 * controls, ApplyGates enables or hides them, and leaving rules tidy typed times and numbers as
 * focus leaves. On OK, Entries gathers everything into an OptionsEntries for ApplyOptions, which
 * either saves it or names a tab and field to focus.
 */
#include "app/fOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <variant>

#include "ui/Shell.h"
#include "base/Prompt.h"
#include "ui/AccountCombo.h"
#include "ui/MFStringGrid.h"
#include "mail/fMail.h"
#include "settings/Config.h"
#include "ui/LangForms.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"

// Registered at static initialisation under the dialog's object name, with a factory that makes a
// fresh Options dialog.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmOptions"), [] { return new TfrmOptions; });

namespace {
// Each helper below sets the objectName from its name argument, so every control can later be
// found by that name.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// A width of 0 leaves the box's width to the layout.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& accessible, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessible);
    if (width > 0)
        e->setMaximumWidth(width);
    return e;
}

// The buddy makes the label's mnemonic move the focus to its control.
QLabel* Label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

// Turning auto-default off keeps a focused button from taking over Enter, so Enter reaches OK, the
// dialog's default button.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Each page is appended as a tab, so the call order here fixes the order of the tabs.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    tabs->addTab(w, caption);
    return w;
}

// A line with a box and the words after it ("Backup every" [60] "minutes").
QWidget* Row(QWidget* parent, const QList<QWidget*>& widgets)
{
    // Each widget is reparented into the new row. The trailing stretch keeps the widgets packed to
    // the left.
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : widgets) {
        c->setParent(w);
        l->addWidget(c);
    }
    l->addStretch();
    return w;
}

// A folder box with a "..." button that picks a folder.
QWidget* FolderRow(QWidget* parent, QLineEdit* edit, const char* buttonName)
{
    // The folder picker starts at the box's current text. A cancelled pick returns an empty string
    // and leaves the box unchanged; a chosen folder gets a trailing delimiter.
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(buttonName));
    b->setText(QStringLiteral("..."));
    b->setAccessibleName(edit->accessibleName() + QStringLiteral(" browse"));
    QObject::connect(b, &QToolButton::clicked, edit, [edit] {
        const QString dir = QFileDialog::getExistingDirectory(edit->window(), edit->accessibleName(), edit->text());
        if (!dir.isEmpty())
            edit->setText(IncludeTrailingDelimiter(dir));
    });
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    edit->setParent(w);
    b->setParent(w);
    l->addWidget(edit, 1);
    l->addWidget(b);
    return w;
}

// The account lists of the default timesheet: a drop-down over the client, project and task
// cells, filled for the row's client and project; the cell takes the chosen ID.
class TSheetAccountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Columns 0 to 2 (client, project, task) get an account drop-down list; column 3, the comment,
    // keeps the ordinary text editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() > 2)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* cbo = new TAccountCombo(parent);
        cbo->setObjectName(QStringLiteral("cboSheet%1").arg(index.column()));
        if (!Config->IDsInFirstColumn && cbo->Column(0).Width < cbo->Column(2).Width)
            SwapListColumns(cbo, 0, 2);
        cbo->SetAutoFill(Config->AutoFill);
        // The client and project come from the same row's cells, so the project list follows the
        // row's client and the task list its project. An empty client passes false when filling
        // projects.
        const QString client = index.sibling(index.row(), 0).data().toString();
        const QString project = index.sibling(index.row(), 1).data().toString();
        if (index.column() == 0)
            FillClients(cbo);
        else if (index.column() == 1)
            FillProjects(cbo, client, !client.isEmpty());
        else
            FillTasks(cbo, project);
        return cbo;
    }
    // When the cell's ID matches no entry, the list is left with nothing selected (index -1).
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* cbo = qobject_cast<TAccountCombo*>(editor)) {
            if (!SelectByID(cbo, index.data().toString()))
                cbo->SetItemIndex(-1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // With nothing chosen, the cell keeps its old value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* cbo = qobject_cast<TAccountCombo*>(editor)) {
            if (cbo->ItemIndex() >= 0)
                model->setData(index, GetSelectedID(cbo), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The locale's decimal separator is escaped, so a "." cannot act as a regex wildcard in the
// validators below.
QString DecimalPoint() { return QRegularExpression::escape(QLocale().decimalPoint()); }

// A text entry's control: a box, or a list that shows the first line starting with the text.
void SetText(QWidget* control, const QString& text)
{
    // A list selects the first item whose text starts with the given text; for example, "Mon"
    // selects "Monday". With no match, the list falls back to item 0.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* cbo = qobject_cast<QComboBox*>(control)) {
        int at = 0;
        while (at < cbo->count() && !cbo->itemText(at).startsWith(text))
            ++at;
        cbo->setCurrentIndex(at < cbo->count() ? at : 0);
    }
}

// Each table control with an entry of its own: a switch's flag, or another control's text.
template <class Options, class OnFlag, class OnText>
void EachEntry(const Options& options, const OnFlag& onFlag, const OnText& onText)
{
    // Each row's entry is a variant of member pointers. visit dispatches on the member's type, so
    // flags go to onFlag and strings to onText, and any other alternative is skipped. The cast to
    // QCheckBox holds because BuildOptions makes a check box for every bool row.
    for (const auto& o : options)
        std::visit(
            [&](auto m) {
                if constexpr (std::is_same_v<decltype(m), bool OptionsEntries::*>)
                    onFlag(static_cast<QCheckBox*>(o.control), m);
                else if constexpr (std::is_same_v<decltype(m), QString OptionsEntries::*>)
                    onText(o.control, m);
            },
            o.row->entry);
}

// Controls that are neither boxes nor lists give an empty string.
QString TextOf(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* cbo = qobject_cast<const QComboBox*>(control))
        return cbo->currentText();
    return {};
}
}  // namespace

// BuildOptions must run before any table control is touched, and Fill and ApplyGates come last,
// once every control exists.
TfrmOptions::TfrmOptions(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Hourvane Configuration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    pgcOptions = new QTabWidget(this);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    // Scroll buttons are off, so every tab caption stays in view.
    pgcOptions->setUsesScrollButtons(false);  // every tab caption in sight
    tabGeneral = Page(pgcOptions, "tabGeneral", QStringLiteral("General"));
    tabWorkingDay = Page(pgcOptions, "tabWorkingDay", QStringLiteral("Working Day"));
    tabBackup = Page(pgcOptions, "tabBackup", QStringLiteral("Backup"));
    tabData = Page(pgcOptions, "tabData", QStringLiteral("Data"));
    tabReporting = Page(pgcOptions, "tabReporting", QStringLiteral("Reporting"));
    tabTerms = Page(pgcOptions, "tabTerms", QStringLiteral("Terms"));
    tabTimeSheet = Page(pgcOptions, "tabTimeSheet", QStringLiteral("Time Sheet"));
    tabBilling = Page(pgcOptions, "tabBilling", QStringLiteral("Billing"));
    tabEmail = Page(pgcOptions, "tabEmail", QStringLiteral("Email"));
    tabNetwork = Page(pgcOptions, "tabNetwork", QStringLiteral("Network"));
    // The controls of their own that come before the table's on their tab, in the focus order too.
    lblFontName = new QLabel(tabGeneral);
    lblFontName->setObjectName(QStringLiteral("lblFontName"));
    lblFontName->setProperty("tag", -1);  // the chosen font's name
    btnChangeFont = Button(tabGeneral, "btnChangeFont", QStringLiteral("Change Font"));
    auto* lblFont = Label(tabGeneral, "lblFont", QStringLiteral("Font:"), btnChangeFont);
    grpRound = new QGroupBox(QStringLiteral("Round"), tabReporting);
    grpRound->setObjectName(QStringLiteral("grpRound"));
    rbRoundUp = new QRadioButton(QStringLiteral("Up"), grpRound);
    rbRoundUp->setObjectName(QStringLiteral("rbRoundUp"));
    rbRoundDown = new QRadioButton(QStringLiteral("Down"), grpRound);
    rbRoundDown->setObjectName(QStringLiteral("rbRoundDown"));
    rbRoundNone = new QRadioButton(QStringLiteral("None"), grpRound);
    rbRoundNone->setObjectName(QStringLiteral("rbRoundNone"));
    // The validator below accepts, for example, "1", "0.25" or "1.5", but not "12" or "0.12345".
    edtRoundFactor = Edit(grpRound, "edtRoundFactor", QStringLiteral("Round time by"), 70);
    // One digit, the separator and three digits.
    edtRoundFactor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d(%1\\d{0,3})?").arg(DecimalPoint())), edtRoundFactor));
    {
        auto* l = new QHBoxLayout(grpRound);
        l->addWidget(rbRoundUp);
        l->addWidget(rbRoundDown);
        l->addWidget(rbRoundNone);
        l->addSpacing(12);
        l->addWidget(Label(grpRound, "lblRoundFactor", QStringLiteral("Round time by:"), edtRoundFactor));
        l->addWidget(edtRoundFactor);
        l->addStretch();
    }
    // Creates every table control; the layouts below only place what it made.
    BuildOptions();

    // ---- General
    grpVisible = Group(tabGeneral, "grpVisible", QStringLiteral("Visible Pull-down Lists"), 2);
    // The General tab's table controls at place 2 fill the visible-lists group, and those at place
    // 3 fill the security group.
    grpSecurity = Group(tabGeneral, "grpSecurity", QStringLiteral("Security"), 3);
    {
        auto* g = new QGridLayout(tabGeneral);
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(lblFont);
        fontRow->addWidget(lblFontName, 1);
        fontRow->addWidget(btnChangeFont);
        g->addLayout(fontRow, 0, 0, 1, 2);
        // Places 0 and 1 become two grid columns, starting at row 1 under the font row. The two
        // groups sit at row 7, and row 8 takes the spare height.
        for (int column : {0, 1}) {
            int r = 1;
            for (const Built* o : Placed(OptionsTab::General, column))
                g->addWidget(o->control, r++, column);
        }
        g->addWidget(grpVisible, 7, 0);
        g->addWidget(grpSecurity, 7, 1);
        g->setRowStretch(8, 1);
    }

    // Each of these tabs is a single form built from the table's place-0 rows.
    AddRows(new QFormLayout(tabWorkingDay), tabWorkingDay, OptionsTab::WorkingDay, 0);
    AddRows(new QFormLayout(tabBackup), tabBackup, OptionsTab::Backup, 0);
    AddRows(new QFormLayout(tabData), tabData, OptionsTab::Data, 0);

    // ---- Reporting: the rounding first
    // One or two digits, the separator and up to four digits.
    edtSalesTax->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{1,2}(%1\\d{0,4})?").arg(DecimalPoint())), edtSalesTax));
    {
        // The rounding group spans the first row, and the table's rows follow beneath it.
        auto* f = new QFormLayout(tabReporting);
        f->addRow(grpRound);
        AddRows(f, tabReporting, OptionsTab::Reporting, 0);
    }

    // ---- Terms: each term with its rank
    for (QLineEdit* e : {edtProjRank.get(), edtTaskRank.get(), edtClientRank.get()})
        e->setMaxLength(1);
    // Refills the three terms and their ranks with the built-in values.
    btnDefaults = Button(tabTerms, "btnDefaults", QStringLiteral("Defaults"));
    {
        auto* g = new QGridLayout(tabTerms);
        g->addWidget(new QLabel(QStringLiteral("Rank"), tabTerms), 0, 2);
        // Terms at place 0 and ranks at place 1 are paired by table order. The loop stops at the
        // shorter list, so an unpaired entry is not placed.
        const auto terms = Placed(OptionsTab::Terms, 0);
        const auto ranks = Placed(OptionsTab::Terms, 1);
        int r = 1;
        for (size_t i = 0; i < terms.size() && i < ranks.size(); ++i, ++r) {
            g->addWidget(terms[i]->label, r, 0);
            g->addWidget(terms[i]->control, r, 1);
            g->addWidget(ranks[i]->control, r, 2);
        }
        // The Defaults button goes on the row after the last term, and the stretch below it keeps
        // the grid at the top.
        g->addWidget(btnDefaults, r, 1, Qt::AlignLeft);
        g->setRowStretch(r + 1, 1);
        g->setColumnStretch(3, 1);
    }

    // ---- Time Sheet
    grdDefaultTSheet = new TMFStringGrid(tabTimeSheet);
    // The accessible name gives the grid a readable name for screen readers.
    grdDefaultTSheet->setObjectName(QStringLiteral("grdDefaultTSheet"));
    grdDefaultTSheet->setAccessibleName(QStringLiteral("Default timesheet"));
    // The grid's four columns are client, project, task and comment.
    grdDefaultTSheet->SetColCount(4);
    grdDefaultTSheet->SortOnTitleClick = TMFStringGrid::tcNone;
    // A key press past the bottom adds a new row only when the last row is not empty.
    grdDefaultTSheet->NewRowOnKeyDown = TMFStringGrid::kdLastRowNotEmpty;
    // The delegate gives the first three columns their account drop-down lists.
    grdDefaultTSheet->setItemDelegate(new TSheetAccountDelegate(grdDefaultTSheet));
    // Editing begins as soon as a cell becomes current or a key is typed, so entering a row needs
    // no double-click.
    grdDefaultTSheet->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                      QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grdDefaultTSheet->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(tabTimeSheet))->addWidget(grdDefaultTSheet);

    // ---- Billing: the boxes, then three columns of switches
    {
        // The billing form takes the place-0 rows; places 1 to 3 become switch columns 0 to 2
        // below it.
        auto* v = new QVBoxLayout(tabBilling);
        auto* f = new QFormLayout;
        AddRows(f, tabBilling, OptionsTab::Billing, 0);
        v->addLayout(f);
        auto* g = new QGridLayout;
        for (int column = 0; column < 3; ++column) {
            int r = 0;
            for (const Built* o : Placed(OptionsTab::Billing, column + 1))
                g->addWidget(o->control, r++, column);
        }
        v->addLayout(g);
        v->addStretch();
    }

    // ---- Email
    edtPassword->setEchoMode(QLineEdit::Password);  // never shown in the clear
    // The placeholder shows the expected form of the domain without filling it in.
    edtDomain->setPlaceholderText(QStringLiteral("@example.com"));
    grpSmtp = new QGroupBox(QStringLiteral("SMTP server options"), tabEmail);
    grpSmtp->setObjectName(QStringLiteral("grpSmtp"));
    // Filled with the place the password is really kept, which depends on the desktop: its texts
    // are messages, and the language file's form keys leave it alone.
    lblPasswordPlace = Label(grpSmtp, "lblPasswordPlace", QString(), nullptr);
    // Its text is set from MailPasswordPlace in Fill, not from the caption given here.
    lblPasswordPlace->setProperty("tag", -1);
    lblPasswordPlace->setWordWrap(true);
    lblPasswordPlace->setTextFormat(Qt::PlainText);
    {
        auto* f = new QFormLayout(grpSmtp);
        // Place 1 of the Email rows goes inside the SMTP group; place 0 goes above the group.
        AddRows(f, grpSmtp, OptionsTab::Email, 1);
        f->addRow(lblPasswordPlace);
    }
    btnTestEmail = Button(tabEmail, "btnTestEmail", QStringLiteral("Test Email"));
    btnViewLog = Button(tabEmail, "btnViewLog", QStringLiteral("View Log"));
    {
        auto* v = new QVBoxLayout(tabEmail);
        for (const Built* o : Placed(OptionsTab::Email, 0))
            v->addWidget(o->control);
        v->addWidget(grpSmtp);
        auto* b = new QHBoxLayout;
        b->addWidget(btnTestEmail);
        b->addWidget(btnViewLog);
        b->addStretch();
        v->addLayout(b);
        v->addStretch();
    }

    AddRows(new QFormLayout(tabNetwork), tabNetwork, OptionsTab::Network, 0);

    // OK is the default button, so Enter anywhere in the dialog presses it.
    btnOK = Button(this, "btnOK", QStringLiteral("&OK"));
    btnOK->setToolTip(QStringLiteral("Save changes"));
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("&Cancel"));
    btnCancel->setToolTip(QStringLiteral("Don't save changes"));
    btnHelp = Button(this, "btnHelp", QStringLiteral("&Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pgcOptions);
    main->addLayout(buttons);

    // Leaving rules: a time takes AM or PM from the time before it.
    QLineEdit* earlierTime = nullptr;
    // Each time row's handler captures the time edit that came before it in table order, as it
    // stood when connected; the first time row gets null. So with a start row followed by an end
    // row, "5:00" in the end box takes AM or PM from the start box.
    for (const Built& o : m_options) {
        auto* e = qobject_cast<QLineEdit*>(o.control);
        if (!e)
            continue;
        switch (o.row->leave) {
        case OptionLeave::Time:
            connect(e, &QLineEdit::editingFinished, this, [this, e, earlierTime] { TimeLeft(e, earlierTime); });
            earlierTime = e;
            break;
        case OptionLeave::Hours:
            connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(LeaveHoursField(e->text())); });
            break;
        case OptionLeave::Whole:
            connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(LeaveWholeField(e->text())); });
            break;
        case OptionLeave::None: break;
        }
    }
    // m_leaving and the modified flag make the handler run once per edit. Clearing the flag first
    // means that if focus leaves again while LeaveFromAddressField is busy, nothing repeats.
    connect(edtFrom.get(), &QLineEdit::editingFinished, this, [this] {
        if (m_leaving || !edtFrom->isModified())
            return;
        m_leaving = true;
        edtFrom->setModified(false);
        LeaveFromAddressField(edtFrom->text());
        m_leaving = false;
    });

    // Enabling that follows the boxes.
    connect(chkAutoBackup.get(), &QCheckBox::toggled, edtBackupEvery.get(), &QWidget::setEnabled);
    // The four security switches follow the main security box.
    connect(chkSecurity.get(), &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* c : {chkLimitToWkgrp, chkDataReadOnly, chkForceLogin, chkUsersViewReports})
            c->setEnabled(on);
    });
    // Both switches lead to the same recompute, so the mail boxes' enabling always reflects both
    // together.
    connect(chkUseMAPI.get(), &QCheckBox::toggled, this, &TfrmOptions::FollowMailBoxes);
    connect(chkAuthentication.get(), &QCheckBox::toggled, this, &TfrmOptions::FollowMailBoxes);
    // Choosing no rounding greys out the factor.
    connect(rbRoundNone, &QRadioButton::toggled, edtRoundFactor, [this](bool none) { edtRoundFactor->setEnabled(!none); });

    connect(btnChangeFont, &QPushButton::clicked, this, &TfrmOptions::btnChangeFontClick);
    connect(btnDefaults, &QPushButton::clicked, this, &TfrmOptions::btnDefaultsClick);
    connect(btnTestEmail, &QPushButton::clicked, this, &TfrmOptions::btnTestEmailClick);
    connect(btnViewLog, &QPushButton::clicked, this, &TfrmOptions::btnViewLogClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // HelpTopic is read when the button is pressed, not when it is connected.
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic%1").arg(HelpTopic)); });

    // The dialog always opens on the General tab.
    pgcOptions->setCurrentWidget(tabGeneral);
    // Settings are reloaded before Fill, so the controls show the stored values. ApplyGates runs
    // last because its backup and mail enabling follow the check states that Fill has just set.
    Config->LoadSettings();
    Fill();
    ApplyGates();
}

// Rows without a control name are skipped. A bool entry makes a check box, a row with items a
// drop-down list split at newlines, and any other row a line edit. Each Built keeps a pointer to
// its table row, and its field is what a layout places: the control itself, or its folder row.
void TfrmOptions::BuildOptions()
{
    for (const OptionRow& o : OptionTable()) {
        if (!o.control)
            continue;
        QWidget* page = PageOf(o.tab);
        const QString caption = QString::fromLatin1(o.caption);
        Built b{&o};
        if (std::holds_alternative<bool OptionsEntries::*>(o.entry)) {
            b.control = Check(page, o.control, caption);
        } else if (o.items) {
            auto* cbo = new QComboBox(page);
            cbo->setObjectName(QString::fromLatin1(o.control));
            cbo->setAccessibleName(QString::fromLatin1(o.accessible));
            cbo->addItems(QString::fromLatin1(o.items).split(QLatin1Char('\n')));
            if (o.width > 0)
                cbo->setMaximumWidth(o.width);
            b.control = cbo;
        } else {
            b.control = Edit(page, o.control, QString::fromLatin1(o.accessible), o.width);
        }
        if (o.label)
            b.label = Label(page, o.label, caption, b.control);
        if (o.hint)
            b.control->setToolTip(QString::fromLatin1(o.hint));
        b.field = o.browse ? FolderRow(page, static_cast<QLineEdit*>(b.control), o.browse) : b.control;
        m_options.push_back(b);
    }
}

// Results keep table order. They point into m_options, so they stay valid only while m_options is
// not changed after BuildOptions.
std::vector<const TfrmOptions::Built*> TfrmOptions::Placed(OptionsTab tab, int place) const
{
    std::vector<const Built*> out;
    for (const Built& o : m_options)
        if (o.row->tab == tab && o.row->place == place)
            out.push_back(&o);
    return out;
}

// A row without a label spans the full width. A labelled row collects the rows after it that are
// marked joined onto one line, each with its label, field and unit. i = j++ moves i to the last
// joined row, so the outer loop skips them. For example, with A (unit "minutes"), B (joined) and
// C: A's line is field, "minutes", B's label, B's field, and the next row is C.
void TfrmOptions::AddRows(QFormLayout* form, QWidget* page, OptionsTab tab, int place)
{
    const auto placed = Placed(tab, place);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Built* o = placed[i];
        if (!o->label) {
            form->addRow(o->field);
            continue;
        }
        // The words after a box, and the boxes joined to its line with their labels, share it.
        QList<QWidget*> line;
        for (size_t j = i; j < placed.size() && (j == i || placed[j]->row->joined); i = j++) {
            if (j > i)
                line.append(placed[j]->label);
            line.append(placed[j]->field);
            if (placed[j]->row->unit)
                line.append(new QLabel(QString::fromLatin1(placed[j]->row->unit)));
        }
        form->addRow(o->label, line.size() > 1 ? Row(page, line) : o->field);
    }
}

// Every control at that place on the General tab is stacked in the group, in table order.
QGroupBox* TfrmOptions::Group(QWidget* page, const char* name, const QString& caption, int place)
{
    auto* group = new QGroupBox(caption, page);
    group->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(group);
    for (const Built* o : Placed(OptionsTab::General, place))
        l->addWidget(o->control);
    return group;
}

// A linear search over the built rows by id, returning null when nothing matches.
const TfrmOptions::Built* TfrmOptions::Option(const char* id) const
{
    for (const Built& o : m_options)
        if (qstrcmp(o.row->id, id) == 0)
            return &o;
    return nullptr;
}

// Any row the visit recognises is filled from the stored entries; the hand-made controls are then
// filled one by one.
void TfrmOptions::Fill()
{
    const OptionsEntries e = EntriesFromConfig();
    EachEntry(
        m_options, [&](QCheckBox* box, bool OptionsEntries::* m) { box->setChecked(e.*m); },
        [&](QWidget* control, QString OptionsEntries::* m) { SetText(control, e.*m); });
    // The window's font is kept and only its family is replaced, so the size stays that of the
    // window.
    m_chosenFont = font();
    m_chosenFont.setFamily(e.FontName);
    m_fontColor = e.FontColor;
    lblFontName->setText(e.FontName);
    // The list's index is the enum's value, the same mapping Entries uses when it reads the list
    // back.
    cboSMTPSecurity->setCurrentIndex(static_cast<int>(e.MailSecurity));
    lblPasswordPlace->setText(MailPasswordPlace());
    (e.Round == RoundChoice::Up ? rbRoundUp : e.Round == RoundChoice::Down ? rbRoundDown : rbRoundNone)->setChecked(true);
    edtRoundFactor->setText(e.RoundFactor);
    edtRoundFactor->setEnabled(e.Round != RoundChoice::None);
    LoadTimesheet();
}

// Rows gated Open follow g.open, rows gated Admin follow g.adminUnderSecurity, and other rows keep
// their state. The field is what gets switched, so a folder row's browse button follows its box.
// The data, backup, terms and email tabs are hidden when g.open is false.
void TfrmOptions::ApplyGates()
{
    const OptionsGates g = CurrentOptionsGates();
    for (const Built& o : m_options) {
        if (o.row->gate == OptionGate::Open)
            o.field->setEnabled(g.open);
        else if (o.row->gate == OptionGate::Admin)
            o.field->setEnabled(g.adminUnderSecurity);
    }
    for (QWidget* w : {grpSecurity, grpVisible})
        w->setEnabled(g.open);
    for (QWidget* page : {tabData, tabBackup, tabTerms, tabEmail})
        pgcOptions->setTabVisible(pgcOptions->indexOf(page), g.open);
    // Set after the gates, so these states follow the check boxes last.
    edtBackupEvery->setEnabled(chkAutoBackup->isChecked());
    FollowMailBoxes();
}

// Reports and backups are mailed whether or not notices are: the notice box greys nothing.
void TfrmOptions::FollowMailBoxes()
{
    // For example, with MAPI on, all seven mail rows are greyed out. With MAPI off and
    // authentication off, the host, port, security, authentication and domain rows are enabled,
    // while the login and password rows stay greyed out.
    const bool smtp = !chkUseMAPI->isChecked();
    const bool login = smtp && chkAuthentication->isChecked();
    for (const auto& [id, on] : std::initializer_list<std::pair<const char*, bool>>{
             {"HostAddress", smtp}, {"SMTPPort", smtp}, {"MailSecurity", smtp}, {"Authentication", smtp},
             {"Domain", smtp}, {"EMailLoginID", login}, {"EMailPassword", login}})
        if (const Built* o = Option(id))
            for (QWidget* w : {o->control, static_cast<QWidget*>(o->label)})
                if (w)
                    w->setEnabled(on);
    lblPasswordPlace->setEnabled(login);
}

// Column titles come from the current terms. When the file exists, it is imported with ";" as the
// separator, and each data row past the fixed rows keeps its first four cells. A failed import
// warns and leaves the grid empty. The widths start at 130 and are then overridden by any stored
// widths.
void TfrmOptions::LoadTimesheet()
{
    const QStringList titles = {Config->ClientTerm, Config->ProjectTerm, Config->TaskTerm,
                                Translate(QStringLiteral("Comment"))};
    std::vector<QStringList> rows;
    if (QFileInfo::exists(Config->DefaultTSheetFile())) {
        QString error;
        if (grdDefaultTSheet->ImportFromFile(Config->DefaultTSheetFile(), QLatin1Char(';'), false, false, &error)) {
            for (int r = grdDefaultTSheet->FixedRows(); r < grdDefaultTSheet->RowCount(); ++r)
                rows.push_back(grdDefaultTSheet->RowCells(r).mid(0, 4));
        } else {
            ShowMessageBox(error, MsgIcon::Warning);
        }
    }
    grdDefaultTSheet->SetContents(4, titles, std::move(rows));
    for (int c = 0; c < 3; ++c)
        grdDefaultTSheet->setColumnWidth(c, 130);
    grdDefaultTSheet->LoadColWidths(Config->DefaultIniFile);
    // Cleared so that loading is not counted as an edit.
    grdDefaultTSheet->Modified = false;
}

// A failed export warns and returns false before any widths are saved. Otherwise the result is
// whether Guarded completed the width save.
bool TfrmOptions::WriteTimesheet()
{
    if (const auto r = grdDefaultTSheet->ExportToFile(Config->DefaultTSheetFile(), QLatin1Char(';'), false); !r) {
        ShowMessageBox(r.error, MsgIcon::Warning);
        return false;
    }
    return Guarded([this] { grdDefaultTSheet->SaveColWidths(Config->DefaultIniFile); });
}

// The guard ignores an editingFinished that arrives while a leaving rule or OK is already running.
// A time with no time before it is tidied against an empty string.
void TfrmOptions::TimeLeft(QLineEdit* edit, QLineEdit* earlier)
{
    if (m_leaving)
        return;
    m_leaving = true;
    edit->setText(LeaveTimeField(edit->text(), earlier ? earlier->text() : QString()));
    m_leaving = false;
}

// Reads every control back in the same visit pattern that Fill uses.
OptionsEntries TfrmOptions::Entries() const
{
    OptionsEntries e;
    EachEntry(
        m_options, [&](const QCheckBox* box, bool OptionsEntries::* m) { e.*m = box->isChecked(); },
        [&](const QWidget* control, QString OptionsEntries::* m) { e.*m = TextOf(control); });
    e.FontName = m_chosenFont.family();
    // pointSize is -1 for a font set in pixels, so the stored size is used in that case.
    e.FontSize = font().pointSize() > 0 ? font().pointSize() : Config->FontSize;
    e.FontColor = m_fontColor;
    e.Round = rbRoundUp->isChecked() ? RoundChoice::Up : rbRoundDown->isChecked() ? RoundChoice::Down : RoundChoice::None;
    e.RoundFactor = edtRoundFactor->text();
    // An empty list has index -1, which is clamped to 0 before the cast.
    e.MailSecurity = static_cast<SmtpSecurity>(qMax(0, cboSMTPSecurity->currentIndex()));
    return e;
}

// RoundFactor has no table row, so it is matched first. Other fields go from field name to table
// row to built control, and give null when either step misses.
QWidget* TfrmOptions::FieldWidget(const QString& field) const
{
    if (field == QLatin1String("RoundFactor"))
        return edtRoundFactor;
    const OptionRow* row = FindOption(field);
    const Built* o = row ? Option(row->id) : nullptr;
    return o ? o->control : nullptr;
}

// Any value outside the listed tabs falls back to the General page.
QWidget* TfrmOptions::PageOf(OptionsTab tab) const
{
    switch (tab) {
    case OptionsTab::General: return tabGeneral;
    case OptionsTab::WorkingDay: return tabWorkingDay;
    case OptionsTab::Backup: return tabBackup;
    case OptionsTab::Data: return tabData;
    case OptionsTab::Reporting: return tabReporting;
    case OptionsTab::Terms: return tabTerms;
    case OptionsTab::TimeSheet: return tabTimeSheet;
    case OptionsTab::Billing: return tabBilling;
    case OptionsTab::Email: return tabEmail;
    case OptionsTab::Network: return tabNetwork;
    }
    return tabGeneral;
}

// On acceptance the dialog closes. On refusal, the tab the outcome names is shown, and its field
// gets focus with its text selected, ready to retype.
void TfrmOptions::btnOKClick()
{
    OptionsEntries e = Entries();
    OptionsHooks hooks;
    hooks.writeTimesheet = [this] { return WriteTimesheet(); };
    hooks.programFile = QCoreApplication::applicationFilePath();
    m_leaving = true;  // the boxes lose the focus to the messages: no leaving rules now
    const OptionsOutcome o = ApplyOptions(e, hooks);
    m_leaving = false;
    // The week start and port are written back from the entries after ApplyOptions runs.
    cboWeekStart->setCurrentIndex(qMax(0, int(WeekDayNames().indexOf(e.WeekStart))));
    edtPort->setText(e.SMTPPort);
    if (o.accepted) {
        accept();
        return;
    }
    // A refusal on the working-day tab resets the week-start list to its first day whenever its
    // current text is not a day name.
    if (o.tab == OptionsTab::WorkingDay && !WeekDayNames().contains(Entries().WeekStart))
        cboWeekStart->setCurrentIndex(0);
    pgcOptions->setCurrentWidget(PageOf(o.tab));
    if (QWidget* w = FieldWidget(o.field)) {
        w->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
    }
}

// Only the boxes change here; nothing is saved until OK.
void TfrmOptions::btnDefaultsClick()
{
    edtClientTerm->setText(QStringLiteral("Client"));
    edtProjectTerm->setText(QStringLiteral("Project"));
    edtTaskTerm->setText(QStringLiteral("Task"));
    edtClientRank->setText(QStringLiteral("1"));
    edtProjRank->setText(QStringLiteral("2"));
    edtTaskRank->setText(QStringLiteral("3"));
}

// Uses the entries currently on screen, including unsaved changes.
void TfrmOptions::btnTestEmailClick() { SendTestEmail(Entries(), SmtpRunnerWithProgress(this)); }

// Does nothing when the mail log does not exist yet.
void TfrmOptions::btnViewLogClick()
{
    if (QFileInfo::exists(MailLogFile()))
        LaunchDocument(MailLogFile());
}

// The non-native dialog exposes its button box, so Apply and Colour can be added to it. The colour
// is kept in a local copy, so a cancelled dialog leaves m_fontColor unchanged.
void TfrmOptions::btnChangeFontClick()
{
    QFontDialog dlg(m_chosenFont, this);
    dlg.setObjectName(QStringLiteral("dlgFont"));
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    // Apply previews the font on this window.
    int colour = m_fontColor;
    if (auto* box = dlg.findChild<QDialogButtonBox*>()) {
        connect(box->addButton(QDialogButtonBox::Apply), &QPushButton::clicked, this,
                [this, &dlg] { setFont(dlg.currentFont()); });
        // The font's colour belongs to the font here; Qt's font dialog has no place for it.
        QPushButton* pick = box->addButton(Translate(QStringLiteral("C&olour...")), QDialogButtonBox::ActionRole);
        pick->setObjectName(QStringLiteral("btnFontColour"));
        // The lambda captures dlg and colour by reference; both live only while exec() runs below,
        // and the button can be pressed only then.
        connect(pick, &QPushButton::clicked, &dlg, [this, &dlg, &colour] {
            const QColor now = StoredColor(colour);
            QColorDialog picker(now.isValid() ? now : palette().color(QPalette::WindowText), &dlg);
            picker.setObjectName(QStringLiteral("dlgFontColour"));
            picker.setOption(QColorDialog::DontUseNativeDialog);
            if (picker.exec() != QDialog::Accepted)
                return;
            const QColor c = picker.selectedColor();
            // Red takes the low byte; for example, pure blue (0, 0, 255) is stored as 0xFF0000,
            // which is 16711680.
            colour = c.red() | (c.green() << 8) | (c.blue() << 16);  // stored blue, green, red
        });
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The colour and font are kept only when the font dialog is accepted.
    m_fontColor = colour;
    m_chosenFont = dlg.selectedFont();
    setFont(m_chosenFont);
    lblFontName->setText(m_chosenFont.family());
}

// Returns false when the gate refuses or the dialog is cancelled. The window font is applied only
// after an accepted dialog, and only then does the caller refresh.
bool ShowOptions(QWidget* parent)
{
    if (!MayOpenOptions())
        return false;
    TfrmOptions frm(parent);
    if (frm.exec() != QDialog::Accepted)
        return false;
    ApplyWindowFont();
    return true;
}
