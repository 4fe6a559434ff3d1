// glib's headers name struct members "signals", which Qt turns into a keyword: they come first.
#include <libsecret/secret.h>

#include "mail/MailSettings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <mutex>

#include "base/LazyLibrary.h"

// Shared by every copy of one password, so a deferred fetch runs at most once however many copies
// read it. `fetched` is atomic so that Text can skip call_once once the value is in place, and
// IsFetched can be asked from any thread.
struct TMailPassword::State {
    QString text;
    std::function<QString()> fetch;  // run once, on the first read
    std::once_flag once;
    std::atomic<bool> fetched{false};
};

// A plain value counts as fetched from the start, so Text never reaches call_once and `fetch`
// stays empty.
TMailPassword::TMailPassword(const QString& text)
    : m_state(std::make_shared<State>())
{
    m_state->text = text;
    m_state->fetched = true;
}

TMailPassword::TMailPassword(const char* text)
    : TMailPassword(QString::fromUtf8(text))
{
}

// The default constructor leaves m_state null, so a fresh State is made here; every copy of the
// returned value shares it and its one fetch.
TMailPassword TMailPassword::Deferred(std::function<QString()> fetch)
{
    TMailPassword p;
    p.m_state = std::make_shared<State>();
    p.m_state->fetch = std::move(fetch);
    return p;
}

const QString& TMailPassword::Text() const
{
    // A null state (a default-made or cleared password) reads as this empty string, which lives
    // for the whole program, so the returned reference stays valid.
    static const QString none;
    if (!m_state)
        return none;
    // A reader racing another one waits inside call_once until the first has stored the text;
    // later reads see `fetched` true and return at once.
    if (!m_state->fetched) {
        std::call_once(m_state->once, [s = m_state.get()] {
            s->text = s->fetch();
            // Drops the function so whatever it captured is released once its value is held.
            s->fetch = nullptr;
            // Set after the text is stored: a reader that sees true finds the text already there.
            s->fetched = true;
        });
    }
    return m_state->text;
}

// A null state counts as fetched, because there is nothing to look up.
bool TMailPassword::IsFetched() const { return !m_state || m_state->fetched; }

// StartTls, and any value outside the enum, falls through to "STARTTLS".
QString SmtpSecurityName(SmtpSecurity security)
{
    switch (security) {
    case SmtpSecurity::Smtps: return QStringLiteral("SMTPS");
    case SmtpSecurity::None: return QStringLiteral("None");
    case SmtpSecurity::StartTls: break;
    }
    return QStringLiteral("STARTTLS");
}

SmtpSecurity SmtpSecurityFromName(const QString& name, quint16 port)
{
    // Matched without regard to case, so "smtps" works as well as "SMTPS". With ("", 465) nothing
    // matches and the result is Smtps; with ("starttls", 465) the word wins and the result is
    // StartTls.
    for (SmtpSecurity s : {SmtpSecurity::StartTls, SmtpSecurity::Smtps, SmtpSecurity::None})
        if (name.compare(SmtpSecurityName(s), Qt::CaseInsensitive) == 0)
            return s;
    return port == 465 ? SmtpSecurity::Smtps : SmtpSecurity::StartTls;
}

