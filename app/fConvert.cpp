/*
 * Builds the 'Convert Time to Hours' window. Finishing an edit in the H:M:S box fills the hours
 * box, and the reverse, and a calculator box has a pop-up keypad. Keypad buttons and the keys
 * caught by eventFilter all go through Key, which feeds one character to m_calc and shows its
 * display. ShowCalculator reloads m_calc from the box each time the keypad opens.
 */
#include "app/fConvert.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/LangTemplate.h"
#include "ui/Shell.h"

TfrmConvert::TfrmConvert(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("Convert Time to Hours"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lay->addLayout(form);

    auto* lblHMS = new QLabel(QStringLiteral("&Enter Elapsed Time (H:M:S)"), this);
    lblHMS->setObjectName(QStringLiteral("lblHMS"));
    edtHMS = new QLineEdit(this);
    edtHMS->setObjectName(QStringLiteral("edtHMS"));
    edtHMS->setToolTip(QStringLiteral("Enter Elapsed Time in H:M:S Format"));
    edtHMS->setAccessibleName(QStringLiteral("Elapsed time"));
    lblHMS->setBuddy(edtHMS);
    form->addRow(lblHMS, edtHMS);

    auto* lblHours = new QLabel(QStringLiteral("&Hours"), this);
    lblHours->setObjectName(QStringLiteral("lblHours"));
    edtHours = new QLineEdit(this);
    edtHours->setObjectName(QStringLiteral("edtHours"));
    edtHours->setToolTip(QStringLiteral("Enter hours in decimal format"));
    edtHours->setAccessibleName(QStringLiteral("Hours"));
    lblHours->setBuddy(edtHours);
    form->addRow(lblHours, edtHours);

    auto* lblCalc = new QLabel(QStringLiteral("C&alculator"), this);
    lblCalc->setObjectName(QStringLiteral("lblCalc"));
    auto* calcRow = new QHBoxLayout;
    edtCalc = new QLineEdit(QStringLiteral("0"), this);
    edtCalc->setObjectName(QStringLiteral("edtCalc"));
    edtCalc->setToolTip(QStringLiteral("Calculator"));
    edtCalc->setAccessibleName(QStringLiteral("Calculator"));
    edtCalc->setAlignment(Qt::AlignRight);
    lblCalc->setBuddy(edtCalc);
    btnCalc = new QToolButton(this);
    btnCalc->setObjectName(QStringLiteral("btnCalc"));
    btnCalc->setArrowType(Qt::DownArrow);
    btnCalc->setToolTip(QStringLiteral("Calculator"));
    btnCalc->setAccessibleName(QStringLiteral("Open the calculator"));
    calcRow->addWidget(edtCalc, 1);
    calcRow->addWidget(btnCalc);
    form->addRow(lblCalc, calcRow);

    auto* buttons = new QDialogButtonBox(this);
    auto* btnClose = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { OpenHelpTopic(QStringLiteral("topic40")); });

    // The keypad: a pop-up below the box, as a desk calculator lays its keys out.
    m_keypad = new QFrame(this, Qt::Popup);
    m_keypad->setObjectName(QStringLiteral("pnlKeypad"));
    m_keypad->setProperty("tag", -1);  // its keys are signs, not words to translate
    m_keypad->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_keypad);
    grid->setSpacing(2);
    // These are the grid rows top to bottom; each entry is the character sent to the calculator,
    // and the loop below swaps a few for the text shown on the button.
    static const char* const kKeys[5][4] = {{"C", "\b", "%", "/"},
                                            {"7", "8", "9", "*"},
                                            {"4", "5", "6", "-"},
                                            {"1", "2", "3", "+"},
                                            {"\xC2\xB1", "0", ".", "="}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const QString key = QString::fromUtf8(kKeys[r][c]);
            QString shown = key;
            if (key == QLatin1String("\b"))
                shown = QStringLiteral("\u2190");
            else if (key == QLatin1String("*"))
                shown = QStringLiteral("\u00D7");
            else if (key == QLatin1String("/"))
                shown = QStringLiteral("\u00F7");
            else if (key == QLatin1String("."))
                shown = QLocale().decimalPoint();
            auto* b = new QToolButton(m_keypad);
            b->setText(shown);
            // Names run btnKey0 to btnKey19 row by row: row 2, column 1 is btnKey9.
            b->setObjectName(QStringLiteral("btnKey%1").arg(r * 4 + c));
            b->setAccessibleName(shown);
            b->setMinimumSize(36, 30);
            b->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(b, r, c);
            // Each button sends the first character of its key string.
            connect(b, &QToolButton::clicked, this, [this, k = key.at(0)] { Key(k); });
        }
    // Both filters run in eventFilter: in the box a key opens the keypad, and on the keypad keys
    // become calculator presses.
    m_keypad->installEventFilter(this);
    edtCalc->installEventFilter(this);

    // editingFinished fires on Enter or when the box loses focus, so each conversion runs when the
    // person leaves a box.
    connect(edtHMS, &QLineEdit::editingFinished, this, &TfrmConvert::HmsLeft);
    connect(edtHours, &QLineEdit::editingFinished, this, &TfrmConvert::HoursLeft);
    connect(btnCalc, &QToolButton::clicked, this, &TfrmConvert::ShowCalculator);
}

