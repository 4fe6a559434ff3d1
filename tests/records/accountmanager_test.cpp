/*
 * Exercises the account manager's rules, saves and deletes against a seeded test database: address
 * checks, lenient number rewriting, menu gating by security level, required fields, renames that
 * ask whether to move linked rows, and deletes that may cascade. Each test builds a TestEnv first;
 * its messages list holds the message boxes shown and its answers list supplies the replies to
 * questions. Saves go through SaveAccount with an AccountSave of old ID, new ID and column values.
 * Results are checked through ReadAccount, ReadClientList and direct SQL run by the small helpers
 * at the top.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlQuery>

#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/DataFns.h"
#include "data/Sql.h"
#include "records/AccountManager.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "Seed.h"
#include "StatementTexts.h"
#include "TestEnv.h"

namespace {

// Runs a statement with bound values and returns the first column of every row as text, in the
// order the query yields them; no rows gives an empty list.
QStringList Column(const char* sql, std::initializer_list<QVariant> values = {})
{
    QStringList out;
    QSqlQuery q = ExecSql(DM->Db(), QString::fromLatin1(sql), values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Reads the single value a statement returns as an int; mostly used for COUNT(*) and once for a
// stored Priority.
int Count(const char* sql, std::initializer_list<QVariant> values = {})
{
    return ScalarSql(DM->Db(), QString::fromLatin1(sql), values).toInt();
}

// Collects the IDs of a list's rows in order, so a list's contents compare as one QStringList.
QStringList ListedIDs(const AccountList& list)
{
    QStringList ids;
    for (const AccountListRow& r : list.rows)
        ids << r.id;
    return ids;
}

// Builds a full client value set: every field defined for the Clients member is present, check
// boxes take the active argument and every other box starts as an empty string, then Name is
// filled in.
AccountValues ClientValues(const QString& name, bool active = true)
{
    AccountValues v;
    for (const AccountField& f : Member(ManagerKind::Clients).fields)
        v.insert(f.column, f.kind == FieldKind::Check ? QVariant(active) : QVariant(QString()));
    v.insert(QStringLiteral("Name"), name);
    return v;
}

// A client and one row naming it in every table the rename reaches.
void SeedLinkedClient(const QString& id)
{
    // Puts one row in each of TimeHist, Estimate, Expenses, Invoices and Projects, so RowsNaming
    // gives 5 for this ID until a rename moves them.
    AddClient(id, "Acme");
    AddTime("ann", "P1", {}, {}, {.client = id});
    AddEstimate("ann", {}, {.client = id});
    AddExpense("ann", {.client = id});
    AddInvoice("I1", {.client = id});
    AddProject("P1", "Build", id);
}

int RowsNaming(const QString& id)
{
    // Sums the rows naming the ID across the five linked tables; Invoices keeps it in a column
    // called Client, the others in ClientID.
    return Count("SELECT COUNT(*) FROM TimeHist WHERE ClientID = ?", {id}) +
           Count("SELECT COUNT(*) FROM Estimate WHERE ClientID = ?", {id}) +
           Count("SELECT COUNT(*) FROM Expenses WHERE ClientID = ?", {id}) +
           Count("SELECT COUNT(*) FROM Invoices WHERE Client = ?", {id}) +
           Count("SELECT COUNT(*) FROM Projects WHERE ClientID = ?", {id});
}

// Sets the default QLocale for one scope and restores the previous default when destroyed.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    // Constructed before the constructor body runs, so it captures the default locale in force
    // before setDefault replaces it.
    QLocale m_old;
};

}  // namespace

// Each address is judged exactly as typed: leading, trailing or inner spaces, doubled dots,
// brackets, parentheses, colons, a second @, and a domain with no dot or a dot at either end are
// all refused.
TEST(AccountRules, QuickAddressTest)
{
    struct Case {
        const char* address;
        bool ok;
    };
    const Case cases[] = {
        {"ann@acme.com", true},  {"a@b.c", true},       {"a@b.c.d", true},    {"", false},
        {"   ", false},          {"ann @acme.com", false}, {" ann@acme.com", false}, {"ann@acme.com ", false},
        {"anna@acme..com", false}, {"ann(x)@acme.com", false}, {"ann:x@acme.com", false}, {"[ann]@acme.com", false},
        {"acme.com", false},     {"@acme.com", false},  {"ann@", false},      {"ann@a@b.com", false},
        {"ann@b", false},        {"ann@acme", false},   {"ann@.acme", false}, {"ann@acme.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickAddressOk(QString::fromLatin1(c.address)), c.ok) << c.address;
    // Letters outside ASCII are refused in the local part and in the domain alike.
    EXPECT_FALSE(QuickAddressOk(QStringLiteral("jürgen@acme.com")));
    EXPECT_FALSE(QuickAddressOk(QStringLiteral("ann@straße.de")));
}

// Under C, "7,5" is read only up to the comma, giving 7.00 as a rate and 7 as a whole number;
// under de_DE the comma is the decimal separator and gives 7,50. Leading currency text is skipped,
// "1234.567" rounds to 1234.57 as a rate, whole numbers drop the fraction (12.5 gives 12), and
// empty or non-numeric text gives zero.
TEST(AccountRules, NumberBoxesAreRewrittenLeniently)
{
    struct Case {
        const char* locale;
        const char* typed;
        const char* rate;
        const char* whole;
    };
    const Case cases[] = {
        {"C", "7,5", "7.00", "7"},  // the comma ends the reading under a full-stop locale
        {"C", "12.5", "12.50", "12"},
        {"C", "", "0.00", "0"},
        {"C", "abc", "0.00", "0"},
        {"C", "$ 1234.567", "1234.57", "1234"},
        {"C", "-3", "-3.00", "-3"},
        {"de_DE", "7,5", "7,50", "7"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so each case's locale is restored before the next case sets its
        // own.
        LocaleGuard locale{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(FormatRateText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.rate)) << c.locale << c.typed;
        EXPECT_EQ(FormatWholeText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.whole)) << c.typed;
    }
}

// With security off, any level may open the Clients, Projects and Tasks managers. With it on,
// level A may open them even when data is read-only, M only when data is writable, and U never.
// The Items manager always opens and is read-only exactly when the others would be refused.
TEST(AccountRules, MenuGateAndItemsReadOnly)
{
    TestEnv env;
    struct Case {
        bool security;
        char level;
        bool dataReadOnly;
        bool mayOpen;
    };
    const Case cases[] = {
        {false, 'U', true, true}, {true, 'A', true, true}, {true, 'M', false, true},
        {true, 'U', true, false}, {true, 'M', true, false},
    };
    for (const Case& c : cases) {
        Secure->Security = c.security;
        Config->SecurityLevel = QLatin1Char(c.level);
        Config->DataReadOnly = c.dataReadOnly;
        for (ManagerKind k : {ManagerKind::Clients, ManagerKind::Projects, ManagerKind::Tasks})
            EXPECT_EQ(MayOpenAccountManager(k), c.mayOpen) << c.security << c.level << c.dataReadOnly;
        EXPECT_TRUE(MayOpenAccountManager(ManagerKind::Items)) << "the items window restricts itself";
        EXPECT_EQ(ItemsReadOnly(), !c.mayOpen);
    }
}

// Projects, tasks and items need a non-blank ID first, then a description. Projects and tasks
// accept a blank description when IDs show in the first column, items need one either way, and a
// client's name is not required. A refused save shows exactly one warning and stores nothing.
TEST(AccountSaves, RequiredFieldsComeInOrderAndDescriptionsOnlyWithNamesFirst)
{
    TestEnv env;
    struct Case {
        ManagerKind kind;
        bool idsFirst;
        const char* id;
        const char* description;
        const char* warning;  // null: stored
    };
    const Case cases[] = {
        {ManagerKind::Projects, false, "", "", "You must enter an ID."},
        {ManagerKind::Projects, false, "   ", "Build", "You must enter an ID."},
        {ManagerKind::Projects, false, "P1", "", "You must enter a description."},
        {ManagerKind::Projects, true, "P2", "", nullptr},
        {ManagerKind::Tasks, false, "T1", "  ", "You must enter a description."},
        {ManagerKind::Tasks, true, "T2", "", nullptr},
        {ManagerKind::Items, true, "I1", "", "You must enter a description."},
        {ManagerKind::Clients, false, "C1", "", nullptr},  // a client's name is not required
    };
    for (const Case& c : cases) {
        Config->IDsInFirstColumn = c.idsFirst;
        env.messages.clear();
        // An empty old ID marks a new record; the values hold only Description.
        AccountSave edit{{}, QString::fromLatin1(c.id), {}};
        edit.values.insert(QStringLiteral("Description"), QString::fromLatin1(c.description));
        const SaveResult r = SaveAccount(c.kind, edit);
        EXPECT_EQ(r.saved, c.warning == nullptr) << c.id;
        if (c.warning) {
            ASSERT_EQ(env.messages.size(), 1u) << c.id;
            EXPECT_EQ(env.messages[0].text, QString::fromLatin1(c.warning));
            EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM Projects WHERE ProjectID = ?", {QString::fromLatin1(c.id)}), 0);
        }
    }
    // Only the three cases without a warning left rows: P2, T2 and C1.
    EXPECT_EQ(Column("SELECT ProjectID FROM Projects"), QStringList{"P2"});
    EXPECT_EQ(Column("SELECT TaskID FROM Tasks"), QStringList{"T2"});
    EXPECT_EQ(Column("SELECT ClientID FROM Clients"), QStringList{"C1"});
}

TEST(AccountSaves, ClientFieldsAreStoredAndReadBackAsTheBoxesShowThem)
{
    TestEnv env;
    LocaleGuard locale{QLocale::c()};
    AccountSave edit{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme"))};
    edit.values.insert(QStringLiteral("City"), QStringLiteral("Oslo"));
    edit.values.insert(QStringLiteral("Email"), QStringLiteral("ann@acme.com"));
    edit.values.insert(QStringLiteral("Rate"), QStringLiteral("7,5"));
    edit.values.insert(QStringLiteral("DepositHours"), QStringLiteral("40 h"));
    ASSERT_TRUE(SaveAccount(ManagerKind::Clients, edit).saved);
    EXPECT_EQ(edit.values.value(QStringLiteral("Rate")).toString(), QStringLiteral("7.00"));
    EXPECT_EQ(edit.values.value(QStringLiteral("DepositHours")).toString(), QStringLiteral("40"));

    const auto back = ReadAccount(ManagerKind::Clients, QStringLiteral("C1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("Name")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(back->value(QStringLiteral("City")).toString(), QStringLiteral("Oslo"));
    EXPECT_EQ(back->value(QStringLiteral("Email")).toString(), QStringLiteral("ann@acme.com"));
    EXPECT_EQ(back->value(QStringLiteral("Rate")).toString(), QStringLiteral("7"));
    EXPECT_EQ(back->value(QStringLiteral("DepositHours")).toString(), QStringLiteral("40"));
    EXPECT_TRUE(back->value(QStringLiteral("Active")).toBool());
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Rate FROM Clients")).toDouble(), 7.0);
    EXPECT_FALSE(ReadAccount(ManagerKind::Clients, QStringLiteral("C2")));
    EXPECT_TRUE(env.messages.empty());
}

// Whitespace-only email is refused, with Email as the bad column and no row stored, while the
// empty string that ClientValues puts in every text box saves.
TEST(AccountSaves, EmailBlanksAreRefusedAnEmptyBoxIsNot)
{
    TestEnv env;
    AccountSave blank{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme"))};
    blank.values.insert(QStringLiteral("Email"), QStringLiteral("   "));
    const SaveResult r = SaveAccount(ManagerKind::Clients, blank);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.badColumn, QStringLiteral("Email"));
    EXPECT_EQ(env.messageTexts(), QStringList{"This is not a valid email address."});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Clients"), 0);

    AccountSave empty{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme"))};
    EXPECT_TRUE(SaveAccount(ManagerKind::Clients, empty).saved);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Clients"), 1);
}

// A client saved inactive drops out of ReadClientList. Saving the same ID again as new asks
// whether to replace the existing row: No keeps the old name and stores nothing. Yes overwrites
// it, and the active client returns to the list.
TEST(AccountSaves, InactiveClientLeavesTheListAndComesBackThroughTheReplaceQuestion)
{
    TestEnv env;
    AccountSave edit{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme"), false)};
    ASSERT_TRUE(SaveAccount(ManagerKind::Clients, edit).saved);
    EXPECT_TRUE(ListedIDs(ReadClientList()).isEmpty());

    // Typed again under New: declining the replace question stores nothing.
    AccountSave again{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme Ltd"))};
    env.answers = {Btn::No};
    EXPECT_FALSE(SaveAccount(ManagerKind::Clients, again).saved);
    EXPECT_EQ(env.messageTexts(), QStringList{"This record already exists. Do you want to replace it?"});
    EXPECT_EQ(Column("SELECT Name FROM Clients"), QStringList{"Acme"});

    env.answers = {Btn::Yes};
    EXPECT_TRUE(SaveAccount(ManagerKind::Clients, again).saved);
    EXPECT_EQ(Column("SELECT Name FROM Clients"), QStringList{"Acme Ltd"});
    EXPECT_EQ(ListedIDs(ReadClientList()), QStringList{"C1"});
}

TEST(AccountSaves, ClientRenameAsksOnceAndTheAnswerMovesTheLinks)
{
    // Each answer gets a fresh TestEnv and seed. The save succeeds either way and the client row
    // becomes C9; only Yes moves the five linked rows, while No leaves them naming C1.
    for (const int answer : {Btn::Yes, Btn::No}) {
        TestEnv env;
        Config->DataBackupPath = env.home() + "/backups/";
        SeedLinkedClient(QStringLiteral("C1"));
        AccountSave edit{QStringLiteral("C1"), QStringLiteral("C9"), ClientValues(QStringLiteral("Acme"))};
        env.answers = {answer};
        ASSERT_TRUE(SaveAccount(ManagerKind::Clients, edit).saved);
        EXPECT_EQ(env.messageTexts(), QStringList{"Update all linked tables with this changed Client?"});
        EXPECT_EQ(Column("SELECT ClientID FROM Clients"), QStringList{"C9"});
        EXPECT_EQ(RowsNaming(QStringLiteral("C9")), answer == Btn::Yes ? 5 : 0);
        EXPECT_EQ(RowsNaming(QStringLiteral("C1")), answer == Btn::Yes ? 0 : 5);
    }
}

// Renaming C1 onto an ID another client holds fails before any question: ClientID is reported, the
// five linked rows still name C1 and both clients keep their names.
TEST(AccountSaves, RenameOntoAnotherRecordIsRefusedBeforeAnythingMoves)
{
    TestEnv env;
    SeedLinkedClient(QStringLiteral("C1"));
    AddClient("C2", "Other");
    AccountSave edit{QStringLiteral("C1"), QStringLiteral("C2"), ClientValues(QStringLiteral("Acme"))};
    const SaveResult r = SaveAccount(ManagerKind::Clients, edit);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.badColumn, QStringLiteral("ClientID"));
    EXPECT_EQ(env.messageTexts(), QStringList{"Another record already has this ID."});
    EXPECT_EQ(RowsNaming(QStringLiteral("C1")), 5);
    EXPECT_EQ(Column("SELECT Name FROM Clients ORDER BY ClientID"), (QStringList{"Acme", "Other"}));
}

// The item row is renamed and takes the new cost on either answer; Yes rewrites the Item column of
// TimeHist to I2, No leaves I1.
TEST(AccountSaves, ItemRenameRewritesTimeRecordsOnYesOnly)
{
    for (const int answer : {Btn::Yes, Btn::No}) {
        TestEnv env;
        AddItem("I1", "Copies", 0.1);
        AddTime("ann", {}, {}, {}, {.item = "I1", .numItems = 3});
        AccountSave edit{QStringLiteral("I1"), QStringLiteral("I2"), {}};
        edit.values.insert(QStringLiteral("Description"), QStringLiteral("Copies"));
        edit.values.insert(QStringLiteral("Cost"), QStringLiteral("0.25"));
        env.answers = {answer};
        ASSERT_TRUE(SaveAccount(ManagerKind::Items, edit).saved);
        EXPECT_EQ(env.messageTexts(), QStringList{"Update all linked tables with this changed Item?"})
            << "no table row is edited, so the data module does not ask";
        EXPECT_EQ(Column("SELECT ItemID FROM Items"), QStringList{"I2"});
        EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Cost FROM Items")).toDouble(), 0.25);
        EXPECT_EQ(Column("SELECT Item FROM TimeHist"), QStringList{answer == Btn::Yes ? "I2" : "I1"});
    }
}

// Under the C locale "1,5" is refused rather than read as 1, as are a negative cost and
// non-numeric text; the message quotes the text as typed. An item saved with no Cost value gets
// "0" written back into its values and stores 0.0.
TEST(AccountSaves, ItemCostMustBeANumberNotBelowZero)
{
    TestEnv env;
    LocaleGuard locale{QLocale::c()};
    for (const char* cost : {"-1", "abc", "1,5"}) {
        env.messages.clear();
        AccountSave edit{{}, QStringLiteral("I1"), {}};
        edit.values.insert(QStringLiteral("Description"), QStringLiteral("Copies"));
        edit.values.insert(QStringLiteral("Cost"), QString::fromLatin1(cost));
        const SaveResult r = SaveAccount(ManagerKind::Items, edit);
        EXPECT_FALSE(r.saved) << cost;
        EXPECT_EQ(r.badColumn, QStringLiteral("Cost"));
        EXPECT_EQ(env.messageTexts(), QStringList{QString::fromLatin1(cost) + " is not a valid cost."});
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Items"), 0);

    AccountSave empty{{}, QStringLiteral("I1"), {}};
    empty.values.insert(QStringLiteral("Description"), QStringLiteral("Copies"));
    ASSERT_TRUE(SaveAccount(ManagerKind::Items, empty).saved);
    EXPECT_EQ(empty.values.value(QStringLiteral("Cost")).toString(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(ScalarSql(DM->Db(), QStringLiteral("SELECT Cost FROM Items")).toDouble(), 0.0);
}

// The priority text "#3" is stored as the number 3 and read back as "3". An invalid QDate is
// stored as NULL and comes back invalid, while the issue date round-trips.
TEST(AccountSaves, TaskKeepsItsProjectPriorityAndDates)
{
    TestEnv env;
    AccountSave edit{{}, QStringLiteral("T1"), {}};
    edit.values.insert(QStringLiteral("Description"), QStringLiteral("Design"));
    edit.values.insert(QStringLiteral("ProjectID"), QStringLiteral("P1"));
    edit.values.insert(QStringLiteral("Priority"), QStringLiteral("#3"));
    edit.values.insert(QStringLiteral("IssueDate"), QDate(2026, 3, 9));
    edit.values.insert(QStringLiteral("CompleteDate"), QDate());
    edit.values.insert(QStringLiteral("Active"), true);
    ASSERT_TRUE(SaveAccount(ManagerKind::Tasks, edit).saved);
    EXPECT_EQ(Count("SELECT Priority FROM Tasks"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Tasks WHERE CompleteDate IS NULL"), 1);
    const auto back = ReadAccount(ManagerKind::Tasks, QStringLiteral("T1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("ProjectID")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(back->value(QStringLiteral("IssueDate")).toDate(), QDate(2026, 3, 9));
    EXPECT_FALSE(back->value(QStringLiteral("CompleteDate")).toDate().isValid());
    EXPECT_EQ(back->value(QStringLiteral("Priority")).toString(), QStringLiteral("3"));
}

// Each save and delete emits DataChanged with its table name, so one save and one delete of a
// client give Clients twice. Disconnecting before the check keeps later signals out of the list.
TEST(AccountSaves, SavesAndDeletesAreAnnounced)
{
    TestEnv env;
    QStringList tables;
    const auto heard = QObject::connect(&DataEvents(), &TDataEvents::DataChanged,
                                        [&](const QString& table, const QList<qint64>&) { tables << table; });
    AccountSave edit{{}, QStringLiteral("C1"), ClientValues(QStringLiteral("Acme"))};
    ASSERT_TRUE(SaveAccount(ManagerKind::Clients, edit).saved);
    ASSERT_TRUE(DeleteAccount(ManagerKind::Clients, QStringLiteral("C1")));
    QObject::disconnect(heard);
    EXPECT_EQ(tables, (QStringList{"Clients", "Clients"}));
}

// IDs with single and double quotes, backslashes and condition-like text must be saved, replaced,
// read and deleted as plain values. Holding(id) must come back empty, meaning no statement
// recorded since StatementTexts was created contains the ID's text.
TEST(AccountSaves, IDsWithQuotesAndBackslashesAreBoundNeverWrittenIntoTheStatement)
{
    const QStringList ids = {"o'neil", "back\\slash", "q\\'x", "trail\\", "\"dq\"", "x' OR '1'='1"};
    TestEnv env;
    // A neighbour that a spliced condition could reach as well.
    const auto save = [](const QString& oldID, const QString& id, const QString& name) {
        AccountSave edit{oldID, id, ClientValues(name)};
        return SaveAccount(ManagerKind::Clients, edit).saved;
    };
    // C1 keeps the name Other through every save and delete below; the final count of one row per
    // ID plus C1 shows no statement reached another row.
    ASSERT_TRUE(save({}, QStringLiteral("C1"), QStringLiteral("Other")));
    for (const QString& id : ids) {
        StatementTexts statements(DM->Db());
        ASSERT_TRUE(save({}, id, QStringLiteral("First"))) << id.toStdString();
        // Saved again as the window does after an edit: the key row is found and replaced.
        ASSERT_TRUE(save(id, id, QStringLiteral("Second")));
        const auto back = ReadAccount(ManagerKind::Clients, id);
        ASSERT_TRUE(back) << id.toStdString();
        EXPECT_EQ(back->value(QStringLiteral("Name")).toString(), QStringLiteral("Second"));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Clients WHERE ClientID = ?", {id}), 1);

        // A project with the same ID is added and then deleted by that ID, running the delete path
        // on the same text.
        AddProject(id, "Build");
        EXPECT_TRUE(DeleteAccount(ManagerKind::Projects, id)) << id.toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Projects WHERE ProjectID = ?", {id}), 0);
        EXPECT_TRUE(statements.Holding(id).isEmpty()) << statements.Holding(id).join('\n').toStdString();
    }
    EXPECT_EQ(ReadAccount(ManagerKind::Clients, QStringLiteral("C1"))->value(QStringLiteral("Name")).toString(),
              QStringLiteral("Other"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Clients"), ids.size() + 1);
    EXPECT_TRUE(env.messages.empty()) << env.messageTexts().join('|').toStdString();
}

// Deleting a client removes only its own row: the five linked rows still name C1 and no question
// is asked. An empty ID deletes nothing and returns false.
TEST(AccountDeletes, ClientGoesAloneProjectsAndTimeStay)
{
    TestEnv env;
    SeedLinkedClient(QStringLiteral("C1"));
    EXPECT_TRUE(DeleteAccount(ManagerKind::Clients, QStringLiteral("C1")));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Clients"), 0);
    EXPECT_EQ(RowsNaming(QStringLiteral("C1")), 5);
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(DeleteAccount(ManagerKind::Clients, QString()));
}

// P1 has a time record, so deleting it asks the cascade question. The project goes on either
// answer; Yes also removes its time record and task, No keeps them, and P2 is untouched.
TEST(AccountDeletes, ProjectWithTimeAsksTheCascadeQuestion)
{
    for (const int answer : {Btn::Yes, Btn::No}) {
        TestEnv env;
        AddProject("P1", "Build");
        AddProject("P2", "Keep");
        AddTime("ann", "P1");
        AddTask("T1", "Design", "P1");
        env.answers = {answer};
        EXPECT_TRUE(DeleteAccount(ManagerKind::Projects, QStringLiteral("P1")));
        EXPECT_EQ(env.messageTexts(),
                  QStringList{"Do you wish to delete all records containing this project in all linked tables as well?"});
        EXPECT_EQ(Column("SELECT ProjectID FROM Projects"), QStringList{"P2"});
        const int kept = answer == Btn::Yes ? 0 : 1;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist"), kept);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Tasks"), kept);
    }
}

// Without time records no question is asked; a second delete of the same ID returns false because
// no row is left.
TEST(AccountDeletes, ProjectWithoutTimeIsDeletedWithoutAQuestion)
{
    TestEnv env;
    AddProject("P1", "Build");
    EXPECT_TRUE(DeleteAccount(ManagerKind::Projects, QStringLiteral("P1")));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Projects"), 0);
    EXPECT_FALSE(DeleteAccount(ManagerKind::Projects, QStringLiteral("P1"))) << "nothing left to delete";
}

// Tasks and items are deleted without a question, and the time record naming both stays.
TEST(AccountDeletes, TaskAndItemGoAlone)
{
    TestEnv env;
    AddTask("T1", "Design", "P1");
    AddItem("I1", "Copies", 1);
    AddTime("ann", {}, {}, {}, {.task = "T1", .item = "I1"});
    EXPECT_TRUE(DeleteAccount(ManagerKind::Tasks, QStringLiteral("T1")));
    EXPECT_TRUE(DeleteAccount(ManagerKind::Items, QStringLiteral("I1")));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Tasks"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Items"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeHist WHERE TaskID = 'T1' AND Item = 'I1'"), 1);
    EXPECT_TRUE(env.messages.empty());
}