namespace {

// libsecret and the GIO it talks D-Bus with load on the first password looked up or stored.
// GLib's own functions come through here too: the program does not link GLib itself.
#define SECRET_FUNCTIONS(X) \
    X(bus_get_sync, g_bus_get_sync, gio) \
    X(dbus_connection_call_sync, g_dbus_connection_call_sync, gio) \
    X(variant_new, g_variant_new, glib) \
    X(variant_get, g_variant_get, glib) \
    X(variant_unref, g_variant_unref, glib) \
    X(object_unref, g_object_unref, gobject) \
    X(clear_error, g_clear_error, glib) \
    X(password_lookup_sync, secret_password_lookup_sync, secret) \
    X(password_store_sync, secret_password_store_sync, secret) \
    X(password_clear_sync, secret_password_clear_sync, secret) \
    X(password_free, secret_password_free, secret)

// Holds one member for each SECRET_FUNCTIONS entry, resolved in Secret().
struct SecretLib {
    SECRET_FUNCTIONS(LAZY_MEMBER)
};

// Null when a library is missing: then there is no secret store, and the file keeps the password.
const SecretLib* Secret()
{
    // Function-local static initialisation runs this lambda once, even across threads. The
    // libraries are therefore opened on the first call only, and a failure is remembered too:
    // later calls get null without trying again.
    static const SecretLib* api = []() -> const SecretLib* {
        static LazyLibrary glib("libglib-2.0.so.0"), gobject("libgobject-2.0.so.0"), gio("libgio-2.0.so.0"),
            secret("libsecret-1.so.0");
        static SecretLib table;
        // A LazyLibraryError from any entry makes the whole table unusable. Null is returned
        // rather than a partly filled table.
        try {
            SECRET_FUNCTIONS(LAZY_RESOLVE)
        } catch (const LazyLibraryError& e) {
            qWarning("No secret store for the mail password: %s", e.what());
            return nullptr;
        }
        return &table;
    }();
    return api;
}

// Entries are keyed by the host and login attributes that lookup, store and clear all pass. The
// attribute with a null name ends the list.
const SecretSchema* MailSchema()
{
    static const SecretSchema schema = {
        "org.zandrel.Hourvane.Mail",
        SECRET_SCHEMA_NONE,
        {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"login", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Without a session bus, GLib would try to launch one of its own; never do that for a password.
bool SessionBusPresent()
{
    // A set bus address is enough. Otherwise the per-user socket "bus" in XDG_RUNTIME_DIR must
    // exist.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

QByteArray Utf8(const QString& s) { return s.toUtf8(); }

}  // namespace

bool MailSecretStoreAvailable()
{
    // Checked before Secret(), so a system without a session bus never loads the libraries.
    if (!SessionBusPresent())
        return false;
    const SecretLib* lib = Secret();
    if (!lib)
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = lib->bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        lib->clear_error(&error);
        return false;
    }
    // Asked of the bus each time: a store may start or stop while the program runs.
    auto call = [&](const char* method, GVariant* args) {
        // Both questions go to the bus daemon itself, with a 3000 ms time-out. Errors are cleared
        // here, and a null reply stands for failure.
        GVariant* reply = lib->dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", method, args, nullptr,
                                                         G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
        lib->clear_error(&error);
        return reply;
    };
    gboolean present = false;
    if (GVariant* reply = call("NameHasOwner", lib->variant_new("(s)", "org.freedesktop.secrets"))) {
        lib->variant_get(reply, "(b)", &present);
        lib->variant_unref(reply);
    }
    if (!present) {
        // A desktop may start its store on the first request.
        if (GVariant* reply = call("StartServiceByName", lib->variant_new("(su)", "org.freedesktop.secrets", 0u))) {
            present = true;
            lib->variant_unref(reply);
        }
    }
    // Releases the reference that bus_get_sync returned.
    lib->object_unref(bus);
    return present != FALSE;
}

std::optional<QString> LookupMailPassword(const QString& host, const QString& login)
{
    // Returns nullopt both when there is no store and when nothing is stored, so a caller cannot
    // tell the two apart.
    if (!MailSecretStoreAvailable())
        return std::nullopt;
    const SecretLib* lib = Secret();
    GError* error = nullptr;
    const QByteArray h = Utf8(host), l = Utf8(login);
    // The attribute name/value pairs are variadic and end with nullptr.
    gchar* secret = lib->password_lookup_sync(MailSchema(), nullptr, &error, "host", h.constData(), "login",
                                              l.constData(), nullptr);
    lib->clear_error(&error);
    if (!secret)
        return std::nullopt;
    const QString result = QString::fromUtf8(secret);
    lib->password_free(secret);
    return result;
}

bool StoreMailPassword(const QString& host, const QString& login, const QString& password)
{
    if (!MailSecretStoreAvailable())
        return false;
    const SecretLib* lib = Secret();
    GError* error = nullptr;
    const QByteArray h = Utf8(host), l = Utf8(login);
    // An empty password clears the entry. Success is judged by the absence of an error alone.
    if (password.isEmpty()) {
        lib->password_clear_sync(MailSchema(), nullptr, &error, "host", h.constData(), "login", l.constData(),
                                 nullptr);
        const bool ok = error == nullptr;
        lib->clear_error(&error);
        return ok;
    }
    const QByteArray label = Utf8(QStringLiteral("Hourvane mail: %1@%2").arg(login, host));
    QByteArray pw = Utf8(password);
    const gboolean ok = lib->password_store_sync(MailSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                 pw.constData(), nullptr, &error, "host", h.constData(), "login",
                                                 l.constData(), nullptr);
    // Zeroes the UTF-8 copy so the password's bytes do not stay behind in freed memory. The
    // QString argument is left as it is.
    pw.fill('\0');
    if (error)
        qWarning("The secret store kept no mail password: %s", error->message);
    lib->clear_error(&error);
    return ok;
}
