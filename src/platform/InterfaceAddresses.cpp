#include "platform/InterfaceAddresses.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace velmora {

QList<NetworkInterfaceEntry> listIPv4Interfaces(QString (*kindOf)(const QString& name))
{
    QList<NetworkInterfaceEntry> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char host[NI_MAXHOST] = {};
        if (getnameinfo(a->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        const QString address = QString::fromLatin1(host);
        if (address.startsWith(QLatin1String("127.")))
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        out.append({name, address, kindOf(name)});
    }
    freeifaddrs(list);
    return out;
}

} // namespace velmora
