// glib's headers name struct members "signals", which Qt turns into a keyword: they come first.
#include <libsecret/secret.h>

#include "settings/Mail.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// One attribute pair, host and login, identifies an entry. Lookup, store and clear all pass both,
// so each server and login pair has its own password.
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
    // Either an explicit bus address or the per-user bus socket under XDG_RUNTIME_DIR counts.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// The caller keeps each returned array in a local, so its constData pointer stays valid through
// the libsecret call.
QByteArray Utf8(const QString& s) { return s.toUtf8(); }

}  // namespace

bool MailSecretStoreAvailable()
{
    if (!SessionBusPresent())
        return false;
    GError* error = nullptr;
    // With no bus connection it returns false without asking for any store.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // Asked of the bus each time: a store may start or stop while the program runs.
    auto call = [&](const char* method, GVariant* args) {
        // Each call waits at most 3000 ms; errors are cleared at once, and only a null reply
        // reports failure.
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, args, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
        g_clear_error(&error);
        return reply;
    };
    bool present = false;
    if (GVariant* reply = call("NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"))) {
        // NameHasOwner answers whether some process holds the secrets name right now.
        g_variant_get(reply, "(b)", &present);
        g_variant_unref(reply);
    }
    if (!present) {
        // A desktop may start its store on the first request.
        if (GVariant* reply = call("StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u))) {
            present = true;
            g_variant_unref(reply);
        }
    }
    // The connection reference is dropped on every path once it has been obtained.
    g_object_unref(bus);
    return present;
}

std::optional<QString> LookupMailPassword(const QString& host, const QString& login)
{
    // Checked first, so without a session bus libsecret is never called.
    if (!MailSecretStoreAvailable())
        return std::nullopt;
    GError* error = nullptr;
    const QByteArray h = Utf8(host), l = Utf8(login);
    gchar* secret = secret_password_lookup_sync(MailSchema(), nullptr, &error, "host", h.constData(), "login",
                                                l.constData(), nullptr);
    g_clear_error(&error);
    // A lookup error and an absent entry both end here.
    if (!secret)
        return std::nullopt;
    const QString result = QString::fromUtf8(secret);
    // libsecret allocates the secret; it is copied into the QString before being freed.
    secret_password_free(secret);
    return result;
}

bool StoreMailPassword(const QString& host, const QString& login, const QString& password)
{
    if (!MailSecretStoreAvailable())
        return false;
    GError* error = nullptr;
    const QByteArray h = Utf8(host), l = Utf8(login);
    if (password.isEmpty()) {
        secret_password_clear_sync(MailSchema(), nullptr, &error, "host", h.constData(), "login", l.constData(),
                                   nullptr);
        // Judged by whether an error was set, not by the returned flag.
        const bool ok = error == nullptr;
        g_clear_error(&error);
        return ok;
    }
    const QByteArray label = Utf8(QStringLiteral("Hourvane mail: %1@%2").arg(login, host));
    QByteArray pw = Utf8(password);
    const gboolean ok = secret_password_store_sync(MailSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   pw.constData(), nullptr, &error, "host", h.constData(), "login",
                                                   l.constData(), nullptr);
    // Overwrites the UTF-8 copy of the password once the store call has returned.
    pw.fill('\0');
    if (error)
        qWarning("The secret store kept no mail password: %s", error->message);
    g_clear_error(&error);
    // The store's own result is returned; its error message goes only to the warning log.
    return ok;
}
