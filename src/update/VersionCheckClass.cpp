/*
 * Fills the empty settings and makes a connection, which later reports through UpdateAvailable or
 * Error; these go on to the virtual events, and so to a subclass or the handlers. The check holds
 * at most one connection, in s: a new start and the destructor both drop the one before.
 */
#include "VersionCheckClass.h"

#include "platform/Settings.h"
#include "update/CheckSocket.h"

namespace {

const char* const DefaultAddress = "version_checking/versions.txt";
const int DefaultPort = 80;
const int DefaultTimeout = 45000;

} // namespace

VersionCheckClass::VersionCheckClass() = default;

VersionCheckClass::~VersionCheckClass()
{
    dropConnection();
}

void VersionCheckClass::dropConnection()
{
    if (s) {
        // The old connection is silenced first. It is deleted later, not here, because the check
        // may go away during a report, while the connection's own code is still running.
        s->abandon();
        s->deleteLater();
        s = nullptr;
    }
}

void VersionCheckClass::CallCheckForUpdate()
{
    if (siteHost.isEmpty()) {
        const Server server = configuredServer();
        siteHost = server.host;
        // The configured port goes with the configured host only: a siteHost set by the starter
        // with sitePort 0 gets port 80.
        if (sitePort == 0)
            sitePort = server.port;
    }
    if (siteAddress.isEmpty())
        siteAddress = QLatin1String(DefaultAddress);
    if (sitePort == 0)
        sitePort = DefaultPort;
    if (siteTimeout == 0)
        siteTimeout = DefaultTimeout;
    dropConnection();
    s = new CheckSocket(this);
}

void VersionCheckClass::UpdateAvailable()
{
    CallUpdateAvailable();
}

void VersionCheckClass::Error(int code)
{
    CallError(code);
}

void VersionCheckClass::CallUpdateAvailable()
{
    if (onUpdateAvailable)
        onUpdateAvailable();
}

void VersionCheckClass::CallError(int code)
{
    if (onError)
        onError(code);
}

bool VersionCheckClass::isNewer(const QString& version, const QString& installed)
{
    return QString::compare(version, installed, Qt::CaseSensitive) > 0;
}

VersionCheckClass::Server VersionCheckClass::configuredServer()
{
    return splitServer(platform::Settings::UpdateHost());
}

VersionCheckClass::Server VersionCheckClass::splitServer(const QString& setting)
{
    const QString text = setting.trimmed();
    Server server;
    qsizetype colon = -1;
    if (text.startsWith(QLatin1Char('['))) {
        // "[address]" or "[address]:port"
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // "[::1]:8080" has its bracket at 4 and the colon at 5: host "[::1]", port 8080.
        if (close > 0 && close + 1 < text.size() && text.at(close + 1) == QLatin1Char(':'))
            colon = close + 1;
    } else if (text.count(QLatin1Char(':')) == 1) {
        colon = text.indexOf(QLatin1Char(':'));
    }
    if (colon < 0) {
        server.host = text; // a name, an IPv4 address, or an IPv6 address alone
        return server;
    }
    server.host = text.left(colon);
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    // An invalid port stays 0: "host:70000" gives "host" and 0.
    if (ok && port > 0 && port <= 65535)
        server.port = port;
    return server;
}
