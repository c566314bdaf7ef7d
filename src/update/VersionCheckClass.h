#pragma once
// One update check: fetches the version file from the update server with one HTTP/1.1 GET over
// a connection of its own, reads the newest version, the download address, a title and an
// information text for one product in one localisation, and reports exactly one outcome.
//
//   auto check = std::make_shared<MyCheck>();     // or a member of a window, reused
//   check->productName = ...; productVersion, productLocalization, productTag
//   check->CallCheckForUpdate();                  // returns at once
//
// The outcome arrives later, from the event loop, as one of the two events: CallUpdateAvailable
// (the answer fields hold the version file's values and updateVersion sorts after
// productVersion) or CallError (code):
//     0  the installed version is current       1  the version file is missing or broken, or
//    -1  no arrival within siteTimeout ms          the reply is larger than MaxReplySize
//   100 to 104, or another code: the socket failed (TCPSocket.h)
// A subclass overrides the two events; the owner of a plain instance sets the two handlers
// below instead. An event that nobody handles is dropped.
//
// A check made by std::make_shared keeps itself alive until it has reported, so its starter
// need keep no reference. One owned otherwise lives as long as its owner: destroying it, or
// starting it again, abandons the running check without an outcome.

#include <QString>
#include <functional>
#include <memory>

class CheckSocket;

class VersionCheckClass : public std::enable_shared_from_this<VersionCheckClass> {
public:
    // The largest reply read; a larger one ends the check with code 1.
    static constexpr int MaxReplySize = 1024 * 1024;

    VersionCheckClass();
    virtual ~VersionCheckClass();
    VersionCheckClass(const VersionCheckClass&) = delete;
    VersionCheckClass& operator=(const VersionCheckClass&) = delete;

    // The connection of the running (or the last) check; none before the first.
    CheckSocket* s = nullptr;
    // Settings; an empty or zero value takes its default when the check starts.
    QString siteAddress; // path of the version file without its first "/"
    QString siteHost;    // the server's host name, also the "Host: " line's value
    // Product fields, set by the starter.
    QString productName;         // sent in the "User-Agent: " line
    QString productVersion;      // the installed version, also sent
    QString productLocalization; // the "User-Agent: " comment; the inner element, in lower case
    int sitePort = 0;            // the server's TCP port
    QString productTag;          // the outer element, in lower case
    // The answer, from the version file; kept from the last file read until another is read.
    QString updateVersion; // "lastversion"
    QString updateURL;     // "downloadurl"
    QString updateText;    // "infotext"
    int siteTimeout = 0;   // milliseconds
    QString updateTitle;   // "titletext"

    // Fills the defaults of the empty settings and starts the check (a new connection).
    void CallCheckForUpdate();
    // Raise the events.
    void UpdateAvailable();
    void Error(int code);

    // Handlers of the events for the owner of an instance.
    std::function<void()> onUpdateAvailable;
    std::function<void(int code)> onError;

    // Whether version sorts after installed: character by character from the left, the first
    // differing character deciding, and a text sorting after every text it begins with.
    static bool isNewer(const QString& version, const QString& installed);

    // The configured update server, "host" or "host:port" ("[v6 address]:port"), split into
    // the host and the port (0 when it names none or an invalid one).
    struct Server {
        QString host;
        int port = 0;
    };
    static Server configuredServer();
    static Server splitServer(const QString& setting);

protected:
    // The events; by default they call the handlers above.
    virtual void CallUpdateAvailable();
    virtual void CallError(int code);

private:
    void dropConnection();
};
