/*
 * Hashes and checks operator passwords with libsodium. hash_password and check_password share the
 * cost settings and the one-time library start. check_password accepts either a stored hash or an
 * old clear value, and flags a matched clear value for rehashing. check_password_aside runs that
 * check, plus any rehash, on a worker thread while a local event loop keeps the caller's windows
 * painting.
 */
#include "app_frame/password.h"

#include <QEventLoop>

#include <sodium.h>

#include <cstring>
#include <thread>

namespace {

// This sets the cost of new hashes only: crypto_pwhash_str records its cost inside each hash, so
// verifying an existing hash is not affected by a change here.
unsigned long long g_opslimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t g_memlimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool sodium_ready()
{
    // A function-local static starts libsodium once, and its initialisation is thread-safe. That
    // matters because check_password_aside calls in from a worker thread.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

void use_minimal_password_hash_cost()
{
    g_opslimit = crypto_pwhash_OPSLIMIT_MIN;
    g_memlimit = crypto_pwhash_MEMLIMIT_MIN;
}

QString hash_password(const QString& password)
{
    if (!sodium_ready())
        return {};
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), g_opslimit,
                          g_memlimit)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool is_password_hash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2i$")) || stored.startsWith(QLatin1String("$argon2id$"));
}

bool same_secret(const QString& a, const QString& b)
{
    if (!sodium_ready())
        return false;
    // Digests of equal size, so the comparison does not reveal the length either.
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    const QByteArray ba = a.toUtf8();
    const QByteArray bb = b.toUtf8();
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(ba.constData()),
                       static_cast<unsigned long long>(ba.size()), nullptr, 0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(bb.constData()),
                       static_cast<unsigned long long>(bb.size()), nullptr, 0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

PasswordCheck check_password(const QString& stored, const QString& typed)
{
    PasswordCheck result;
    if (!sodium_ready())
        return result;
    if (is_password_hash(stored)) {
        const QByteArray hash = stored.toLatin1();
        const QByteArray bytes = typed.toUtf8();
        result.match = crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                                static_cast<unsigned long long>(bytes.size()))
                       == 0;
        return result;
    }
    result.match = same_secret(stored, typed);
    // Only a matched clear value asks for a hash; a mismatch leaves both flags false.
    result.needs_hash = result.match;
    return result;
}

PasswordCheck check_password_aside(const QString& stored, const QString& typed, QString& new_hash)
{
    PasswordCheck result;
    QString hash;
    QEventLoop loop;
    std::thread worker([&] {
        result = check_password(stored, typed);
        if (result.needs_hash)
            hash = hash_password(typed);
        // The quit is queued, so it waits in the loop's queue even if the worker ends before exec
        // starts, and exec then returns at once.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The join makes sure the worker has finished writing result and hash before they are read
    // below.
    worker.join();
    new_hash = hash;
    return result;
}
