#include "app_frame/operation_log.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {

QString first_host_address()
{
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
    return address_source() ? address_source()() : first_host_address();
}

void set_host_address_source(HostAddressSource source)
{
    address_source() = std::move(source);
}

bool write_operation_log(const QString& action, const QString& document_id)
{
    return save_record(QStringLiteral("czjl"),
                {{QStringLiteral("MC"), g_operator_name + QLatin1Char('(') + host_address() + QLatin1Char(')')},
                 {QStringLiteral("DJID"), document_id},
                 {QStringLiteral("RQ"), date_to_text(g_business_date, 2)},
                 {QStringLiteral("SZ"), action}},
                QStringLiteral("新增"));
}
