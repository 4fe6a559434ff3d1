// The tour: every window a user can open, in English and in German, with the clock in each corner
// of a 1280 x 1024 screen. Windows are found the way the user finds them (every entry of the
// clock's menus) and through the windows registered for translation, so a new window joins the
// tour without a change here. Pictures go to HOURVANE_SHOT_DIR when it is set.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <iostream>
#include <memory>

#include "TestEnv.h"
#include "WindowTest.h"
#include "app/fMain.h"
#include "settings/Config.h"
#include "settings/LangFile.h"
#include "ui/LangTemplate.h"

namespace {

struct Corner {
    const char* name;
    bool right, bottom;
};
const Corner kCorners[] = {{"TopLeft", false, false}, {"TopRight", true, false},
                           {"BottomLeft", false, true}, {"BottomRight", true, true}};

// The program folder of the build, where the shipped files lie beside the program.
QString ShippedFolder() { return QFileInfo(QStringLiteral(HOURVANE_BINARY)).absolutePath() + QLatin1Char('/'); }
QString GermanFile() { return ShippedFolder() + QStringLiteral("German.lng"); }

// Entries that leave the program rather than open one of its windows: a page handed to the
// browser or the mail program, the end or hiding of the clock. Languages the tour sets itself.
bool LeavesTheProgram(const QAction* a)
{
    static const QStringList names{"mnuExit",          "mnuMinimize",   "mnuContents",      "mnuKeywordSearch",
                                   "mnuCommonQuestions", "mnuWebPage", "mnuOnlineHelp", "mnuOtherSoftware",
                                   "mnuFeedback"};
    return names.contains(a->objectName());
}

void Entries(QMenu* menu, QList<QAction*>& out)
{
    if (menu->objectName() == QLatin1String("mnuLanguage"))
        return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            Entries(a->menu(), out);
        else if (a->isEnabled() && !LeavesTheProgram(a))
            out << a;
    }
}

using Keys = QMap<QString, QString>;  // a window's translation keys and the texts shown for them

// The German messages that differ from their English text.
const QMap<QString, QString>& GermanMessages()
{
    static const QMap<QString, QString> m = [] {
        QMap<QString, QString> out;
        for (const QString& en : TranslatableMessages()) {
            const auto de = LangFiles::Value(GermanFile(), QStringLiteral("Messages"), en);
            if (de && !de->isEmpty() && *de != en)
                out.insert(en, *de);
        }
        return out;
    }();
    return m;
}

QStringList ShownTexts(QWidget* w)
{
    QStringList out{w->windowTitle()};
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w))
            continue;
        if (auto* l = qobject_cast<QLabel*>(c))
            out << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            out << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            out << g->title();
        else if (auto* t = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < t->count(); ++i)
                out << t->tabText(i);
    }
    return out;
}

class Tour {
public:
    Tour(QWidget* main, QString language, QString corner, QMap<QString, Keys>* english)
        : m_main(main), m_language(std::move(language)), m_corner(std::move(corner)), m_english(english)
    {
    }

    // Runs `how`, visits every window it opens (modal ones while they wait) and closes them.
    void Open(const std::function<void()>& how, const QString& via)
    {
        QList<QWidget*> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                before << t;
        QList<QPointer<QWidget>> handled;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || handled.contains(m))
                return;
            handled << m;
            Visit(m, via);
            Close(m);
        });
        poll.start(5);
        how();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        poll.stop();
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (t->isVisible() && !before.contains(t) && !handled.contains(t) && !qobject_cast<QMenu*>(t)) {
                Visit(t, via);
                Close(t);
            }
        }
        QApplication::processEvents();
    }

    void Visit(QWidget* w, const QString& via)
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (!visited.contains(name))
            std::cout << "[ tour ] " << qPrintable(m_language) << " " << qPrintable(m_corner) << ": " << qPrintable(name)
                      << " by " << qPrintable(via) << "\n";
        visited << name;
        const std::string where = (m_language + QLatin1Char(' ') + m_corner + QLatin1Char(' ') + name).toStdString();
        const QRect area = w->screen()->availableGeometry();
        // The program's windows keep their frame on the screen; Qt places its own dialogs (choosing
        // a file) itself, frame and all, and only their inside is held to the screen here.
        const bool ours = RegisteredTranslatableWindows().contains(name);
        const QRect placed = ours ? w->frameGeometry() : w->geometry();
        EXPECT_TRUE(area.contains(placed)) << where << " lies at " << placed.x() << "," << placed.y() << " size "
                                           << placed.width() << "x" << placed.height() << ", beyond the screen";
        if (ours)
            CheckNothingCut(w, where);
        QList<QPair<QString, QString>> keys = WindowTranslationKeys(w);
        if (m_language == QLatin1String("English")) {
            Keys& k = (*m_english)[name];
            for (const auto& [key, text] : keys)
                k.insert(key, text);
        } else if (RegisteredTranslatableWindows().contains(name)) {
            // Qt's own dialogs (choosing a file or folder) speak Qt's language files, not ours.
            CheckGerman(w, name, keys, where);
        }
        Shoot(w, QStringLiteral("%1-%2-%3.png").arg(m_language, m_corner, name));
    }

    QStringList visited;

