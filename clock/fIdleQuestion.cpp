/*
 * Asks what to do with time spent away while punched in, and finds how long the desktop has been
 * idle. TfrmIdleQuestion shows the away span with a one-second count-down that chooses Keep at
 * zero; TIdleQuestionWindow runs it modally and maps any close without a button to Keep.
 * DesktopIdle asks GNOME's idle monitor, then the session screen saver over D-Bus, then the X11
 * screen-saver extension loaded at run time, and keeps the first that answers. X11Idle opens the
 * display once and keeps it until destruction.
 */
#include "clock/fIdleQuestion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/LazyLibrary.h"
#include "base/TimeText.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/LangTemplate.h"

// Last: the X11 headers' macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

// Registers a factory so the window can be built for translation without real data, showing a
// sample one-hour absence ending now; the static bool makes the registration run at load.
static const bool kTranslatable = RegisterTranslatableWindow(QStringLiteral("frmIdleQuestion"), [] {
    const QDateTime now = QDateTime::currentDateTime();
    return new TfrmIdleQuestion(now.addSecs(-3600), now);
});

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

QString ClockText(const QDateTime& t, const QDateTime& other)
{
    // 12-hour form unless b24Hour is set. Example: away 23:30 to 00:15 the next day gives both
    // times with their dates.
    const QString time = FormatClockTime(t.time(), !Config->b24Hour);
    // Across midnight the day is named too.
    return t.date() == other.date() ? time : QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}
}  // namespace

TfrmIdleQuestion::TfrmIdleQuestion(const QDateTime& awaySince, const QDateTime& back, QWidget* parent,
                                   int timeoutSeconds)
    : TRecordWindow(parent), m_left(timeoutSeconds), m_since(awaySince), m_back(back)
{
    setObjectName(QStringLiteral("frmIdleQuestion"));
    setWindowTitle(Tr("Away time"));
    setModal(true);
    SetPlaceKept(false);

    lblAway = new QLabel(this);
    lblAway->setObjectName(QStringLiteral("lblAway"));
    lblAway->setWordWrap(true);
    lblCountDown = new QLabel(this);
    lblCountDown->setObjectName(QStringLiteral("lblCountDown"));
    // Each button closes the dialog through Choose with its own answer.
    auto button = [this](const char* name, const char* text, AwayAnswer answer) {
        auto* b = new QPushButton(Tr(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, answer] { Choose(answer); });
        return b;
    };
    btnKeep = button("btnKeep", "&Keep it", AwayAnswer::Keep);
    btnDrop = button("btnDrop", "&Drop it", AwayAnswer::Drop);
    btnSplit = button("btnSplit", "&Split it off", AwayAnswer::Split);
    // Default button, so Enter keeps the time.
    btnKeep->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnKeep, btnDrop, btnSplit})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(lblAway);
    main->addWidget(lblCountDown);
    main->addLayout(buttons);
    setMinimumWidth(460);

    tmrCountDown.setInterval(1000);
    connect(&tmrCountDown, &QTimer::timeout, this, &TfrmIdleQuestion::CountDownTick);
}

void TfrmIdleQuestion::FormShow()
{
    // Made of the times once translated: the template holds the sentence, not the times.
    const qint64 minutes = m_since.secsTo(m_back) / 60;
    lblAway->setText(Tr("You were away from %1 to %2 (%3 minutes) while punched in. Keep that time on the charge, "
                        "drop it (punched out at %1), or split it off (punched out at %1 and in again now)?")
                         .arg(ClockText(m_since, m_back), ClockText(m_back, m_since), QString::number(minutes)));
    lblAway->setAccessibleName(lblAway->text());
    for (QPushButton* b : {btnKeep, btnDrop, btnSplit})
        b->setAccessibleName(AccessibleCaption(b->text()));
    ShowCountDown();
    // The wrapped sentence is only known now: the window grows to hold it.
    adjustSize();
    // Started only on show, so the count-down counts seconds the question is visible.
    tmrCountDown.start();
}

void TfrmIdleQuestion::ShowCountDown()
{
    lblCountDown->setText(Tr("Without an answer the time is kept in %1 seconds.").arg(m_left));
}

void TfrmIdleQuestion::CountDownTick()
{
    // Decrement first: from 120 the first tick shows 119 and the 120th tick keeps; a start of 1 or
    // less keeps on the first tick.
    if (--m_left > 0) {
        ShowCountDown();
        return;
    }
    Choose(AwayAnswer::Keep);
}

void TfrmIdleQuestion::Choose(AwayAnswer answer)
{
    // Stopped first so no later tick can call Choose again.
    tmrCountDown.stop();
    m_answer = answer;
    accept();
}

