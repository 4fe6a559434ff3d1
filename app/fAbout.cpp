/*
 * Builds the About window as a vertical stack of centred labels (icon, name, version, build, web
 * link) above an OK button. At static initialisation it also registers the factories the
 * language-file template uses to create each listed translatable window by its object name.
 */
#include "app/fAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/Icons.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

TfrmAbout::TfrmAbout(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Hourvane"));
    SetPlaceKept(false);
    auto* lay = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    lay->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("<b>Hourvane\u00AE</b>"), this);
    name->setObjectName(QStringLiteral("lblProduct"));
    name->setAlignment(Qt::AlignCenter);
    QFont f = name->font();
    // The product name is 1.6 times the default size, so 9 pt becomes 14.4 pt.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    name->setFont(f);
    lay->addWidget(name);
    // Version and Build both show TConfig::Build, to two and to three decimals: 4.107 reads
    // 'Version 4.11' and 'Build 4.107'.
    auto* version = new QLabel(QStringLiteral("Version ") + QString::number(TConfig::Build, 'f', 2), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);
    lay->addWidget(version);
    auto* build = new QLabel(QStringLiteral("Build ") + QString::number(TConfig::Build, 'f', 3), this);
    build->setObjectName(QStringLiteral("lblBuild"));
    build->setAlignment(Qt::AlignCenter);
    lay->addWidget(build);
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.zandrel.example/\">www.zandrel.example</a>"), this);
    link->setObjectName(QStringLiteral("lblWeb"));
    link->setAlignment(Qt::AlignCenter);
    // Clicking the link opens the address in the desktop's browser instead of emitting
    // linkActivated.
    link->setOpenExternalLinks(true);
    lay->addWidget(link);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK accepts the dialog, which closes the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    lay->addWidget(buttons);
}

#include "ui/fAddField.h"
#include "clock/fManagePrograms.h"
#include "entry/fHours.h"
#include "mail/fMail.h"
#include "security/fChangePassword.h"
#include "security/fLogin.h"
#include "ui/LangTemplate.h"

// Every window a translator may translate, for the language-file template.
static const bool kTranslatableWindows = [] {
    // Each factory builds a new window, with empty or zero arguments where a constructor needs
    // them; the lambda runs once when the static is initialised, and its true result only gives
    // the static a value.
    RegisterTranslatableWindow(QStringLiteral("frmAbout"), [] { return new TfrmAbout; });
    RegisterTranslatableWindow(QStringLiteral("frmHours"), [] { return new TfrmHours; });
    RegisterTranslatableWindow(QStringLiteral("frmLogin"), [] { return new TfrmLogin; });
    RegisterTranslatableWindow(QStringLiteral("frmChangePassword"), [] { return new TfrmChangePassword(QString()); });
    RegisterTranslatableWindow(QStringLiteral("frmAddField"), [] { return new TfrmAddField(0); });
    RegisterTranslatableWindow(QStringLiteral("frmMail"), [] { return new TfrmMail; });
    RegisterTranslatableWindow(QStringLiteral("frmManagePrograms"), [] { return new TfrmManagePrograms; });
    return true;
}();
