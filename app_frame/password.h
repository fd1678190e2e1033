#pragma once
// Operator passwords. ygsj.MM holds a libsodium password hash; a stored value
// that is not a hash is an old clear password, accepted once and then replaced
// by its hash.

#include <QString>

// The hash to store for a password; empty when hashing fails (out of memory).
QString hash_password(const QString& password);
// True when the stored value is a password hash rather than an old clear text.
bool is_password_hash(const QString& stored);

struct PasswordCheck {
    bool match = false;
    bool needs_hash = false;  // an old clear password matched: store its hash now
};
PasswordCheck check_password(const QString& stored, const QString& typed);
// check_password, and the hash to store when an old clear password matched
// (else empty), worked out on a thread of its own: the hash costs a good part
// of a second of CPU by design, and meanwhile the caller's windows keep
// painting (user input waits until it is done).
PasswordCheck check_password_aside(const QString& stored, const QString& typed, QString& new_hash);

// Compares two texts in time that does not depend on where they differ.
bool same_secret(const QString& a, const QString& b);

// Tests only: the cheapest hash cost, so that hashing does not slow them down.
void use_minimal_password_hash_cost();