private:
    void CheckGerman(QWidget* w, const QString& name, const QList<QPair<QString, QString>>& keys,
                     const std::string& where)
    {
        const Keys english = m_english->value(name);
        for (const auto& [key, shown] : keys) {
            const QString original = english.value(key);
            const auto de = LangFiles::Value(GermanFile(), QStringLiteral("Translations"), key);
            if (original.isEmpty() || !de || de->isEmpty() || *de == original)
                continue;
            EXPECT_NE(shown.toStdString(), original.toStdString()) << where << ": " << key.toStdString() << " still reads \"" << original.toStdString()
                                       << "\" (German: " << de->toStdString() << ")";
        }
        for (const QString& text : ShownTexts(w)) {
            EXPECT_FALSE(GermanMessages().contains(text))
                << where << ": shows the message \"" << text.toStdString() << "\" in English (German: "
                << GermanMessages().value(text).toStdString() << ")";
        }
    }

    // Words that do not fit their control lose their end (a longer German word in an English-sized box).
    static void CheckNothingCut(QWidget* w, const std::string& where)
    {
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(w))
                continue;
            QString text;
            if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap() && l->pixmap().isNull())
                text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                text = b->text();
            if (text.isEmpty())
                continue;
            // A push button's own least width is the style's, wider than a short word needs ("...").
            const int needed = qobject_cast<QPushButton*>(c)
                                   ? c->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 8
                                   : c->minimumSizeHint().width();
            EXPECT_GE(c->width(), needed) << where << ": " << c->objectName().toStdString() << " \"" << text.toStdString()
                                          << "\" is cut to " << c->width() << " of " << needed << " pixels";
        }
    }

    static void Close(QWidget* w)
    {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    QWidget* m_main;
    QString m_language, m_corner;
    QMap<QString, Keys>* m_english;
};

// One language at one corner: the clock there, then every menu entry, then every registered
// window the menus did not reach.
void TourIn(const QString& language, const Corner& corner, QMap<QString, Keys>* english)
{
    SCOPED_TRACE(language.toStdString() + " " + corner.name);
    TestEnv env;
    Config->AppPath = ShippedFolder();
    Config->Language = language;
    AllowClose = false;
    TfrmMain main;
    ASSERT_TRUE(main.Initialize());
    // A German firm names its accounts in German; the windows show the firm's words as they are.
    if (language == QLatin1String("German")) {
        Config->ClientTerm = QStringLiteral("Kunde");
        Config->ProjectTerm = QStringLiteral("Projekt");
        Config->TaskTerm = QStringLiteral("Aufgabe");
        Config->SaveSettings();
    }
    main.show();
    main.activateWindow();
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    const QRect area = main.screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1280, 1024));
    const QRect frame = main.frameGeometry();
    main.move(corner.right ? area.right() + 1 - frame.width() : area.left(),
              corner.bottom ? area.bottom() + 1 - frame.height() : area.top());
    QApplication::processEvents();
    ASSERT_TRUE(area.contains(main.frameGeometry()));
    ASSERT_EQ(main.frameGeometry().left() == area.left(), !corner.right);
    ASSERT_EQ(main.frameGeometry().top() == area.top(), !corner.bottom);

    Tour tour(&main, language, QString::fromLatin1(corner.name), english);
    tour.Visit(&main, QStringLiteral("start"));
    QList<QAction*> entries;
    for (QAction* top : main.menuBar()->actions())
        if (top->menu())
            Entries(top->menu(), entries);
    for (QAction* a : entries) {
        if (a->isEnabled())
            tour.Open([a] { a->trigger(); }, a->objectName());
    }
    for (const QString& name : RegisteredTranslatableWindows()) {
        if (tour.visited.contains(name))
            continue;
        std::unique_ptr<QWidget> w(MakeTranslatableWindow(name));
        ASSERT_TRUE(w) << name.toStdString();
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        // Opened over the clock, as the program opens its windows.
        w->setParent(&main, w->windowFlags() | Qt::Dialog);
        tour.Open([&w] { w->show(); }, QStringLiteral("its registration"));
        EXPECT_TRUE(tour.visited.contains(name)) << name.toStdString() << " did not open";
    }
    AllowClose = true;
    main.close();
}

void PrintTo(const Corner& c, std::ostream* os) { *os << c.name; }

class TourAt : public ::testing::TestWithParam<Corner> {};

TEST_P(TourAt, EveryWindowLiesOnTheScreenAndSpeaksGerman)
{
    QMap<QString, Keys> english;
    TourIn(QStringLiteral("English"), GetParam(), &english);
    ASSERT_GE(english.size(), RegisteredTranslatableWindows().size());
    TourIn(QStringLiteral("German"), GetParam(), &english);
}

INSTANTIATE_TEST_SUITE_P(Corners, TourAt, ::testing::ValuesIn(kCorners),
                         [](const ::testing::TestParamInfo<Corner>& i) { return std::string(i.param.name); });

}  // namespace
