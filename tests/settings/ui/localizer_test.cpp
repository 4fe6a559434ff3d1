/*
 * Tests the localizer, which translates messages and window texts from .lng language files.
 * Messages go through Translate and TranslateText, whole widget trees through TranslateForm, and
 * language switches through BuildLanguageMenu and LangExec. The helpers write files with a byte
 * order mark and read item lists back from combo boxes, list widgets and radio groups, and
 * SampleWindow builds a form with named controls, menus and a panel tagged -1. Before each test
 * the fixture points AppPath and DataPath into a temporary folder and selects German. Further
 * tests cover file encodings, item splitting, change detection, read counts, template writing and
 * the installation of shipped files.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "TestEnv.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/LangFile.h"
#include "ui/LangTemplate.h"
#include "ui/LangForms.h"
#include "settings/Localizer.h"

namespace {

// Creates any missing parent folders first, so callers can write straight into nested paths such
// as Languages/ under a fresh folder. The truncation means a rewrite of the same path leaves no
// tail from a longer old text. An ASSERT_TRUE here returns only from this helper, not from the
// calling test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Prefixes the UTF-8 byte order mark, so the file is decoded as UTF-8 under the byte-order-mark
// rule tested in EncodingsFollowTheByteOrderMark.
void WriteLang(const QString& path, const QString& text) { WriteBytes(path, "\xEF\xBB\xBF" + text.toUtf8()); }

// Moves a file's modification time into the past, as for a language file installed long ago.
void MakeOld(const QString& path)
{
    // The file is opened because QFileDevice::setFileTime works only on an open file; the new time
    // is one hour before now.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// Returns the item texts of a combo box, list widget or group box, and an empty list for any other
// widget. For a group box only the direct radio-button children count, in child order, so buttons
// in nested boxes are not mixed in.
QStringList ItemTexts(const QWidget* w)
{
    QStringList l;
    if (auto* c = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
    if (auto* lb = qobject_cast<const QListWidget*>(w))
        for (int i = 0; i < lb->count(); ++i)
            l << lb->item(i)->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            l << r->text();
    return l;
}

// A window shaped like the program's own: named controls, a tagged panel, menus.
struct SampleWindow {
    // Owns the top-level widget; every other pointer below is a child of it or of its menus and is
    // deleted with it, so those pointers are valid only while w lives.
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QPushButton* btnIn;
    QLabel* lblProject;
    QComboBox* cboColor;
    QListWidget* lstColor;
    QGroupBox* rgColor;
    QGroupBox* pnlFixed;
    QPushButton* btnFixed;
    QAction* actExit;
    QMenu* mnuFile;
    QAction* popCopy;

    // Object names follow the language-file keys "<window>.<control>.<property>"; the window name
    // defaults to frmSample, and tests pass frmMain to match the keys of the main window.
    explicit SampleWindow(const QString& name = QStringLiteral("frmSample"))
    {
        w->setObjectName(name);
        w->setWindowTitle(QStringLiteral("Sample"));
        auto* lay = new QVBoxLayout(w.get());
        auto* bar = new QMenuBar(w.get());
        lay->setMenuBar(bar);
        mnuFile = bar->addMenu(QStringLiteral("&File"));
        mnuFile->setObjectName(QStringLiteral("mnuFile"));
        actExit = mnuFile->addAction(QStringLiteral("E&xit"));
        actExit->setObjectName(QStringLiteral("actExit"));
        // A popup menu not attached to the menu bar, so the tests show that actions reachable only
        // through a child QMenu are translated and listed too.
        auto* popup = new QMenu(w.get());
        popCopy = popup->addAction(QStringLiteral("Copy"));
        popCopy->setObjectName(QStringLiteral("popCopy"));

        btnIn = new QPushButton(QStringLiteral("In"), w.get());
        btnIn->setObjectName(QStringLiteral("btnIn"));
        btnIn->setToolTip(QStringLiteral("Punch in"));
        lblProject = new QLabel(QStringLiteral("Project"), w.get());
        lblProject->setObjectName(QStringLiteral("lblProject"));
        cboColor = new QComboBox(w.get());
        cboColor->setObjectName(QStringLiteral("cboColor"));
        cboColor->addItems({QStringLiteral("Dark red"), QStringLiteral("Blue")});
        lstColor = new QListWidget(w.get());
        lstColor->setObjectName(QStringLiteral("lstColor"));
        lstColor->addItems({QStringLiteral("Dark red"), QStringLiteral("Blue")});
        rgColor = new QGroupBox(QStringLiteral("Color"), w.get());
        rgColor->setObjectName(QStringLiteral("rgColor"));
        auto* rl = new QVBoxLayout(rgColor);
        // The radio buttons get no object names; the rgColor.Items key addresses them by position
        // as one semicolon-separated list.
        for (const char* t : {"Dark red", "Blue", "Green"})
            rl->addWidget(new QRadioButton(QString::fromLatin1(t), rgColor));
        pnlFixed = new QGroupBox(QStringLiteral("Fixed"), w.get());
        pnlFixed->setObjectName(QStringLiteral("pnlFixed"));
        // Tag -1 marks a panel whose caption and children stay untranslated and are left out of
        // the template, as the translation and template tests check.
        pnlFixed->setProperty("tag", -1);
        btnFixed = new QPushButton(QStringLiteral("Keep"), pnlFixed);
        btnFixed->setObjectName(QStringLiteral("btnFixed"));
        for (QWidget* c : {static_cast<QWidget*>(btnIn), static_cast<QWidget*>(lblProject), static_cast<QWidget*>(cboColor),
                           static_cast<QWidget*>(lstColor), static_cast<QWidget*>(rgColor), static_cast<QWidget*>(pnlFixed)})
            lay->addWidget(c);
    }
};

class LocalizerTest : public ::testing::Test {
protected:
    TestEnv env{false};
    QTemporaryDir dir;
    // A widget named frmMain lives for the whole test; NoMainWindowMeansNoTranslation destroys it
    // to show that Translate then returns its input unchanged.
    std::unique_ptr<QWidget> mainWin = std::make_unique<QWidget>();

    void SetUp() override
    {
        mainWin->setObjectName(QStringLiteral("frmMain"));
        Config->AppPath = dir.path() + QStringLiteral("/app/");
        Config->DataPath = dir.path() + QStringLiteral("/data/");
        QDir().mkpath(Config->AppPath);
        QDir().mkpath(Config->DataPath + QStringLiteral("Languages/"));
        // German is the default, so every test translates unless it switches to English. Both
        // paths end in a slash because the tests append file names directly to them.
        Config->Language = QStringLiteral("German");
    }
    // Switching to a right-to-left language changes the application-wide layout direction, which
    // would otherwise carry into later tests.
    void TearDown() override { QApplication::setLayoutDirection(Qt::LeftToRight); }

    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

TEST_F(LocalizerTest, EnglishReadsNoFileAndReturnsTheText)
{
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Messages]\nHello=Hallo\n"));
    Localizer->LanguageFile = path;
    Config->Language = QStringLiteral("English");
    // The read counter, taken before and after, shows that with English selected the file is not
    // even read, although LanguageFile names a valid German file; back on German the same file
    // gives the translation.
    const qint64 reads = LangFiles::ReadCount();
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hello"));
    EXPECT_EQ(LangFiles::ReadCount(), reads);

    Config->Language = QStringLiteral("German");
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hallo"));
}

TEST_F(LocalizerTest, NoMainWindowMeansNoTranslation)
{
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Messages]\nHello=Hallo\n"));
    Localizer->LanguageFile = path;
    mainWin.reset();
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

TEST_F(LocalizerTest, MessageKeysMatchWithoutLetterCase)
{
    const QString path = file(QStringLiteral("German.lng"));
    // Both the section and the key differ in letter case from the lookups: [messages] against
    // Messages, and an upper-case key matched by mixed-case input.
    WriteLang(path, QStringLiteral("[messages]\nTHE PROJECT IS CLOSED.=Das Projekt ist abgeschlossen.\n"
                                   "Empty=\n"));
    Localizer->LanguageFile = path;
    EXPECT_EQ(Translate(QStringLiteral("The project is closed.")), QStringLiteral("Das Projekt ist abgeschlossen."));
    EXPECT_EQ(Localizer->TranslateText(QStringLiteral("the Project is CLOSED.")), QStringLiteral("Das Projekt ist abgeschlossen."));
}

TEST_F(LocalizerTest, MissingFileKeyOrValueLeavesTheEnglishText)
{
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Messages]\nEmpty=\n[Translations]\nfrmSample.btnIn.Caption=\n"));
    SampleWindow s;
    // The same expectations hold for three sources: a file whose values are empty, a path that
    // does not exist, and no path at all. In each case messages, caption, title and items keep
    // their English text.
    for (const QString& lf : {path, file(QStringLiteral("Missing.lng")), QString()}) {
        SCOPED_TRACE(lf.toStdString());
        Localizer->LanguageFile = lf;
        EXPECT_EQ(Translate(QStringLiteral("Empty")), QStringLiteral("Empty"));
        EXPECT_EQ(Translate(QStringLiteral("Not in the file")), QStringLiteral("Not in the file"));
        TranslateForm(s.w.get());
        EXPECT_EQ(s.btnIn->text(), QStringLiteral("In"));
        EXPECT_EQ(s.w->windowTitle(), QStringLiteral("Sample"));
        EXPECT_EQ(ItemTexts(s.cboColor), QStringList({QStringLiteral("Dark red"), QStringLiteral("Blue")}));
    }
}

TEST_F(LocalizerTest, EncodingsFollowTheByteOrderMark)
{
    // HOURVANE_TEST_DATA is a compile-time path; each file there holds the same translations in a
    // different encoding.
    const QString dataDir = QStringLiteral(HOURVANE_TEST_DATA "/lang/");
    const struct {
        const char* file;
        bool astral;  // the UTF-16 files also hold a character outside the BMP
    } cases[] = {{"German_utf8_bom.lng", false},
                 {"German_utf16le_bom.lng", true},
                 {"German_utf16be_bom.lng", true},
                 {"German_windows1252_no_bom.lng", false}};
    // A byte order mark selects UTF-8, UTF-16LE or UTF-16BE, and a file without one is read as
    // Windows-1252. Windows-1252 has no characters outside the BMP, so that file checks a plain
    // word instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Localizer->LanguageFile = dataDir + QString::fromLatin1(c.file);
        EXPECT_EQ(Translate(QStringLiteral("Street")), QStringLiteral("Straße"));
        EXPECT_EQ(Translate(QStringLiteral("Price in euro")), QStringLiteral("Preis in € „netto“"));
        if (c.astral)
            EXPECT_EQ(Translate(QStringLiteral("Alarm")), QStringLiteral("Wecker ⏰ 😀"));
        else
            EXPECT_EQ(Translate(QStringLiteral("Monday")), QStringLiteral("Montag"));
    }
}

TEST(LangFileDecode, Windows1252UpperControlRange)
{
    EXPECT_EQ(DecodeWindows1252(QByteArray("\x80\x8A\x9F\xA0\xFF\x81", 6)),
              QString::fromUtf16(u"\u20AC\u0160\u0178\u00A0\u00FF\u0081"));
}

TEST(LangFileSplit, DropDownAndListBoxRules)
{
    // A drop-down split breaks at semicolons and blanks, while a list-box split breaks only at
    // semicolons and keeps the surrounding spaces. Both remove quotes and turn a doubled quote
    // into one, and a trailing semicolon adds an empty last item. For example, "Dark red;Blue"
    // gives three drop-down items but two list-box items.
    const struct {
        QString value;
        QStringList dropDown, listBox;
    } cases[] = {
        {QStringLiteral("Dark red;Blue"), {"Dark", "red", "Blue"}, {"Dark red", "Blue"}},
        {QStringLiteral("\"Dark red\";\"Blue\""), {"Dark red", "Blue"}, {"Dark red", "Blue"}},
        {QStringLiteral("  a ; b;"), {"a", "b", ""}, {"  a ", " b", ""}},
        {QStringLiteral("\"say \"\"hi\"\"\";\"x\""), {"say \"hi\"", "x"}, {"say \"hi\"", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(SplitDelimitedItems(c.value), c.dropDown);
        EXPECT_EQ(SplitListBoxItems(c.value), c.listBox);
    }
    // Quoting the one item with a blank is how a drop-down keeps it whole.
    EXPECT_EQ(SplitDelimitedItems(QStringLiteral("\"Dark red\";Blue")), QStringList({"Dark red", "Blue"}));
    // A NUL in a damaged file is a blank like any control character (it once made the split
    // loop for ever).
    EXPECT_EQ(SplitDelimitedItems(QString::fromUtf8("9:\x07\0 pm", 7)), QStringList({"9:", "pm"}));
}

TEST_F(LocalizerTest, TranslatesCaptionsHintsItemsAndMenus)
{
    const QString path = file(QStringLiteral("German.lng"));
    // Translation keys also ignore case, as the upper-case caption key shows. The window's own
    // caption is "<window>.Caption", while its hint repeats the window name as the control.
    WriteLang(path, QStringLiteral("[Translations]\n"
                                   "FRMSAMPLE.CAPTION=Beispiel\n"
                                   "frmSample.frmSample.Hint=Fensterhinweis\n"
                                   "frmSample.btnIn.Caption=Ein\n"
                                   "frmSample.btnIn.Hint=Einstempeln\n"
                                   "frmSample.lblProject.Caption=Projekt\n"
                                   "frmSample.cboColor.Items=Dunkel rot;Blau\n"
                                   "frmSample.lstColor.Items=Dunkel rot;Blau\n"
                                   "frmSample.rgColor.Caption=Farbe\n"
                                   "frmSample.rgColor.Items=\"Dunkel rot\";Blau;Grün\n"
                                   "frmSample.mnuFile.Caption=&Datei\n"
                                   "frmSample.actExit.Caption=&Beenden\n"
                                   "frmSample.popCopy.Caption=Kopieren\n"
                                   "frmSample.pnlFixed.Caption=Fest\n"
                                   "frmSample.btnFixed.Caption=Behalten\n"));
    SampleWindow s;
    // Selects the second item before translating, so the test can check that refilling the items
    // keeps index 1 and fires no currentIndexChanged.
    s.cboColor->setCurrentIndex(1);
    int changes = 0;
    QObject::connect(s.cboColor, &QComboBox::currentIndexChanged, [&] { ++changes; });
    Localizer->LanguageFile = path;
    TranslateForm(s.w.get());

    EXPECT_EQ(s.w->windowTitle(), QStringLiteral("Beispiel"));
    EXPECT_EQ(s.w->toolTip(), QStringLiteral("Fensterhinweis"));
    EXPECT_EQ(s.btnIn->text(), QStringLiteral("Ein"));
    EXPECT_EQ(s.btnIn->toolTip(), QStringLiteral("Einstempeln"));
    EXPECT_EQ(s.lblProject->text(), QStringLiteral("Projekt"));
    // The unquoted drop-down value split "Dunkel rot" at its blank into two items; the list box
    // keeps it whole, and the radio group quoted it and so got three whole items.
    EXPECT_EQ(ItemTexts(s.cboColor), QStringList({"Dunkel", "rot", "Blau"}));
    EXPECT_EQ(ItemTexts(s.lstColor), QStringList({"Dunkel rot", "Blau"}));
    EXPECT_EQ(s.rgColor->title(), QStringLiteral("Farbe"));
    EXPECT_EQ(ItemTexts(s.rgColor), QStringList({"Dunkel rot", "Blau", "Grün"}));
    EXPECT_EQ(s.mnuFile->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(s.actExit->text(), QStringLiteral("&Beenden"));
    EXPECT_EQ(s.popCopy->text(), QStringLiteral("Kopieren"));
    // Tag -1 keeps the panel and everything in it English.
    EXPECT_EQ(s.pnlFixed->title(), QStringLiteral("Fixed"));
    EXPECT_EQ(s.btnFixed->text(), QStringLiteral("Keep"));
    // The selection survives and no change handler ran for the translation.
    EXPECT_EQ(s.cboColor->currentIndex(), 1);
    EXPECT_EQ(changes, 0);
}

// A tool bar's button is drawn from its action: a change of the action (disabled while nothing is
// chosen) must not bring the English words back.
TEST_F(LocalizerTest, ToolBarButtonsKeepTheirTranslationWhenTheirActionChanges)
{
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Translations]\n"
                                   "frmSample.btnEdit.Caption=Bearbeiten\n"
                                   "frmSample.btnEdit.Hint=Rechnung bearbeiten\n"));
    SampleWindow s;
    // Text-only style, so the button shows just the text under test.
    auto* bar = new QToolBar(s.w.get());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* edit = new QAction(QStringLiteral("&Edit"), s.w.get());
    edit->setIconText(QStringLiteral("Edit"));
    edit->setToolTip(QStringLiteral("Edit invoice"));
    bar->addAction(edit);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(edit));
    ASSERT_TRUE(button);
    // Only the button gets the name btnEdit, so its keys reach the button alone and the action
    // keeps "&Edit", as the last check shows.
    button->setObjectName(QStringLiteral("btnEdit"));
    Localizer->LanguageFile = path;
    TranslateForm(s.w.get());
    EXPECT_EQ(button->text(), QStringLiteral("Bearbeiten"));
    // Each setEnabled call emits the action's change, the point at which Qt redraws the button
    // from the action.
    edit->setEnabled(false);
    edit->setEnabled(true);
    EXPECT_EQ(button->text(), QStringLiteral("Bearbeiten"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Rechnung bearbeiten"));
    EXPECT_EQ(edit->text(), QStringLiteral("&Edit")) << "the menu entry has its own key";
}

TEST_F(LocalizerTest, ChangedFileTakesEffectAtTheNextCall)
{
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Messages]\nHello=Hallo\n"));
    Localizer->LanguageFile = path;
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hallo"));
    // Same size, written at once: the file time may not even tick.
    WriteLang(path, QStringLiteral("[Messages]\nHello=Servu\n"));
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Servu"));

    // Even with the same size and its old time put back.
    WriteLang(path, QStringLiteral("[Messages]\nHello=Grüß\n"));
    // The new text has the same size, and its time is put back an hour, so neither size nor
    // modification time shows the change; the lookup must still follow the content.
    MakeOld(path);
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Grüß"));
    // Once the file is gone, lookups fall back to the English text.
    QFile::remove(path);
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

TEST_F(LocalizerTest, SettledFileIsReadOnceUntilItChanges)
{
    // With a settle time of 0 the new file counts as settled at once, so a repeat lookup is served
    // without a read. The value is set back at the end because the setting is shared across tests;
    // a failing EXPECT does not skip that line.
    LangFiles::SetSettleTimeMs(0);
    const QString path = file(QStringLiteral("German.lng"));
    WriteLang(path, QStringLiteral("[Messages]\nHello=Hallo\n"));
    Localizer->LanguageFile = path;
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hallo"));
    const qint64 reads = LangFiles::ReadCount();
    // The lower-case lookup is also answered from the file already read.
    EXPECT_EQ(Translate(QStringLiteral("hello")), QStringLiteral("Hallo"));
    EXPECT_EQ(LangFiles::ReadCount(), reads);
    WriteLang(path, QStringLiteral("[Messages]\nHello=Guten Tag\n"));
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Guten Tag"));
    // Exactly one new read after the content changed.
    EXPECT_EQ(LangFiles::ReadCount(), reads + 1);
    LangFiles::SetSettleTimeMs(2000);
}

TEST_F(LocalizerTest, LanguageMenuSwitchesLanguageAndDirection)
{
    for (const char* lang : {"Hebrew", "German", "Arabic"}) {
        // The menu is built from the .lng files in AppPath, which are empty here, while
        // translations come from the copies under DataPath/Languages; Arabic has no such copy.
        WriteLang(Config->AppPath + QString::fromLatin1(lang) + QStringLiteral(".lng"), QString());
    }
    WriteLang(Config->DataPath + QStringLiteral("Languages/German.lng"),
              QStringLiteral("[Translations]\nfrmMain.Caption=Hauptfenster\nfrmMain.actExit.Caption=Beenden\n"));
    WriteLang(Config->DataPath + QStringLiteral("Languages/Hebrew.lng"),
              QStringLiteral("[Translations]\nfrmMain.Caption=חלון ראשי\n"));
    SampleWindow s(QStringLiteral("frmMain"));
    QMenu menu;
    ASSERT_EQ(BuildLanguageMenu(&menu, s.w.get()), 3);
    QStringList entries;
    for (QAction* a : menu.actions())
        entries << a->text();
    // Entries are sorted by name, not by the order in which the files were written.
    EXPECT_EQ(entries, QStringList({"Arabic", "German", "Hebrew"}));

    // After sorting, index 2 is Hebrew; triggering it sets right-to-left layout, translates the
    // window from the Hebrew copy and stores the choice in Config.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(s.w->windowTitle(), QStringLiteral("חלון ראשי"));
    EXPECT_EQ(Config->Language, QStringLiteral("Hebrew"));

    // The name is given with its & accelerator, which LangExec ignores when choosing German.
    LangExec(s.w.get(), QStringLiteral("&German"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(s.w->windowTitle(), QStringLiteral("Hauptfenster"));
    EXPECT_EQ(s.actExit->text(), QStringLiteral("Beenden"));
    // The choice is also saved under Options/Language in the machine-wide default ini file.
    IniFile machine(Config->CommonDefaultIniFile);
    machine.Load();
    EXPECT_EQ(machine.ReadString(QStringLiteral("Options"), QStringLiteral("Language"), {}), QStringLiteral("German"));

    // English has no file: the window shows its own texts again, not the last language's.
    LangExec(s.w.get(), QStringLiteral("English"));
    EXPECT_EQ(s.w->windowTitle(), QStringLiteral("Sample"));
    EXPECT_EQ(s.actExit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hello"));
}

TEST_F(LocalizerTest, RestoringEnglishSparesTextsTheProgramChanged)
{
    WriteLang(Config->DataPath + QStringLiteral("Languages/German.lng"),
              QStringLiteral("[Translations]\nfrmMain.lblProject.Caption=Projekt\nfrmMain.btnIn.Caption=Ein\n"));
    SampleWindow s(QStringLiteral("frmMain"));
    LangExec(s.w.get(), QStringLiteral("German"));
    // The program replaces a translated text at run time. Back in English that label keeps its new
    // text, while btnIn, still showing its translation, returns to "In".
    s.lblProject->setText(QStringLiteral("Punched in at 09:00"));
    LangExec(s.w.get(), QStringLiteral("English"));
    EXPECT_EQ(s.lblProject->text(), QStringLiteral("Punched in at 09:00"));
    EXPECT_EQ(s.btnIn->text(), QStringLiteral("In"));
}

TEST_F(LocalizerTest, OtherWindowsTranslateFromAppPathWhenShown)
{
    WriteLang(Config->AppPath + QStringLiteral("German.lng"),
              QStringLiteral("[Translations]\nfrmSample.btnIn.Caption=Ein\n[Messages]\nHello=Hallo\n"));
    // The two German files hold different messages, so the result shows which file is in use.
    WriteLang(Config->DataPath + QStringLiteral("Languages/German.lng"), QStringLiteral("[Messages]\nHello=Moin\n"));
    TranslateMainWindow(mainWin.get());
    // The main window takes its file from DataPath/Languages, so the message reads "Moin".
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Moin"));

    SampleWindow s;
    // A window shown later is translated from the AppPath file, as btnIn's caption from that file
    // shows.
    TranslateOnShow(s.w.get());
    EXPECT_EQ(s.btnIn->text(), QStringLiteral("Ein"));
    // From now on messages come from the file that window used.
    EXPECT_EQ(Translate(QStringLiteral("Hello")), QStringLiteral("Hallo"));

    SampleWindow english;
    // With English chosen before the window is shown, nothing is translated.
    Config->Language = QStringLiteral("English");
    TranslateOnShow(english.w.get());
    EXPECT_EQ(english.btnIn->text(), QStringLiteral("In"));
}

TEST_F(LocalizerTest, StartUpInRightToLeftLanguage)
{
    // No Arabic file exists here; the right-to-left direction follows from the language alone.
    Config->Language = QStringLiteral("Arabic");
    TranslateMainWindow(mainWin.get());
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
}

TEST_F(LocalizerTest, InstallShippedLanguagesKeepsTheUsersFiles)
{
    // AppPath stands for the shipped files, and the target already holds the user's own German
    // copy.
    WriteLang(Config->AppPath + QStringLiteral("German.lng"), QStringLiteral("[Messages]\nHello=Hallo\n"));
    WriteLang(Config->AppPath + QStringLiteral("French.lng"), QStringLiteral("[Messages]\nHello=Bonjour\n"));
    const QString target = file(QStringLiteral("newdata"));
    WriteLang(target + QStringLiteral("/Languages/German.lng"), QStringLiteral("[Messages]\nHello=Mine\n"));
    // Only French is copied, so the count is 1 and the user's German file keeps "Mine".
    EXPECT_EQ(InstallShippedLanguages(target), 1);
    EXPECT_EQ(LangFiles::Value(target + QStringLiteral("/Languages/German.lng"), QStringLiteral("Messages"), QStringLiteral("Hello")),
              QStringLiteral("Mine"));
    EXPECT_EQ(LangFiles::Value(target + QStringLiteral("/Languages/French.lng"), QStringLiteral("Messages"), QStringLiteral("Hello")),
              QStringLiteral("Bonjour"));
}

TEST_F(LocalizerTest, TemplateListsWindowKeysAndMessagesAndTranslatesBackToEnglish)
{
    // The factory lets the template writer build the window when it needs to read its texts.
    RegisterTranslatableWindow(QStringLiteral("frmSample"), [] {
        SampleWindow s;
        return s.w.release();  // the window owns its widgets; the struct only builds them
    });
    const QString path = file(QStringLiteral("English.lng"));
    // 0 means the template was written; the last check shows 1 for a folder that does not exist.
    ASSERT_EQ(WriteLanguageTemplate(path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Drop-down items containing a blank are written quoted so they read back whole, while
    // list-box items are written plain. Each line is matched with its newline, so a longer value
    // with the same start cannot pass.
    for (const char* line : {"frmSample.Caption=Sample", "frmSample.btnIn.Caption=In", "frmSample.btnIn.Hint=Punch in",
                             "frmSample.cboColor.Items=\"Dark red\";Blue", "frmSample.lstColor.Items=Dark red;Blue",
                             "frmSample.rgColor.Items=\"Dark red\";Blue;Green", "frmSample.mnuFile.Caption=&File",
                             "frmSample.actExit.Caption=E&xit", "frmSample.popCopy.Caption=Copy",
                             // a message from the settings code, collected at build time
                             "Write error=Write error"})
        EXPECT_TRUE(text.contains(QLatin1String(line) + QLatin1Char('\n'))) << line;
    // The panel tagged -1 and the button inside it are not listed.
    EXPECT_FALSE(text.contains(QLatin1String("btnFixed")));
    EXPECT_FALSE(text.contains(QLatin1String("pnlFixed")));

    // The template used as a language file changes nothing.
    SampleWindow s;
    // The template's values equal the English texts, so translating with it leaves every item,
    // quoted ones included, as it was.
    Localizer->LanguageFile = path;
    TranslateForm(s.w.get());
    EXPECT_EQ(ItemTexts(s.cboColor), QStringList({"Dark red", "Blue"}));
    EXPECT_EQ(ItemTexts(s.lstColor), QStringList({"Dark red", "Blue"}));
    EXPECT_EQ(ItemTexts(s.rgColor), QStringList({"Dark red", "Blue", "Green"}));
    EXPECT_EQ(Translate(QStringLiteral("Write error")), QStringLiteral("Write error"));

    EXPECT_EQ(WriteLanguageTemplate(file(QStringLiteral("no/such/folder/x.lng"))), 1);
}

}  // namespace

namespace {

TEST_F(LocalizerTest, ShippedGermanFileReadsAndFitsTheClock)
{
    // HOURVANE_SOURCE_DIR points to the source tree, so this reads the German file that ships,
    // checking two messages and one main-window key.
    const QString german = QStringLiteral(HOURVANE_SOURCE_DIR "/share/German.lng");
    Localizer->LanguageFile = german;
    EXPECT_EQ(Translate(QStringLiteral("Write error")), QStringLiteral("Schreibfehler"));
    EXPECT_EQ(Translate(QStringLiteral("Confirmation")), QStringLiteral("Bestätigung"));
    EXPECT_EQ(LangFiles::Value(german, QStringLiteral("Translations"), QStringLiteral("frmMain.btnIn.Caption")),
              QStringLiteral("&Ein"));
}

TEST_F(LocalizerTest, BlankDatabaseGetsTheShippedLanguages)
{
    WriteLang(Config->AppPath + QStringLiteral("German.lng"), QStringLiteral("[Messages]\nHello=Hallo\n"));
    const QString folder = file(QStringLiteral("blank/"));
    // The new folder gets a Languages subfolder holding copies of the language files found in
    // AppPath.
    ASSERT_TRUE(CreateBlankDatabase(folder));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Languages/German.lng")));
}

}  // namespace
