#pragma once
#include <QString>
#include <cstddef>

// Passwords are stored as libsodium (Argon2id) hashes, never as typed.

// Removes leading and trailing blanks and control characters, as the login compare wants.
QString TrimPassword(const QString& typed);
// True when the text has blanks at either end, so it could never be typed to log in.
bool HasOuterBlanks(const QString& typed);

// A new hash of the password, in libsodium's self-describing string form.
QString HashPassword(const QString& password);
// True when stored is one of our hashes (anything else is an old plain-text password).
bool IsPasswordHash(const QString& stored);

struct PasswordCheck {
    bool match = false;
    bool rehash = false;  // matched, but the stored form should be replaced by a fresh hash
};
// Compares a typed password (already trimmed) with the stored form.
PasswordCheck VerifyPassword(const QString& stored, const QString& typed);

// Hash cost: interactive limits by default. Tests lower them to keep the suite fast.
void SetPasswordHashCost(unsigned long long opsLimit, std::size_t memLimit);
void SetCheapPasswordHashCost();
