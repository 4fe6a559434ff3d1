#include "app/Application.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "ui/Icons.h"
#include "ui/Messages.h"
#include "ui/Shell.h"
#include "app/SingleInstance.h"
#include "app/ClockBus.h"
#include "upkeep/Backup.h"
#include "app/Verbs.h"
#include "app/fMain.h"
#include "app/DataFolderStart.h"
#include "app/fDataMissing.h"
#include "base/PromptCapture.h"
#include "clock/ClockPanel.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "ui/ReportsEntry.h"
#include "ui/UpdateEntry.h"
#include "security/Secure.h"
#include "settings/Config.h"
#include "ui/LangTemplate.h"
#include "settings/Localizer.h"
#include "datamanager/DataQuestions.h"

namespace {
class HourvaneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ReportUncaughtException(std::current_exception());
        }
        return false;
    }
};

QPixmap SplashPicture()
{
    QPixmap pm(360, 180);
    pm.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter p(&pm);
    p.drawPixmap(24, 58, AppIcon().pixmap(64, 64));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(104, 50, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hourvane"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(104, 100, 240, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version %1").arg(TConfig::Build, 0, 'f', 2));
    return pm;
}

int g_signalFd[2] = {-1, -1};
// Set once the session ends by a signal: whatever start-up step a cancelled dialog returns to,
// the program does not go on to show its window.
bool g_terminating = false;

// Dialogs open in nested event loops would keep the program alive: each is cancelled, and its
// caller goes on as after Cancel once the signal's handling returns.
void CancelModalDialogs()
{
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // A dialog that refuses to go is hidden anyway; the event loop it runs ends with quit().
        if (modal->isVisible())
            modal->hide();
    }
}

void OnTerminateSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[0], &c, 1);
}

// A desktop session that ends without a session manager sends SIGTERM; treat it as the
// session's end so a running charge can be punched out and the usage log written.
void WatchTerminateSignals(QObject* parent, std::function<void()> onSignal)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return;
    auto* n = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, parent);
    QObject::connect(n, &QSocketNotifier::activated, parent, [n, onSignal] {
        char c;
        [[maybe_unused]] auto r = ::read(g_signalFd[1], &c, 1);
        n->setEnabled(false);
        g_terminating = true;
        CancelModalDialogs();
        onSignal();
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// Unattended runs (scripts, tests of the whole program) keep a record of the message boxes
// instead of waiting for a person. A question gets the answer nobody there would give it: never
// Yes, so a set variable cannot delete, replace or restore anything.
void InstallUnattendedMessages()
{
    const QString logFile = qEnvironmentVariable("HOURVANE_MESSAGE_LOG");
    if (logFile.isEmpty())
        return;
    SetMessageHook([logFile](const MessageRequest& r) {
        QFile f(logFile);
        if (f.open(QIODevice::Append))
            f.write((r.caption + QLatin1Char('\t') + QString(r.text).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                     QLatin1Char('\n'))
                        .toUtf8());
        return SafeAnswer(r.buttons);
    });
}

// Calls quit in the event-loop turn after the window's first paint, when its children have
// been drawn too: "shown" as a person sees it, not just asked for.
void QuitAfterFirstPaint(QWidget* window, std::function<void()> quit)
{
    struct Watch : QObject {
        std::function<void()> quit;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && quit) {
                QTimer::singleShot(0, o, std::exchange(quit, nullptr));
                deleteLater();
            }
            return false;
        }
    };
    if (!window->isVisible()) {  // started in the tray: nothing will be drawn
        QTimer::singleShot(0, window, std::move(quit));
        return;
    }
    auto* watch = new Watch;
    watch->setParent(window);
    watch->quit = std::move(quit);
    window->installEventFilter(watch);
}

}  // namespace

bool ReportUncaughtException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DbError& e) {
        if (e.isConnectionLost() && DM) {
            try {
                DM->Reconnect();
                return false;
            } catch (...) {
            }
        }
        ShowMessageBox(e.message(), MsgIcon::Warning);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Unknown error"), MsgIcon::Warning);
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) int HourvaneWindowMain(int argc, char** argv)
{
    return RunHourvane(argc, argv);
}

