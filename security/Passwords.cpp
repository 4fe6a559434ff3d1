/*
 * Hashes and checks passwords with libsodium's Argon2 string functions, which are loaded and
 * started at run time on first use. The cost limits sit in one function-local static:
 * SetPasswordHashCost changes it, HashPassword hashes with it, and VerifyPassword uses it to
 * decide whether a matching hash should be made again. Stored text that does not start with
 * "$argon2" is compared as plain text, and a match asks for a rehash. TrimPassword and
 * HasOuterBlanks treat any code unit at or below 0x20 as blank.
 */
#include "security/Passwords.h"

#include <sodium.h>

#include <QByteArray>
#include <stdexcept>

#include "base/LazyLibrary.h"

namespace {
// Limits given to every new hash and to the rehash test; they start at libsodium's interactive
// limits.
struct Cost {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
};
// As a function-local static it is built on the first call, so a caller during another file's
// static start still finds the defaults.
Cost& cost()
{
    static Cost c;
    return c;
}
// The hashing functions; the cost limits and sizes are the header's constants.
#define SODIUM_FUNCTIONS(X) \
    X(pwhash_str, crypto_pwhash_str, libsodium) \
    X(pwhash_str_verify, crypto_pwhash_str_verify, libsodium) \
    X(pwhash_str_needs_rehash, crypto_pwhash_str_needs_rehash, libsodium) \
    X(memzero, sodium_memzero, libsodium)

struct Sodium {
    SODIUM_FUNCTIONS(LAZY_MEMBER)
};

// Loads and starts libsodium on the first password; throws when it cannot.
const Sodium& EnsureSodium()
{
    static LazyLibrary libsodium("libsodium.so.23");
    // The lambda runs once; if it throws, the static stays unbuilt and the next call tries again.
    static const Sodium api = [] {
        // A negative result is failure; any other result goes on to resolve the table.
        if (LAZY_FUNCTION(libsodium, sodium_init)() < 0)
            throw std::runtime_error("libsodium could not be initialised");
        Sodium table;
        SODIUM_FUNCTIONS(LAZY_RESOLVE)
        return table;
    }();
    return api;
}
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }
}  // namespace

void SetPasswordHashCost(unsigned long long opsLimit, std::size_t memLimit)
{
    cost().ops = opsLimit;
    cost().mem = memLimit;
}

void SetCheapPasswordHashCost() { SetPasswordHashCost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN); }

QString TrimPassword(const QString& typed)
{
    // Example: "  ab\t" has size 5; b stops at 2 and e stops at 4, giving "ab". Text that is all
    // blank ends with b == e and gives an empty string.
    qsizetype b = 0, e = typed.size();
    while (b < e && IsBlank(typed.at(b)))
        ++b;
    while (e > b && IsBlank(typed.at(e - 1)))
        --e;
    return typed.mid(b, e - b);
}

// True when either end was trimmed; an empty string gives false.
bool HasOuterBlanks(const QString& typed) { return TrimPassword(typed) != typed; }

bool IsPasswordHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

QString HashPassword(const QString& password)
{
    const Sodium& sodium = EnsureSodium();
    // The UTF-8 bytes are hashed, and VerifyPassword encodes the typed text the same way.
    QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // A nonzero result is reported as lack of memory, since the Argon2 work area is the large
    // allocation here.
    if (sodium.pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), cost().ops,
                          cost().mem) != 0)
        throw std::runtime_error("Out of memory while hashing a password");
    sodium.memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    // The hash string is ASCII, so Latin-1 keeps it byte for byte, and VerifyPassword turns it
    // back with toLatin1.
    return QString::fromLatin1(out);
}

PasswordCheck VerifyPassword(const QString& stored, const QString& typed)
{
    PasswordCheck r;
    if (!IsPasswordHash(stored)) {
        // A row from an older database: accepted once when it matches, then hashed.
        r.match = stored == typed;
        r.rehash = r.match;
        return r;
    }
    const Sodium& sodium = EnsureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    r.match = sodium.pwhash_str_verify(hash.constData(), utf8.constData(),
                                       static_cast<unsigned long long>(utf8.size())) == 0;
    if (r.match)
        r.rehash = sodium.pwhash_str_needs_rehash(hash.constData(), cost().ops, cost().mem) != 0;
    return r;
}
