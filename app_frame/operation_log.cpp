/*
 * Writes rows into the operation log table czjl, each naming the actor with this computer's
 * address, the document id, the business date as text and the action. Normal entries and failed
 * logins go through save_record. A failed login marks the typed name with a prefix, after
 * stripping invisible characters and cutting it to kOperatorNameLength. write_operation_log_into
 * opens its own connection on a given path and inserts there directly. The address comes from a
 * replaceable source, falling back to the first non-loopback IPv4 address.
 */
#include "app_frame/operation_log.h"

#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {

QString first_host_address()
{
    // The first such address in interface order is used. With none, the result is empty and the
    // actor reads "name()".
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

HostAddressSource& address_source()
{
    static HostAddressSource source;
    return source;
}

} // namespace

QString host_address()
{
    // An installed source replaces the lookup entirely, and setting an empty function restores it.
    return address_source() ? address_source()() : first_host_address();
}

void set_host_address_source(HostAddressSource source)
{
    address_source() = std::move(source);
}

namespace {

// The log row's MC: who acted, and this PC's address.
QString log_actor(const QString& name)
{
    return name + QLatin1Char('(') + host_address() + QLatin1Char(')');
}

bool insert_log_row(const QString& actor, const QString& action, const QString& document_id)
{
    return save_record(QStringLiteral("czjl"),
                       {{QStringLiteral("MC"), log_actor(actor)},
                        {QStringLiteral("DJID"), document_id},
                        {QStringLiteral("RQ"), date_to_text(g_business_date, 2)},
                        {QStringLiteral("SZ"), action}},
                       QStringLiteral("新增"));
}

// Marks a name that nobody logged in under: the text typed at the login window.
const QString kTypedMark = QStringLiteral("[输入]");

} // namespace

bool write_operation_log(const QString& action, const QString& document_id)
{
    return insert_log_row(g_operator_name, action, document_id);
}

QString typed_name_for_log(const QString& typed)
{
    QString clean;
    for (const QChar ch : typed) {
        // The cap counts UTF-16 units, so a surrogate pair can be cut at the limit; the check
        // after the loop drops the lone half.
        if (clean.size() >= kOperatorNameLength)
            break;
        const QChar::Category c = ch.category();
        // Control and format characters, line and paragraph separators.
        if (c == QChar::Other_Control || c == QChar::Other_Format || c == QChar::Separator_Line
            || c == QChar::Separator_Paragraph)
            continue;
        clean += ch;
    }
    // Half a character is not kept.
    if (!clean.isEmpty() && clean.back().isHighSurrogate())
        clean.chop(1);
    return clean;
}

bool write_failed_login_log(const QString& typed_name, const QString& what)
{
    const QString name = typed_name_for_log(typed_name);
    // The prefix keeps these rows apart from rows of operators who did log in.
    return insert_log_row(kTypedMark + name,
                          QStringLiteral("输入的操作员 <") + name + QStringLiteral("> ") + what, QString());
}

bool write_operation_log_into(const QString& path, const QString& action)
{
    Connection db;
    // A path that does not open gives false and shows nothing.
    if (!db.open(path))
        return false;
    // DJID is written empty, and the actor and date come from the current session's globals.
    return db.execute(QStringLiteral("insert into czjl (MC, DJID, RQ, SZ) values (?, '', ?, ?)"),
                      {log_actor(g_operator_name), date_to_text(g_business_date, 2), action});
}
