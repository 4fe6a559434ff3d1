/*
 * Tests TfrmAddField, the dialog that adds a project, task or client record. Each case fills edtID
 * and edtDescription, and where needed edtRate and the parent list cboParent. It then presses OK
 * by a mouse click or by calling btnOKClick. Finally it checks the messages captured by TestEnv,
 * the dialog result and the rows in the Projects, Tasks and Clients tables. AddProject and
 * AddClient seed existing records first, so that duplicates and parents can be tested.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ClockFixture.h"
#include "ui/AccountCombo.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "ui/fAddField.h"
#include "settings/Config.h"

namespace {
int Count(const QString& table)
{
    // Counts the rows of a table through DM's database. The table name is pasted into the SQL
    // text, so only fixed names are passed.
    return ScalarSql(DM->Db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}
}  // namespace

TEST(AddField, LimitsAndMessages)
{
    TestEnv env;
    // P1 exists before the cases run, so the last case can be refused as a duplicate and its
    // description checked afterwards.
    AddProject("P1", "Old");
    struct Case {
        int term;
        QString id, description;
        QString message;  // empty: accepted
    };
    // Descriptions of 30, 31 and 50 characters. Projects and tasks are refused above 30, while
    // both client cases, 31 and 50, are accepted.
    const QString name30(30, QLatin1Char('n')), name31(31, QLatin1Char('n')), name50(50, QLatin1Char('n'));
    // The cases run in order against one database. Accepted cases really write their records, and
    // those records stay in place for the cases after them.
    const Case cases[] = {
        {TfrmAddField::Project, QString(), QStringLiteral("Web"), QStringLiteral("You must enter an ID.")},
        {TfrmAddField::Project, QStringLiteral("P2"), QString(), QStringLiteral("You must enter a Description.")},
        {TfrmAddField::Project, QString(15, QLatin1Char('x')), name30, QString()},
        {TfrmAddField::Project, QStringLiteral("P3"), name31,
         QStringLiteral("The name field can only be 30 characters or less.")},
        {TfrmAddField::Task, QStringLiteral("T1"), name31,
         QStringLiteral("The name field can only be 30 characters or less.")},
        {TfrmAddField::Client, QStringLiteral("C1"), name31, QString()},
        {TfrmAddField::Client, QStringLiteral("C2"), name50, QString()},
        {TfrmAddField::Project, QStringLiteral("P1"), QStringLiteral("Again"), QStringLiteral("This project already exists.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.id + QLatin1Char('/') + c.description).toStdString());
        // Clearing the captured messages lets each case see only its own.
        env.messages.clear();
        TfrmAddField dlg(c.term);
        dlg.edtID->setText(c.id);
        dlg.edtDescription->setText(c.description);
        // This is the number of projects before OK. A refused case must leave it unchanged.
        const int projects = Count(QStringLiteral("Projects"));
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(env.messages.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.NewID(), c.id);
        } else {
            // A refused case shows exactly the one expected message, and the dialog stays
            // unaccepted.
            EXPECT_EQ(env.messageTexts(), QStringList{c.message});
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(Count(QStringLiteral("Projects")), projects);
        }
    }
    // The duplicate P1 did not overwrite the stored description.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Description FROM Projects WHERE ProjectID='P1'")).toString(),
              QStringLiteral("Old"));
}

TEST(AddField, SixteenCharacterIDIsRefused)
{
    TestEnv env;
    // A client dialog is used, so no parent is needed and the only error can come from the ID
    // length.
    TfrmAddField dlg(TfrmAddField::Client);
    // The box stops typing at 15; a longer text set by a program is still refused on OK.
    EXPECT_EQ(dlg.edtID->maxLength(), 15);
    // The limit is raised so that a 16-character ID can be set and the OK check itself is tested,
    // not just the edit box.
    dlg.edtID->setMaxLength(32);
    dlg.edtID->setText(QString(16, QLatin1Char('x')));
    dlg.edtDescription->setText(QStringLiteral("Acme"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(env.messageTexts(), QStringList{QStringLiteral("The ID field can only be 15 characters or less.")});
    // Nothing was written to Clients.
    EXPECT_EQ(Count(QStringLiteral("Clients")), 0);
}

TEST(AddField, WritesRecordsWithRateAndParent)
{
    TestEnv env;
    AddClient("C1", "Acme");
    AddProject("P1", "Web");
    struct Case {
        int term;
        QString rate;
        double stored;
    };
    // A rate that is no number is stored as 0.00; otherwise rounded to cents.
    const Case cases[] = {{TfrmAddField::Project, QStringLiteral("abc"), 0.0},
                          {TfrmAddField::Task, QStringLiteral("12.345"), 12.35},
                          {TfrmAddField::Client, QStringLiteral("$ 80"), 80.0}};
    // IDs are numbered per case: N1 is the project, N2 the task and N3 the client. The parent
    // checks at the end rely on these.
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("N%1").arg(++n);
        // The third argument, P1, is the preselected parent. HeadingAndParentListFollowTheTerm
        // shows it selected in a task's parent list.
        TfrmAddField dlg(c.term, nullptr, QStringLiteral("P1"));
        // For a project the parent list holds clients, so C1 is chosen by its ID.
        if (c.term == TfrmAddField::Project)
            dlg.cboParent->SetItemIndex(FindListIndex(QStringLiteral("C1"), dlg.cboParent));
        dlg.edtID->setText(id);
        dlg.edtDescription->setText(QStringLiteral("New one"));
        dlg.edtRate->setText(c.rate);
        // The OK handler is called directly instead of clicking the button.
        dlg.btnOKClick();
        ASSERT_EQ(dlg.result(), QDialog::Accepted) << env.messageTexts().join('|').toStdString();
        // After OK the rate box shows the stored value in the current locale with two decimals.
        // For example, "12.345" is shown as 12.35 in that locale's format.
        EXPECT_EQ(dlg.edtRate->text(), QLocale().toString(c.stored, 'f', 2));
        const char* table = c.term == TfrmAddField::Project ? "Projects" : c.term == TfrmAddField::Task ? "Tasks" : "Clients";
        const char* key = c.term == TfrmAddField::Project ? "ProjectID" : c.term == TfrmAddField::Task ? "TaskID" : "ClientID";
        QSqlQuery q = ExecSql(DM->Db(),
                              QStringLiteral("SELECT Rate, Active FROM %1 WHERE %2=?").arg(QLatin1String(table), QLatin1String(key)),
                              {id});
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.stored);
        // New records are stored as active, with the value 1.
        EXPECT_EQ(q.value(1).toInt(), 1);
    }
    // The project got the client chosen in its list, and the task got the P1 passed to its
    // constructor.
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT ClientID FROM Projects WHERE ProjectID='N1'")).toString(),
              QStringLiteral("C1"));
    EXPECT_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT ProjectID FROM Tasks WHERE TaskID='N2'")).toString(),
              QStringLiteral("P1"));
}

TEST(AddField, HeadingAndParentListFollowTheTerm)
{
    TestEnv env;
    AddProject("P1", "Web");
    // The terms are set before the dialog is built, because the heading and the parent label are
    // read right after construction.
    Config->TaskTerm = QStringLiteral("Step");
    Config->ProjectTerm = QStringLiteral("Matter");
    TfrmAddField task(TfrmAddField::Task, nullptr, QStringLiteral("P1"));
    // The window title stays "Add field" whatever the terms are.
    EXPECT_EQ(task.windowTitle(), QStringLiteral("Add field"));
    EXPECT_EQ(task.lblHeading->text(), QStringLiteral("Enter the new Step ID and description."));
    EXPECT_EQ(task.lblParent->text(), QStringLiteral("Matter:"));
    // The P1 given to the constructor is selected in the task's parent list.
    EXPECT_EQ(GetSelectedID(task.cboParent), QStringLiteral("P1"));
    TfrmAddField client(TfrmAddField::Client);
    // A client has no parent, so both the label and the list are hidden.
    EXPECT_TRUE(client.cboParent->isHidden());
    EXPECT_TRUE(client.lblParent->isHidden());
}