AwayAnswer TIdleQuestionWindow::Ask(const QDateTime& awaySince, const QDateTime& back)
{
    TfrmIdleQuestion dlg(awaySince, back, m_parent);
    // Blocks in a nested event loop until Choose accepts or the dialog is rejected.
    dlg.exec();
    // Escape or the title bar: the time stays, as if nobody had answered.
    return dlg.result() == QDialog::Accepted ? dlg.Answer() : AwayAnswer::Keep;
}

namespace {
// Milliseconds from a D-Bus method without arguments, or none.
std::optional<qint64> AskBus(const char* service, const char* path, const char* interface, const char* method)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                             QString::fromLatin1(interface), QString::fromLatin1(method));
    // Waits at most 500 ms for the bus answer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // Error replies and replies without a value count as no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = reply.arguments().constFirst().toLongLong(&ok);
    return ok ? std::optional<qint64>(ms) : std::nullopt;
}

// Function-local statics: each library object is made on first use and shared afterwards.
LazyLibrary& X11Library()
{
    static LazyLibrary lib("libX11.so.6");
    return lib;
}
LazyLibrary& XssLibrary()
{
    static LazyLibrary lib("libXss.so.1");
    return lib;
}

// X11 idle time through the screen-saver extension. m_failed is set before the first attempt, so
// every early return leaves it failed for good; only a successful info allocation clears it.
class X11Idle {
public:
    ~X11Idle()
    {
        if (m_display && m_info)
            LAZY_FUNCTION(X11Library(), XFree)(m_info);
        if (m_display)
            LAZY_FUNCTION(X11Library(), XCloseDisplay)(m_display);
    }
    std::optional<qint64> IdleMs()
    {
        try {
            if (!m_display && !m_failed) {
                m_failed = true;
                // Only the xcb platform runs on an X11 display; elsewhere the extension is not
                // tried.
                if (QGuiApplication::platformName() != QLatin1String("xcb"))
                    return std::nullopt;
                m_display = LAZY_FUNCTION(X11Library(), XOpenDisplay)(nullptr);
                int event = 0, error = 0;
                if (!m_display || !LAZY_FUNCTION(XssLibrary(), XScreenSaverQueryExtension)(m_display, &event, &error))
                    return std::nullopt;
                m_info = LAZY_FUNCTION(XssLibrary(), XScreenSaverAllocInfo)();
                m_failed = m_info == nullptr;
            }
            if (m_failed)
                return std::nullopt;
            auto root = LAZY_FUNCTION(X11Library(), XDefaultRootWindow)(m_display);
            if (!LAZY_FUNCTION(XssLibrary(), XScreenSaverQueryInfo)(m_display, root, m_info))
                return std::nullopt;
            // The extension reports idle time in milliseconds, matching the D-Bus answers.
            return qint64(m_info->idle);
        } catch (const LazyLibraryError&) {
            m_failed = true;
            return std::nullopt;
        }
    }

private:
    Display* m_display = nullptr;
    XScreenSaverInfo* m_info = nullptr;
    bool m_failed = false;
};

class DesktopIdle : public IdleSource {
public:
    std::optional<qint64> IdleMs() override
    {
        // The first way that answers is kept; a desktop that offers none is asked no more.
        switch (m_way) {
        case Way::Unknown:
            // Tried in this order; the first non-empty answer fixes the way for all later calls.
            for (Way w : {Way::Mutter, Way::ScreenSaver, Way::X11})
                if (std::optional<qint64> ms = Ask(w)) {
                    m_way = w;
                    return ms;
                }
            // Neither is final: later calls return nullopt without asking.
            m_way = Way::Neither;
            return std::nullopt;
        case Way::Neither: return std::nullopt;
        // A chosen way is kept even if it stops answering later.
        default: return Ask(m_way);
        }
    }

private:
    enum class Way { Unknown, Mutter, ScreenSaver, X11, Neither };
    std::optional<qint64> Ask(Way w)
    {
        switch (w) {
        case Way::Mutter:
            return AskBus("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                          "org.gnome.Mutter.IdleMonitor", "GetIdletime");
        case Way::ScreenSaver:
            return AskBus("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                          "GetSessionIdleTime");
        case Way::X11: return m_x11.IdleMs();
        default: return std::nullopt;
        }
    }
    Way m_way = Way::Unknown;
    X11Idle m_x11;
};
}  // namespace

std::unique_ptr<IdleSource> DesktopIdleSource() { return std::make_unique<DesktopIdle>(); }