int RunHourvane(int argc, char** argv)
{
    HookSecuritySwitch();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const bool templateOnly = words.contains(QLatin1String("--write-language-template"));
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                           && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (noDisplay && templateOnly) {
        // The template is collected from windows that are made but never shown.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (noDisplay) {
        fprintf(stderr, "hourvane: no display to show the clock window on (DISPLAY and WAYLAND_DISPLAY are "
                        "not set); hourvane --help lists the commands that need none\n");
        return ExitFailed;
    }
    HourvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hourvane"));
    QApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QApplication::setQuitOnLastWindowClosed(false);

    InstallMessageBoxes();
    InstallDataQuestions();
    InstallUnattendedMessages();
    // For translators: a complete language file with every window text and message in English.
    const QStringList args = QApplication::arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--write-language-template")); i >= 0) {
        if (i + 1 >= args.size()) {
            fprintf(stderr, "usage: hourvane --write-language-template FILE\n");
            return 2;
        }
        // Windows are made without a database here; whatever they would complain about is not shown.
        SetMessageHook([](const MessageRequest&) { return QMessageBox::Ok; });
        Config = new TConfig;
        Config->Initialize();
        // The report and update windows register themselves when their modules are loaded.
        int rc = 1;
        if (Reports() && LoadUpdateModule())
            rc = WriteLanguageTemplate(args.at(i + 1));
        else
            fprintf(stderr, "hourvane: the report or update windows could not be loaded\n");
        delete Config;
        Config = nullptr;
        return rc;
    }
    SingleInstance instance;
    if (!instance.Acquire())
        return 0;

    Config = new TConfig;
    const bool firstRun = IsFirstStart(*Config);
    Config->Initialize();

    std::unique_ptr<QSplashScreen> splash;
    if (Config->ShowSplash && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen")) {
        splash = std::make_unique<QSplashScreen>(SplashPicture());
        splash->show();
        app.processEvents();
    }
    QApplication::setStyle(CreateAppStyle());
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(AppIcon());
    ApplyWindowFont();

    int rc = 0;
    {
        auto* main = new TfrmMain(QApplication::arguments());
        DM = new TDM;
        QObject::connect(&instance, &SingleInstance::wakeRequested, main, &TfrmMain::RestoreWindow);
        QObject::connect(main, &TfrmMain::closed, &app, &QApplication::quit, Qt::QueuedConnection);
        WatchTerminateSignals(main, [main] { main->EndSession(); });
        // A command from the terminal runs on this window's clock once it is set up.
        bool ready = false;
        const auto answer = [main, &ready](const QByteArray& call) {
            if (!ready || g_terminating)
                return QByteArray();
            TClockPanel* clock = main->Clock();
            ClockHost host{*clock, clock->Logic(), clock->Commands(), clock->Totals()};
            const VerbOutcome o = AnswerHandedVerb(call, host);
            return EncodeOutcome(o);
        };
        instance.SetRequestHandler(answer);
        // The same commands on the session bus, where the desktop has one.
        auto* bus = new TClockBus(answer, main);
        bus->Register();
        // A timed backup is silent; its failure is not.
        SetTimedBackupEndedListener([](const BackupOutcome& o) {
            if (!o.ok)
                NotifyDesktop(Translate(QStringLiteral("The timed backup failed.")), o.error);
        });
        if (splash)
            splash->close();

        // A newcomer's first start gets a blank database in the default folder; any other folder
        // without one is the person's to choose, and nothing is written before they do.
        const FolderStart start = PrepareDataFolder(firstRun);
        if (!start.error.isEmpty())
            ShowMessageBox(start.error, MsgIcon::Error);
        bool chosen = start.ready;
        if (!chosen) {
            QString folder = Config->DataPath;
            if (qEnvironmentVariableIsEmpty("HOURVANE_MESSAGE_LOG")) {
                chosen = ChooseDataFolder(folder) && !g_terminating;
            } else {
                // Unattended: nobody can choose a folder, so the window's question is logged and the
                // start refused, as Cancel would.
                ShowMessageBox(DataMissingText(folder, {}, false), MsgIcon::Error);
                chosen = false;
            }
            if (chosen)
                UseDataFolder(folder);
            else
                rc = ExitFailed;
        }

        bool connected = false;
        if (chosen) {
            try {
                connected = OpenDataFolder();
            } catch (const std::exception& e) {
                ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Error);
            }
        }
        // A start that cannot open its data folder ends as a failure, for whoever started it.
        if (chosen && !connected)
            rc = ExitFailed;
        bool run = connected;
        if (connected) {
            try {
                run = main->Initialize();
            } catch (const std::exception& e) {
                ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
                run = true;
            }
        }
        if (run && !g_terminating) {
            ready = true;
            TClockPanel* clock = main->Clock();
            QObject::connect(clock, &TClockPanel::punched, bus,
                             [bus, clock](bool in) { emit bus->Punched(in, clock->SelectedProjectID()); });
            QObject::connect(clock, &TClockPanel::depositUsedUp, bus, [bus] {
                const QString text = Translate(QStringLiteral("The day's deposit is used up."));
                emit bus->DepositWarning(text);
                NotifyDesktop(QStringLiteral("Hourvane"), text);
            });
            QObject::connect(clock, &TClockPanel::autoPunchedOut, bus, [bus, clock] {
                emit bus->AutoPunchedOut(clock->SelectedProjectID());
                NotifyDesktop(QStringLiteral("Hourvane"), Translate(QStringLiteral("You were punched out automatically.")));
            });
            main->ShowOnStart();
            // Used by the start-up benchmark: end once the window has been drawn.
            if (qEnvironmentVariableIsSet("HOURVANE_QUIT_WHEN_SHOWN"))
                QuitAfterFirstPaint(main, [main] {
                    AllowClose = true;
                    main->close();
                });
            rc = app.exec();
        } else if (!g_terminating) {
            AllowClose = true;
            main->close();
        }
        ready = false;
        instance.SetRequestHandler({});
        delete main;
        delete DM;
        DM = nullptr;
    }
    delete Config;
    Config = nullptr;
    return rc;
}
