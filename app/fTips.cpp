/*
 * Builds the tips dialog: a panel with a heading, the tip's text and a "Tip n of m" counter, above
 * a row holding the start-up check box and the Previous, Next and Close buttons. Next and Previous
 * call ShowTip with the shown number plus or minus one. ShowTip passes that number through
 * WrapTipNumber, shows the translated tip and stores the following number in Config->StartingTip,
 * so the next opening continues from there. The check box writes Config->ShowTips as it toggles,
 * and done() writes it again and saves the user settings however the dialog closes. ShowTipsWindow
 * reuses the window it made for as long as that window exists.
 */
#include "app/fTips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/Config.h"
#include "settings/Localizer.h"
#include "settings/Tips.h"
#include "ui/LangTemplate.h"

// Registers a factory that makes this window under "frmTips", the same object name the constructor
// gives it; initializing the static flag makes the call during program start-up.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmTips"), [] { return new TfrmTips; });

namespace {
// The caption is read as UTF-8 and the object name as Latin-1, and the accessible name is derived
// from the caption through AccessibleCaption.
QPushButton* Button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(AccessibleCaption(b->text()));
    return b;
}
}  // namespace

TfrmTips::TfrmTips(QWidget* parent, const QStringList& tips) : TRecordWindow(parent), m_tips(tips)
{
    setObjectName(QStringLiteral("frmTips"));
    setWindowTitle(QStringLiteral("Tips"));
    // An empty list, which is also the default argument, falls back to ShippedTips(); if that list
    // is empty as well, the window shows the no-tips message set below.
    if (m_tips.isEmpty())
        m_tips = ShippedTips();

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlTip"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    lblDidYouKnow = new QLabel(QStringLiteral("Did you know..."), panel);
    lblDidYouKnow->setObjectName(QStringLiteral("lblDidYouKnow"));
    QFont bold = lblDidYouKnow->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblDidYouKnow->setFont(bold);
    lblTip = new QLabel(panel);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setProperty("tag", -1);  // the tip itself, a message of the language file
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTip->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblTip->setMinimumSize(380, 110);
    lblTip->setAccessibleName(QStringLiteral("Tip"));
    lblTipNumber = new QLabel(panel);
    lblTipNumber->setObjectName(QStringLiteral("lblTipNumber"));
    lblTipNumber->setProperty("tag", -1);
    lblTipNumber->setAlignment(Qt::AlignRight);
    auto* inPanel = new QVBoxLayout(panel);
    inPanel->addWidget(lblDidYouKnow);
    inPanel->addWidget(lblTip, 1);
    inPanel->addWidget(lblTipNumber);

    chkShowTips = new QCheckBox(QStringLiteral("&Show tips at start-up"), this);
    chkShowTips->setObjectName(QStringLiteral("chkShowTips"));
    chkShowTips->setChecked(Config->ShowTips);
    btnPrevious = Button(this, "btnPrevious", "&Previous Tip");
    btnNext = Button(this, "btnNext", "&Next Tip");
    btnClose = Button(this, "btnClose", "&Close");
    // Enter reads on; Escape closes.
    btnNext->setDefault(true);
    // A focused autoDefault button would take Enter away from Next, so Previous and Close give
    // that up.
    btnPrevious->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkShowTips);
    buttons->addStretch(1);
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(panel, 1);
    lay->addLayout(buttons);
    // Tab order starts at Next, the default button, and ends at the check box.
    setTabOrder(btnNext, btnPrevious);
    setTabOrder(btnPrevious, btnClose);
    setTabOrder(btnClose, chkShowTips);

    // Passing this as the context disconnects these lambdas, which capture this, when the window
    // is destroyed.
    connect(btnNext, &QPushButton::clicked, this, [this] { ShowTip(m_tip + 1); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { ShowTip(m_tip - 1); });
    // Close rejects, as Escape does in a QDialog, so both paths end in done().
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The setting changes in memory at once; it is only written to disk by done().
    connect(chkShowTips, &QCheckBox::toggled, this, [](bool on) { Config->ShowTips = on; });

    const bool any = !m_tips.isEmpty();
    // With a single tip there is nowhere else to go, so both buttons are disabled.
    btnNext->setEnabled(m_tips.size() > 1);
    btnPrevious->setEnabled(m_tips.size() > 1);
    if (any) {
        // StartingTip comes from the stored settings and may not fit this list, so ShowTip wraps
        // it before indexing.
        ShowTip(Config->StartingTip);
    } else {
        lblTip->setText(Translate(QStringLiteral("There are no tips to show.")));
        // With no tips, Next is disabled, so Close takes Enter instead.
        btnClose->setDefault(true);
    }
}

void TfrmTips::ShowTip(int number)
{
    // With no tips, m_tip stays 0, which matches what ShownTip reports, and the labels keep their
    // text.
    if (m_tips.isEmpty())
        return;
    m_tip = WrapTipNumber(number, static_cast<int>(m_tips.size()));
    // m_tip is 1-based: with three tips and tip 2 shown, this reads m_tips.at(1) and the counter
    // reads "Tip 2 of 3".
    lblTip->setText(Translate(m_tips.at(m_tip - 1)));
    // The pattern is translated before the numbers are filled in, so a translation can place %1
    // and %2 wherever its language needs them.
    lblTipNumber->setText(Translate(QStringLiteral("Tip %1 of %2")).arg(m_tip).arg(m_tips.size()));
    // The next start shows the tip after this one.
    Config->StartingTip = static_cast<quint16>(WrapTipNumber(m_tip + 1, static_cast<int>(m_tips.size())));
}

// Every way of closing passes through here, so the check box's state and the StartingTip set by
// ShowTip are saved each time the window closes.
void TfrmTips::done(int r)
{
    Config->ShowTips = chkShowTips->isChecked();
    Config->SaveUserSettings();
    TRecordWindow::done(r);
}

TfrmTips* ShowTipsWindow(QWidget* owner)
{
    // A QPointer clears itself when its window is destroyed, so after a close with
    // WA_DeleteOnClose the next call builds a new window.
    static QPointer<TfrmTips> open;
    if (!open) {
        open = new TfrmTips(owner);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    // show() rather than exec() keeps the window modeless; raise and activateWindow bring an
    // already open window to the front.
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}