void TfrmConvert::FormShow()
{
    // Brings the window to the front and makes it the active one when shown.
    QApplication::setActiveWindow(this);
    raise();
}

// The hours box is overwritten from the H:M:S text; HoursLeft does the reverse.
void TfrmConvert::HmsLeft() { edtHours->setText(HoursText(HmsToHours(edtHMS->text()))); }

void TfrmConvert::HoursLeft() { edtHMS->setText(HoursToHms(edtHours->text())); }

void TfrmConvert::ShowCalculator()
{
    // The calculator starts from the number in the box.
    m_calc.Press(QLatin1Char('C'));
    QString typed = edtCalc->text().trimmed();
    // The locale's decimal point becomes '.', the only point the calculator is fed; the loop drops
    // grouping marks and any other character.
    typed.replace(QLocale().decimalPoint(), QStringLiteral("."));
    for (const QChar c : typed)
        if (c.isDigit() || c == QLatin1Char('.'))
            m_calc.Press(c);
    // The sign goes on after the digits: '-12,5' in a comma locale presses 1, 2, '.', 5 and then
    // the sign key.
    if (typed.startsWith(QLatin1Char('-')))
        m_calc.Press(QChar(0x00B1));
    m_keypad->adjustSize();
    // The keypad opens just below the box's left edge, in screen coordinates because it is a
    // top-level popup.
    m_keypad->move(edtCalc->mapToGlobal(QPoint(0, edtCalc->height())));
    m_keypad->show();
}

void TfrmConvert::Key(QChar key)
{
    m_calc.Press(key);
    edtCalc->setText(m_calc.Display());
}

bool TfrmConvert::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // F4, or Down with Alt held, opens the keypad from the calculator box; returning true
        // keeps the box from handling the key itself.
        if (watched == edtCalc && (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && k->modifiers() & Qt::AltModifier))) {
            ShowCalculator();
            return true;
        }
        if (watched == m_keypad) {
            // On the keypad, Escape closes it, Backspace, Return or Enter and Delete send the
            // back, '=' and 'C' keys, and any other key with text sends its first character.
            if (k->key() == Qt::Key_Escape) {
                m_keypad->hide();
                return true;
            }
            if (k->key() == Qt::Key_Backspace) {
                Key(QLatin1Char('\b'));
                return true;
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                Key(QLatin1Char('='));
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                Key(QLatin1Char('C'));
                return true;
            }
            if (!k->text().isEmpty()) {
                Key(k->text().at(0));
                return true;
            }
        }
    }
    // Every event not consumed above goes to the base class.
    return TRecordWindow::eventFilter(watched, event);
}

void TfrmConvert::FocusCalculator() { edtCalc->setFocus(); }

void ShowConvert(QWidget* parent, bool calculator)
{
    // The window is modal and on the stack: exec blocks until it closes, and it is destroyed on
    // return.
    TfrmConvert frm(parent);
    if (calculator)
        frm.FocusCalculator();
    frm.exec();
}

// Registers the window's factory for the language-file template at static initialisation.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmConvert"), [] { return new TfrmConvert; });
