/*
 * Tests the data manager's exchange entries (the QBXML and IIF exports and the project plan export
 * and import) by calling their click handlers with no parent widget. FileDialogs replaces the
 * global ChooseExchangeFile for as long as it lives. It records each request in asked and answers
 * from a queue, and its destructor puts the previous chooser back, so each test scopes a set of
 * answers in its own block. Write puts SQL or XML on disk, Read fetches what an export produced,
 * and Count checks tables after an import. TestEnv supplies the home folder, the settings and the
 * recorded messages and button answers.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <deque>

#include "base/AtomicFile.h"
#include "billing/fExchanges.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "ui/Doors.h"
#include "Seed.h"
#include "TestEnv.h"

namespace {

// One recorded request: the caption, the starting path, the filter, and whether a save dialog was
// asked for rather than an open one.
struct Dialog {
    QString caption, start, filter;
    bool save = false;
};

// Stands in for the file dialogs: records what each was asked and answers from a queue
// (an empty answer is a cancel).
class FileDialogs {
public:
    explicit FileDialogs(std::deque<QString> answers) : m_answers(std::move(answers))
    {
        m_old = ChooseExchangeFile;
        // The lambda captures this, so it must not be called after this object is gone; the
        // destructor restores the old chooser for that reason.
        ChooseExchangeFile = [this](QWidget*, const QString& caption, const QString& start, const QString& filter, bool save) {
            asked.push_back({caption, start, filter, save});
            // Once the queue runs dry every further dialog reads as cancelled, so a test that
            // gives too few answers sees a cancel.
            if (m_answers.empty())
                return QString();
            const QString a = m_answers.front();
            m_answers.pop_front();
            return a;
        };
    }
    ~FileDialogs() { ChooseExchangeFile = m_old; }
    std::vector<Dialog> asked;

private:
    std::deque<QString> m_answers;
    // The chooser in force before this object; nested objects restore in reverse order of
    // creation.
    ExchangeFileChooser m_old;
};

QString Write(const QString& path, const QByteArray& data)
{
    // A failed write is reported but the path is still returned, so the test goes on and fails
    // later where the file is used.
    EXPECT_TRUE(AtomicFile::Write(path, data));
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so the contains checks fail instead of
    // the test stopping here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first column of the first row, as an integer.
int Count(const QString& sql) { return ScalarSql(DM->Db(), sql).toInt(); }

// One line per client at quantity 2 and rate 37.5, so each amount is 2 × 37.5 = 75.00; the client
// name with an ampersand checks the XML escaping.
const QByteArray kStatement =
    "SELECT C.Name AS Customer, 'AR' AS AR_Account, 'Consulting' AS ItemName, C.Name AS Description,\n"
    "       2 AS Quantity, 37.5 AS Rate, '2026-03-02' AS QBDate FROM Clients C ORDER BY C.Name";

}  // namespace

TEST(ExchangeEntries, TheDataManagersDoorsLeadToThem)
{
    // Only checks that each of the four entries is set.
    EXPECT_TRUE(Doors().exportQBXML);
    EXPECT_TRUE(Doors().exportIIF);
    EXPECT_TRUE(Doors().exportProject);
    EXPECT_TRUE(Doors().importProject);
}

TEST(ExchangeEntries, TheQbxmlDocumentGoesWhereTheUserChoseAndTheFolderIsKept)
{
    TestEnv env;
    AddClient("C1", "Smith & Sons");
    const QString sql = Write(env.home() + "/invoices.sql", kStatement);
    const QString target = env.home() + "/out/request.xml";
    {
        // The first answer opens the SQL file and the second names the save target, inside a
        // folder that does not exist.
        FileDialogs dialogs({sql, target});
        ExportQBXMLClick(nullptr);
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[0].caption, "Select SQL file to open");
        EXPECT_FALSE(dialogs.asked[0].save);
        EXPECT_TRUE(dialogs.asked[0].filter.contains("*.SQL"));
        EXPECT_TRUE(dialogs.asked[1].save);
    }
    // The folder did not exist: the atomic writer's refusal is told, the setting keeps the choice.
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_FALSE(env.messages.empty());
    EXPECT_EQ(env.messages.back().icon, MsgIcon::Warning);

    const QString good = env.home() + "/request.xml";
    env.messages.clear();
    {
        FileDialogs dialogs({sql, good});
        ExportQBXMLClick(nullptr);
        ASSERT_EQ(dialogs.asked.size(), 2u);
    }
    const QByteArray saved = Read(good);
    EXPECT_TRUE(saved.contains("<FullName>Smith &amp; Sons</FullName>"));
    EXPECT_TRUE(saved.contains("<Amount>75.00</Amount>"));
    EXPECT_TRUE(env.sawMessage("The QuickBooks request document was saved as " + good + "."));
    // The choice is kept in the user's settings, and the next export starts from it.
    Config->QRCompanyFile.clear();
    Config->LoadUserSettings();
    EXPECT_EQ(Config->QRCompanyFile, good);
    // The empty second answer cancels the save dialog after it has shown where it starts.
    FileDialogs next({sql, QString()});
    ExportQBXMLClick(nullptr);
    ASSERT_EQ(next.asked.size(), 2u);
    EXPECT_EQ(next.asked[1].start, good);
}

TEST(ExchangeEntries, CancelledDialogsEndWithoutOutput)
{
    TestEnv env;
    // One cancel for the first dialog of each handler; none of them goes on to a second dialog.
    FileDialogs dialogs({QString(), QString(), QString()});
    ExportQBXMLClick(nullptr);
    ExportIIFClick(nullptr);
    ImportProjectClick(nullptr);
    EXPECT_EQ(dialogs.asked.size(), 3u);
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(QFile::exists(Config->DataPath + "quickbooks.iff"));
    // The project export asks first; Cancel there opens no dialog.
    AddProject("P1", "Alpha");
    // The confirmation gets Cancel, and the dialog count staying at 3 shows no file dialog
    // followed.
    env.answers.push_back(Btn::Cancel);
    ExportProjectClick(nullptr, "P1");
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].text, "Exporting project Alpha.");
    EXPECT_EQ(env.messages[0].caption, "Confirmation");
    EXPECT_EQ(dialogs.asked.size(), 3u);
}

TEST(ExchangeEntries, IifLinesGoToTheDataFolder)
{
    TestEnv env;
    AddClient("C1", "Smith & Sons");
    // Four selected columns; the expected line joins them with bars and ends in CR LF.
    const QString sql = Write(env.home() + "/iif.sql", "SELECT '2026-03-02', ClientID, Name, 1 FROM Clients");
    FileDialogs dialogs({sql});
    ExportIIFClick(nullptr);
    const QByteArray bytes = Read(Config->DataPath + "quickbooks.iff");
    // The file starts with the UTF-16 little-endian byte order mark; the rest is decoded from two
    // bytes on, as half as many code units as bytes remain.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
                    .contains("|C1|Smith & Sons|1\r\n"));
    EXPECT_TRUE(env.sawMessage("The IIF file was saved as " + Config->DataPath + "quickbooks.iff."));
}

TEST(ExchangeEntries, AProjectGoesOutAndAPlanComesIn)
{
    TestEnv env;
    AddProject("P1", "Alpha");
    AddTask("T1", "Design", "P1");
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 0));
    AddTime("ann", "P1", at, at.addSecs(3600), {.task = "T1"});
    const QString plan = env.home() + "/Alpha.xml";
    {
        FileDialogs dialogs({plan});
        ExportProjectClick(nullptr, "P1");
        ASSERT_EQ(dialogs.asked.size(), 1u);
        // The save dialog proposes a file named after the project.
        EXPECT_TRUE(dialogs.asked[0].start.endsWith("/Alpha.xml"));
    }
    EXPECT_TRUE(Read(plan).contains("<Name>Design</Name>"));
    EXPECT_TRUE(env.sawMessage("The plan of project P1 was saved as " + plan + " with 1 tasks."));

    env.messages.clear();
    {
        // The import reports project Website, not P1, so its target comes from the plan file
        // rather than from the export just done.
        FileDialogs dialogs({QStringLiteral(HOURVANE_TEST_DATA) + "/plans/Alpha.xml"});
        ImportProjectClick(nullptr);
    }
    EXPECT_TRUE(env.sawMessage("The plan was imported into project Website: 3 tasks added, 0 already there."));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Tasks WHERE ProjectID='Website'"), 3);

    // A refused plan is told as a warning and changes nothing.
    env.messages.clear();
    // A Work value that is no duration: the warning quotes it, and no project named after the file
    // is created.
    const QString broken = Write(env.home() + "/Broken.xml", "<Project><Tasks><Task><UID>1</UID><Name>X</Name>"
                                                             "<Work>soon</Work></Task></Tasks></Project>");
    {
        FileDialogs dialogs({broken});
        ImportProjectClick(nullptr);
    }
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages[0].text.contains("soon"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Projects WHERE ProjectID='Broken'"), 0);
}
