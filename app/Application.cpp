#include "app/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QSplashScreen>

#include "app/Messages.h"
#include "app/SingleInstance.h"
#include "app/fMain.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
// Errors no handler caught are shown, not fatal; a lost database session is reopened silently.
class HourvaneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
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
        return false;
    }
};

QPixmap SplashPicture()
{
    QPixmap pm(360, 180);
    pm.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter p(&pm);
    p.drawPixmap(24, 58, QIcon(QStringLiteral(":/icons/hourvane.png")).pixmap(64, 64));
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

bool SettingsFilesExist(const TConfig& c)
{
    return QFileInfo::exists(c.CommonDefaultIniFile) || QFileInfo::exists(c.DefaultIniFile);
}
}  // namespace

int RunHourvane(int argc, char** argv)
{
    HourvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hourvane"));
    QApplication::setOrganizationName(QStringLiteral("Zandrel"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.Acquire())
        return 0;

    Config = new TConfig;
    const bool firstRun = !SettingsFilesExist(*Config);
    Config->Initialize();

    std::unique_ptr<QSplashScreen> splash;
    if (Config->ShowSplash && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen")) {
        splash = std::make_unique<QSplashScreen>(SplashPicture());
        splash->show();
        app.processEvents();
    }
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/hourvane.png")));
    if (QFontDatabase::hasFamily(Config->FontName))
        QApplication::setFont(QFont(Config->FontName, qMax(Config->FontSize, 9)));

    int rc = 0;
    {
        auto* main = new TfrmMain(QApplication::arguments());
        DM = new TDM;
        QObject::connect(&instance, &SingleInstance::wakeRequested, main, &TfrmMain::RestoreWindow);
        QObject::connect(main, &TfrmMain::closed, &app, &QApplication::quit, Qt::QueuedConnection);
        if (splash)
            splash->close();

        // A newcomer's first start gets a blank database in the default folder.
        const QString defaultFolder = Config->AllUsersCommonDataPath + QStringLiteral("Data/");
        if (firstRun && Config->DataPath == defaultFolder && !TablesExist(defaultFolder)) {
            QString err;
            if (!CreateBlankDatabase(defaultFolder, &err))
                ShowMessageBox(err, MsgIcon::Error);
        }

        bool connected = false;
        try {
            connected = DM->ConnectToDB();
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Error);
        }
        bool run = connected;
        if (connected) {
            try {
                run = main->Initialize();
            } catch (const std::exception& e) {
                ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
                run = true;
            }
        }
        if (run) {
            if (Config->StartMinimized) {
                if (Config->MinimizeToTray)
                    main->HideToTray();
                else
                    main->MinimizeWindow();
            } else {
                main->show();
            }
            rc = app.exec();
        } else {
            AllowClose = true;
            main->close();
        }
        delete main;
        delete DM;
        DM = nullptr;
    }
    delete Config;
    Config = nullptr;
    return rc;
}
