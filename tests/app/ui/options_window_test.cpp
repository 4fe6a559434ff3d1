/*
 * Exercises the options dialog TfrmOptions. The tests cover which tabs and controls security and
 * the login's level leave open, and how the mail controls enable one another. They check that OK
 * validates fields, moves to the failing tab and stores values in the shared and per-user
 * settings, and that fields tidy themselves when left. They also check that OK reached from the
 * main window's Tools menu reapplies settings there. Every test runs in the OptionsWindow fixture,
 * which pins an English US locale and 12-hour times, so times are typed and shown as 08:00:00 AM.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "../../reports/SmtpServer.h"
#include "RawFiles.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "app/OptionsRules.h"
#include "app/fMain.h"
#include "app/fOptions.h"
#include "clock/ProgramTracking.h"
#include "ui/AccountCombo.h"
#include "data/store/Accounts.h"
#include "base/TimeText.h"
#include "ui/MFStringGrid.h"
#include "mail/fMail.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "ui/Shell.h"

namespace {
class OptionsWindow : public ::testing::Test {
protected:
    // The TestEnv member is built before this body runs, so these settings go into the test's
    // environment: a non-administrator login with security off.
    OptionsWindow()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetTimeLocale(TTimeLocale{});
        Config->b24Hour = false;
        Config->LoginID = QStringLiteral("alice");
        Config->SecurityLevel = QLatin1Char('U');
        Secure->Security = false;
    }
    // The destructor body runs before the TestEnv member is destroyed, so the pinned time locale
    // is dropped while the environment still exists.
    ~OptionsWindow() override { SetTimeLocale(std::nullopt); }

    // The dialog reads the switch afresh from its file.
    static void SetSecurity(bool on)
    {
        Secure->Security = on;
        // UpdateSecurity must succeed, so the file the dialog reads agrees with the global switch.
        ASSERT_TRUE(Secure->UpdateSecurity());
    }
    static bool TabShown(const TfrmOptions& frm, QWidget* page)
    {
        // A page counts as shown when the tab holding that page widget is visible.
        return frm.pgcOptions->isTabVisible(frm.pgcOptions->indexOf(page));
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Emitting editingFinished by hand runs the tidy-up that leaving the field triggers,
        // without any change of focus.
        edit->setText(text);
        emit edit->editingFinished();
    }
    TestEnv env;
};
}  // namespace

TEST_F(OptionsWindow, AUserUnderSecuritySeesFewerTabsAndCannotChangeTheRules)
{
    struct Case {
        bool security;
        char level;
        bool open, admin;
    };
    // Cases are security off as a user, security on as a user, and security on as an
    // administrator. Only the middle case hides the data, backup, terms and email tabs and locks
    // the rule boxes. Only the administrator gets auto backup, the time server and forced login.
    for (const Case c : {Case{false, 'U', true, false}, Case{true, 'U', false, false}, Case{true, 'A', true, true}}) {
        SCOPED_TRACE(std::string(1, c.level) + (c.security ? " secure" : " open"));
        SetSecurity(c.security);
        Config->SecurityLevel = QLatin1Char(c.level);
        TfrmOptions frm;
        for (QWidget* page : {frm.tabData, frm.tabBackup, frm.tabTerms, frm.tabEmail})
            EXPECT_EQ(TabShown(frm, page), c.open) << page->objectName().toStdString();
        for (QWidget* page : {frm.tabGeneral, frm.tabWorkingDay, frm.tabReporting, frm.tabTimeSheet, frm.tabBilling,
                              frm.tabNetwork})
            EXPECT_TRUE(TabShown(frm, page));
        for (QWidget* w : std::initializer_list<QWidget*>{frm.chkForceTask, frm.chkForceProject, frm.chkAllowMultPunchIn,
                                                          frm.edtMinBill, frm.edtSalesTax, frm.chkTrackPrograms,
                                                          frm.chkSecurity, frm.chkAllowManualTimeEdits})
            EXPECT_EQ(w->isEnabled(), c.open) << w->objectName().toStdString();
        EXPECT_EQ(frm.chkAutoBackup->isEnabled(), c.admin);
        EXPECT_EQ(frm.edtTimeServer->isEnabled(), c.admin);
        EXPECT_EQ(frm.chkForceLogin->isEnabled(), c.admin);
        // Punching in on start stays open in all three cases.
        EXPECT_TRUE(frm.chkPunchInOnStart->isEnabled());
    }
}

TEST_F(OptionsWindow, TheSecurityBoxesFollowEnableSecurity)
{
    SetSecurity(true);
    Config->SecurityLevel = QLatin1Char('A');
    TfrmOptions frm;
    ASSERT_TRUE(frm.chkLimitToWkgrp->isEnabled());
    // Unticking Enable Security greys the four dependent boxes at once, before OK.
    frm.chkSecurity->setChecked(false);
    for (QCheckBox* c : {frm.chkLimitToWkgrp, frm.chkDataReadOnly, frm.chkForceLogin, frm.chkUsersViewReports})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    frm.chkSecurity->setChecked(true);
    EXPECT_TRUE(frm.chkForceLogin->isEnabled());
}

TEST_F(OptionsWindow, TheMailControlsFollowTheirBoxesAndThePasswordIsMasked)
{
    Config->Mail.EMailPassword = QStringLiteral("s3cret");
    TfrmOptions frm;
    EXPECT_EQ(frm.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_NE(frm.edtPassword->displayText(), "s3cret");
    // Reports and backups are mailed without notices: the notice box greys nothing.
    for (bool notify : {false, true, false}) {
        SCOPED_TRACE(notify ? "notices" : "no notices");
        frm.chkNotifyOnNearProjectCompletion->setChecked(notify);
        // Each pass resets MAPI and authentication to off. Authentication then opens login and
        // password, and MAPI greys host, security and password but leaves the sender's address.
        frm.chkUseMAPI->setChecked(false);
        frm.chkAuthentication->setChecked(false);
        for (QWidget* w : std::initializer_list<QWidget*>{frm.chkUseMAPI, frm.edtFrom, frm.edtHost, frm.edtPort,
                                                          frm.cboSMTPSecurity, frm.chkAuthentication, frm.edtDomain})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(frm.edtPassword->isEnabled());
        frm.chkAuthentication->setChecked(true);
        EXPECT_TRUE(frm.edtLoginID->isEnabled());
        EXPECT_TRUE(frm.edtPassword->isEnabled());
        frm.chkUseMAPI->setChecked(true);
        EXPECT_FALSE(frm.edtHost->isEnabled());
        EXPECT_FALSE(frm.cboSMTPSecurity->isEnabled());
        EXPECT_FALSE(frm.edtPassword->isEnabled());
        EXPECT_TRUE(frm.edtFrom->isEnabled());
    }
}

// Without a secret store on the desktop (no session bus here), the window names the user's own
// file, and OK keeps the password there and the connection's security in the shared settings.
TEST_F(OptionsWindow, TheConnectionSecurityIsChosenAndThePasswordsPlaceIsSaid)
{
    // The session bus address and runtime folder are saved, then removed or pointed at an empty
    // folder so no desktop secret store is found. Both are put back at the end.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir noBus;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", noBus.path().toUtf8());
    {
        TfrmOptions frm;
        // StartTls is the initial choice among the three offered.
        EXPECT_EQ(frm.cboSMTPSecurity->currentIndex(), static_cast<int>(SmtpSecurity::StartTls));
        EXPECT_EQ(frm.cboSMTPSecurity->count(), 3);
        EXPECT_TRUE(frm.lblPasswordPlace->text().contains(Config->DefaultIniFile))
            << frm.lblPasswordPlace->text().toStdString();
        // A message, not a form text: a language template never carries this user's path.
        for (const auto& [key, text] : WindowTranslationKeys(&frm))
            EXPECT_FALSE(text.contains(Config->DefaultIniFile)) << key.toStdString();
        // Choosing Smtps with authentication and pressing OK inside the block destroys the dialog
        // before the files are read.
        frm.cboSMTPSecurity->setCurrentIndex(static_cast<int>(SmtpSecurity::Smtps));
        frm.chkAuthentication->setChecked(true);
        frm.edtLoginID->setText(QStringLiteral("ann"));
        frm.edtPassword->setText(QStringLiteral("s3cret-Pw"));
        frm.btnOK->click();
        EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
        EXPECT_EQ(frm.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Config->Mail.Security, SmtpSecurity::Smtps);
    // The security choice lands in the shared ini as SMTPS, while the password lands only in the
    // user's own ini, with no read permission for group or others.
    const QByteArray shared = ReadAll(Config->SharedIniFile());
    EXPECT_TRUE(shared.contains("SMTPSecurity=SMTPS")) << shared.toStdString();
    EXPECT_FALSE(shared.contains("EMailPassword")) << shared.toStdString();
    EXPECT_TRUE(ReadAll(Config->DefaultIniFile).contains("EMailPassword="));
    EXPECT_EQ((QFile::permissions(Config->DefaultIniFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)).toInt(), 0);
    {
        // A new dialog reads both the security choice and the password back.
        TfrmOptions again;
        EXPECT_EQ(again.cboSMTPSecurity->currentIndex(), static_cast<int>(SmtpSecurity::Smtps));
        EXPECT_EQ(again.edtPassword->text(), "s3cret-Pw");
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// "Test Email" sends behind the progress window: a server without STARTTLS gets no login and
// the message says why; a server that never answers is cancelled from the progress window.
TEST_F(OptionsWindow, TheTestMessageGoesBehindTheProgressWindow)
{
    SmtpServer plain({QStringLiteral("ann"), QStringLiteral("s3cret-Pw"), false, {}});
    START_SMTP(plain);
    SmtpServerOptions o;
    o.hangAfterData = true;
    SmtpServer silent(o);
    START_SMTP(silent);
    struct Case {
        quint16 port;
        SmtpSecurity security;
        const char* said;
    } cases[] = {{plain.port, SmtpSecurity::StartTls, "The mail server offers no encryption (STARTTLS)"},
                 {silent.port, SmtpSecurity::None, "Sending was cancelled."}};
    for (const Case& c : cases) {
        TfrmOptions frm;
        frm.edtHost->setText(QStringLiteral("127.0.0.1"));
        frm.edtPort->setText(QString::number(c.port));
        frm.cboSMTPSecurity->setCurrentIndex(static_cast<int>(c.security));
        frm.edtFrom->setText(QStringLiteral("me@example.com"));
        frm.chkAuthentication->setChecked(c.security == SmtpSecurity::StartTls);
        frm.edtLoginID->setText(QStringLiteral("ann"));
        frm.edtPassword->setText(QStringLiteral("s3cret-Pw"));
        env.messages.clear();
        env.inputs = {QStringLiteral("you@example.com")};
        bool progressSeen = false;
        // Clicks Cancel once the progress step shows the DATA command or a 354 reply, where the
        // silent server stops answering.
        ModalWatch<TfrmMailProgress> watch(
            [&](TfrmMailProgress* p) {
                progressSeen = true;
                if (p->lblStep->text().startsWith("> DATA") || p->lblStep->text().contains("354"))
                    p->btnCancel->click();
            },
            20);
        frm.btnTestEmail->click();
        watch.stop();
        // The plain case can end before the progress window is seen, so only the silent case must
        // have seen it.
        EXPECT_TRUE(progressSeen || c.port == plain.port);
        ASSERT_EQ(env.messages.size(), 1u) << c.said;
        EXPECT_TRUE(env.messages[0].text.startsWith(QString::fromLatin1(c.said))) << env.messages[0].text.toStdString();
    }
    // No login reached the plain server and neither server received a message.
    EXPECT_TRUE(plain.authAttempts().isEmpty());
    EXPECT_TRUE(plain.messages().isEmpty());
    EXPECT_TRUE(silent.messages().isEmpty());
}

TEST_F(OptionsWindow, ARefusalStaysOpenOnTheFieldsTab)
{
    TfrmOptions frm;
    frm.show();
    // With lunch start empty, OK reports it as earlier than the 8:00 AM day start. The dialog
    // stays open and rejected, switches to the Working Day tab and focuses that field.
    frm.edtDayStart->setText(QStringLiteral("8:00 AM"));
    frm.edtLunchStart->clear();
    frm.edtLunchEnd->clear();
    frm.edtDayEnd->clear();
    frm.btnOK->click();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    EXPECT_EQ(frm.pgcOptions->currentWidget(), frm.tabWorkingDay);
    // The application's focus widget can be null when the dialog is not active, so the dialog's
    // own focus widget is used then.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : frm.focusWidget(), frm.edtLunchStart);
    EXPECT_TRUE(env.sawMessage(QStringLiteral("Your lunch start time is earlier than your day start time.")));

    frm.edtLunchStart->setText(QStringLiteral("12:30 PM"));
    // 7.5 is refused as day hours, and the refusal focuses the hours field. 8 is then accepted.
    frm.edtDayHours->setText(QStringLiteral("7.5"));
    frm.btnOK->click();
    EXPECT_TRUE(env.sawMessage(QStringLiteral("The day hours you entered is not valid.")));
    EXPECT_EQ(frm.focusWidget(), frm.edtDayHours);

    frm.edtDayHours->setText(QStringLiteral("8"));
    // An underscore gets the time server refused and OK moves to the Network tab. The mixed-case
    // name after it is accepted and stored as typed.
    frm.edtTimeServer->setText(QStringLiteral("time_server"));
    frm.btnOK->click();
    EXPECT_EQ(frm.pgcOptions->currentWidget(), frm.tabNetwork);

    frm.edtTimeServer->setText(QStringLiteral("Time.Example.COM"));
    frm.btnOK->click();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(Config->LunchStart, "12:30 PM");
    EXPECT_EQ(Config->TimeServer, "Time.Example.COM");
}

// A 7.5 percent rate is stored as the fraction 0.075 and shown again with four decimals, as
// 7.5000.
TEST_F(OptionsWindow, SalesTaxComesBackAsEntered)
{
    {
        TfrmOptions frm;
        frm.edtSalesTax->setText(QStringLiteral("7.5"));
        frm.btnOK->click();
        ASSERT_EQ(frm.result(), QDialog::Accepted) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_DOUBLE_EQ(Config->SalesTax, 0.075);
    TfrmOptions again;
    EXPECT_EQ(again.edtSalesTax->text(), "7.5000");
}

TEST_F(OptionsWindow, LeavingFieldsTidiesThem)
{
    TfrmOptions frm;
    // Leaving a field normalises it. 8 becomes 08:00:00 AM, 12:30 and 1 become PM times, 99:99 is
    // cleared with a message, and number fields keep only their number, so 0.25 h gives 0.25 and
    // every 15 gives 15.
    Type(frm.edtDayStart, QStringLiteral("8"));
    EXPECT_EQ(frm.edtDayStart->text(), "08:00:00 AM");
    Type(frm.edtLunchStart, QStringLiteral("12:30"));
    EXPECT_EQ(frm.edtLunchStart->text(), "12:30:00 PM");
    Type(frm.edtLunchEnd, QStringLiteral("1"));
    EXPECT_EQ(frm.edtLunchEnd->text(), "01:00:00 PM");
    Type(frm.edtDayEnd, QStringLiteral("99:99"));
    EXPECT_EQ(frm.edtDayEnd->text(), "");
    EXPECT_TRUE(env.sawMessage(QStringLiteral("99:99 is not a valid time.")));
    Type(frm.edtMinBill, QStringLiteral("0.25 h"));
    EXPECT_EQ(frm.edtMinBill->text(), "0.25");
    Type(frm.edtBackupEvery, QStringLiteral("every 15"));
    EXPECT_EQ(frm.edtBackupEvery->text(), "15");
    env.messages.clear();
    frm.edtFrom->setText(QStringLiteral("not an address"));
    // setText clears QLineEdit's modified flag, so it is set by hand as typing would. The invalid
    // address is reported but kept.
    frm.edtFrom->setModified(true);
    emit frm.edtFrom->editingFinished();
    EXPECT_EQ(env.messageTexts(), QStringList{QStringLiteral("This is not a valid email address.")});
    EXPECT_EQ(frm.edtFrom->text(), "not an address");
}

TEST_F(OptionsWindow, TheDefaultTimesheetIsWrittenAndReadBack)
{
    // ClientTerm is saved first so the grid's first header reads Customer.
    Config->ClientTerm = QStringLiteral("Customer");
    Config->SaveSettings();
    {
        TfrmOptions frm;
        EXPECT_EQ(frm.grdDefaultTSheet->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Customer");
        EXPECT_EQ(frm.grdDefaultTSheet->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Comment");
        // SetCell takes column then row: row 1's four cells are written and come back whole from
        // RowCells(1), including the semicolon in the comment.
        frm.grdDefaultTSheet->SetCell(0, 1, QStringLiteral("C1"));
        frm.grdDefaultTSheet->SetCell(1, 1, QStringLiteral("P1"));
        frm.grdDefaultTSheet->SetCell(2, 1, QStringLiteral("T1"));
        frm.grdDefaultTSheet->SetCell(3, 1, QStringLiteral("weekly; call"));
        frm.btnOK->click();
        ASSERT_EQ(frm.result(), QDialog::Accepted) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(Config->DefaultTSheetFile()));
    TfrmOptions again;
    EXPECT_EQ(again.grdDefaultTSheet->RowCells(1).mid(0, 4),
              (QStringList{QStringLiteral("C1"), QStringLiteral("P1"), QStringLiteral("T1"), QStringLiteral("weekly; call")}));
    EXPECT_EQ(again.grdDefaultTSheet->ColCount(), 4);
}

TEST_F(OptionsWindow, TheGridsListsOfferTheRowsAccountsAndWriteTheID)
{
    Config->IDsInFirstColumn = false;
    ASSERT_TRUE(Accounts::Insert({.kind = AccountKind::Client, .id = QStringLiteral("C1"), .text = QStringLiteral("Acme")}));
    ASSERT_TRUE(Accounts::Insert({.kind = AccountKind::Client, .id = QStringLiteral("C2"), .text = QStringLiteral("Borealis")}));
    ASSERT_TRUE(Accounts::Insert({.kind = AccountKind::Project, .id = QStringLiteral("P1"), .text = QStringLiteral("Website"),
                                  .parent = QStringLiteral("C1")}));
    ASSERT_TRUE(Accounts::Insert({.kind = AccountKind::Project, .id = QStringLiteral("P2"), .text = QStringLiteral("Support"),
                                  .parent = QStringLiteral("C2")}));
    TfrmOptions frm;
    frm.show();
    frm.pgcOptions->setCurrentWidget(frm.tabTimeSheet);
    TMFStringGrid* grid = frm.grdDefaultTSheet;
    // Making a cell current opens its list editor, found by the name cboSheet plus the column
    // number. Events are processed so the editor exists before the lookup.
    auto editor = [&](int col) {
        grid->setCurrentIndex(grid->model()->index(0, col));
        QApplication::processEvents();
        return grid->findChild<TAccountCombo*>(QStringLiteral("cboSheet%1").arg(col));
    };
    TAccountCombo* clients = editor(0);
    ASSERT_NE(clients, nullptr);
    ASSERT_TRUE(SelectByID(clients, QStringLiteral("C2")));
    grid->setCurrentIndex(grid->model()->index(0, 3));  // leaving the list writes its choice
    QApplication::processEvents();
    // The choice made in column 0 is read from Cell(0, 1), column then row as in SetCell.
    EXPECT_EQ(grid->Cell(0, 1), "C2");

    // Row 1 now holds client C2, so the project list offers P2 and not C1's P1.
    TAccountCombo* projects = editor(1);
    ASSERT_NE(projects, nullptr);
    QStringList ids;
    for (int r = 0; r < projects->RowCount(); ++r)
        ids << projects->Cell(r, IDColumn());
    EXPECT_TRUE(ids.contains(QStringLiteral("P2")));
    EXPECT_FALSE(ids.contains(QStringLiteral("P1"))) << "only the row's client's projects";
}

TEST_F(OptionsWindow, CancelKeepsEverything)
{
    // The shared ini is read beforehand for a byte-for-byte comparison after Cancel, which also
    // leaves InvoicePrefix at yyyy rather than INV.
    const QByteArray shared = ReadAll(Config->SharedIniFile());
    TfrmOptions frm;
    frm.edtInvoicePrefix->setText(QStringLiteral("INV"));
    frm.btnCancel->click();
    EXPECT_EQ(Config->InvoicePrefix, "yyyy");
    EXPECT_EQ(ReadAll(Config->SharedIniFile()), shared);
}

TEST_F(OptionsWindow, TheTermsDefaultsButton)
{
    TfrmOptions frm;
    frm.edtClientTerm->setText(QStringLiteral("Customer"));
    frm.edtClientRank->setText(QStringLiteral("3"));
    // Defaults puts back Client, Project and Task, ranked 1, 2 and 3, over the edited values.
    frm.btnDefaults->click();
    EXPECT_EQ(frm.edtClientTerm->text(), "Client");
    EXPECT_EQ(frm.edtProjectTerm->text(), "Project");
    EXPECT_EQ(frm.edtTaskTerm->text(), "Task");
    EXPECT_EQ(frm.edtClientRank->text(), "1");
    EXPECT_EQ(frm.edtProjRank->text(), "2");
    EXPECT_EQ(frm.edtTaskRank->text(), "3");
}

TEST_F(OptionsWindow, ALockedConfigurationOpensNoWindow)
{
    Config->ConfigLockUser = QStringLiteral("dana");
    Config->ConfigLockTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    bool dialogSeen = false;
    // The zero-delay timer closes any visible options window, so a wrongly shown modal dialog
    // cannot hang the test.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmOptions") && w->isVisible()) {
                dialogSeen = true;
                w->close();
            }
    });
    // A lock held by another login makes ShowOptions return false with one message naming the
    // holder and when editing began.
    EXPECT_FALSE(ShowOptions(nullptr));
    EXPECT_FALSE(dialogSeen);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_TRUE(env.messages[0].text.startsWith(QStringLiteral("User dana has been editing the configuration since")));
}

TEST_F(OptionsWindow, EveryTab)
{
    Config->SecurityLevel = QLatin1Char('A');
    Config->NotifyOnNearProjectCompletion = true;
    Config->SaveSettings();
    TfrmOptions frm;
    frm.show();
    // Each tab is shown in turn, must hold child widgets, and is captured to an image named after
    // its page.
    for (int i = 0; i < frm.pgcOptions->count(); ++i) {
        frm.pgcOptions->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_GT(frm.pgcOptions->currentWidget()->findChildren<QWidget*>().size(), 0);
        Shoot(&frm, QStringLiteral("options_%1.png").arg(frm.pgcOptions->currentWidget()->objectName()));
    }
}

// What OK takes from the window's boxes is stored and shows again in them, as the window shows it.
TEST_F(OptionsWindow, EveryOptionComesBackInItsControl)
{
    struct Case {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // id names a field through FieldWidget, typed is what goes in, and shown is what a new dialog
    // shows after OK. Spaces are trimmed from DayHours and the host, rates come back with four
    // decimals and PunchOutAfter with two.
    const Case texts[] = {{"DayStart", "08:00:00 AM", "08:00:00 AM"},   {"LunchStart", "12:00:00 PM", "12:00:00 PM"},
                          {"LunchEnd", "01:00:00 PM", "01:00:00 PM"},   {"DayEnd", "05:00:00 PM", "05:00:00 PM"},
                          {"DayHours", " 7 ", "7"},                     {"WeekStart", "Wednesday", "Wednesday"},
                          {"BackupEvery", "15", "15"},                  {"BackupDays", "9", "9"},
                          {"CSVFieldSeparator", ";  (semicolon)", ";  (semicolon)"},
                          {"SalesTax", "7.5", "7.5000"},                {"ReportInterval", "14", "14"},
                          {"InvoicePrefix", "INV-", "INV-"},            {"LateInterestRate", "2.5", "2.5000"},
                          {"InterestDays", "45", "45"},                 {"ProjectTerm", "Job", "Job"},
                          {"ProjRank", "3", "3"},                       {"TaskRank", "1", "1"},
                          {"ClientRank", "2", "2"},                     {"MinBill", "0.25", "0.25"},
                          {"ProjUpdateInterval", "30", "30"},           {"PunchOutAfter", "9.5", "9.50"},
                          {"HostAddress", " smtp.example.com ", "smtp.example.com"},
                          {"SMTPPort", "587", "587"},                   {"DefaultFromEMailAddress", "me@example.com", "me@example.com"},
                          {"EMailLoginID", "ann", "ann"},               {"TimeServer", "time.example.com", "time.example.com"}};
    const auto text = [](QWidget* w) {
        if (auto* cbo = qobject_cast<QComboBox*>(w))
            return cbo->currentText();
        return qobject_cast<QLineEdit*>(w)->text();
    };
    QMap<QString, bool> flipped;
    {
        TfrmOptions frm;
        for (const Case& c : texts) {
            QWidget* w = frm.FieldWidget(QString::fromLatin1(c.id));
            ASSERT_NE(w, nullptr) << c.id;
            if (auto* cbo = qobject_cast<QComboBox*>(w))
                cbo->setCurrentText(QString::fromLatin1(c.typed));
            else
                qobject_cast<QLineEdit*>(w)->setText(QString::fromLatin1(c.typed));
        }
        // Each OptionTable row with a control not shown by its own text is looked up as a check
        // box, flipped, and its new state recorded. More than 35 such boxes must be found.
        for (const OptionRow& o : OptionTable())
            if (o.control && o.shown != OptionText::Own)
                if (auto* box = frm.findChild<QCheckBox*>(QString::fromLatin1(o.control))) {
                    box->setChecked(!box->isChecked());
                    flipped[QString::fromLatin1(o.control)] = box->isChecked();
                }
        ASSERT_GT(flipped.size(), 35);
        frm.btnOK->click();
        ASSERT_EQ(frm.result(), QDialog::Accepted) << env.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    TfrmOptions again;
    // A second dialog must show each typed field and each flipped box as saved.
    for (const Case& c : texts)
        EXPECT_EQ(text(again.FieldWidget(QString::fromLatin1(c.id))), QString::fromLatin1(c.shown)) << c.id;
    for (const auto& [name, on] : flipped.asKeyValueRange())
        EXPECT_EQ(again.findChild<QCheckBox*>(name)->isChecked(), on) << name.toStdString();
}

TEST_F(OptionsWindow, OKFromTheToolsMenuRefreshesTheMainWindow)
{
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    ASSERT_FALSE(w.Action(QStringLiteral("mnuManagePrograms"))->isEnabled());
    QAction* options = w.Action(QStringLiteral("mnuOptions"));
    ASSERT_TRUE(options->isEnabled());
    // The zero-delay timer acts on the options dialog once it is open and visible. It ticks
    // program tracking and presses OK, after which the main window's Manage Programs entry and
    // tracker follow at once.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* frm = qobject_cast<TfrmOptions*>(top); frm && frm->isVisible()) {
                frm->chkTrackPrograms->setChecked(true);
                frm->btnOK->click();
            }
    });
    options->trigger();
    EXPECT_TRUE(Config->TrackPrograms);
    EXPECT_TRUE(w.Action(QStringLiteral("mnuManagePrograms"))->isEnabled());
    EXPECT_TRUE(w.Tracker->Active());
    AllowClose = true;
}

TEST_F(OptionsWindow, TheFontsColourIsChosenBesideTheFontAndAppliesOnOK)
{
    AllowClose = false;
    TfrmMain w;
    ASSERT_TRUE(w.Initialize());
    bool picked = false;
    // Handlers are nested: the options dialog opens the font dialog, whose colour button opens a
    // colour dialog. Red C0, green 10 and blue 20 are stored as 0x2010C0, with blue in the high
    // byte.
    OnModal<TfrmOptions>([&picked](TfrmOptions* frm) {
        OnModal<QFontDialog>([&picked](QFontDialog* font) {
            auto* colour = font->findChild<QPushButton*>(QStringLiteral("btnFontColour"));
            ASSERT_TRUE(colour) << "no colour beside the font";
            OnModal<QColorDialog>([&picked](QColorDialog* c) {
                c->setCurrentColor(QColor(0xC0, 0x10, 0x20));
                c->accept();
                picked = true;
            });
            colour->click();
            font->accept();
        });
        frm->findChild<QPushButton*>(QStringLiteral("btnChangeFont"))->click();
        frm->btnOK->click();
    });
    w.Action(QStringLiteral("mnuOptions"))->trigger();
    EXPECT_TRUE(picked);
    EXPECT_EQ(Config->FontColor, 0x2010C0) << "stored blue, green, red";
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0xC0, 0x10, 0x20)) << "applied at once";
    // FontColor is set back and the font reapplied, so the chosen colour does not outlast this
    // test.
    Config->FontColor = -16777208;
    ApplyWindowFont();
    AllowClose = true;
}
