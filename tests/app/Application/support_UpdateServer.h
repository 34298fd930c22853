#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests, with its own certificate made by
// openssl when first needed. It answers each route as it is told (status, body, a redirect,
// a stall, a slow trickle, an endless stream) and closes every connection after one reply,
// or when the route's lifetime is up; it stops taking requests after a thousand.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QTcpServer;
class QTcpSocket;

struct SUpdateRoute
{
    int nStatus = 200;
    QByteArray body;
    QByteArray location;      // a Location header (redirects)
    qint64 nHeadLength = -1;  // what HEAD announces when it differs from the body
    bool bStall = false;      // sends the first 100 bytes, then nothing, never ends
    bool bHeadStall = false;  // HEAD gets no answer at all
    bool bNoLength = false;   // no Content-Length: the body ends with the connection
    int nTrickleMs = 0;       // sends the body in pieces this far apart...
    int nTrickleBytes = 4096; // ...of this size
    // Announces this length and sends filler as fast as the client takes it, never holding
    // more than a few megabytes (the body is not used).
    qint64 nEndless = -1;
    int nLifetimeMs = 30000; // the connection is closed after this, whatever it is doing
};

inline SUpdateRoute Reply(int status, QByteArray body)
{
    SUpdateRoute route;
    route.nStatus = status;
    route.body = std::move(body);
    return route;
}

class CTestUpdateServer : public QObject
{
public:
    explicit CTestUpdateServer(bool https = true);
    ~CTestUpdateServer() override;

    bool Start();
    QString BaseUrl() const;
    void Route(const QString& path, SUpdateRoute route) { m_routes.insert(path, std::move(route)); }
    int Requests(const QString& path) const { return m_hits.value(path); }
    // Takes no more connections: the next request is refused.
    void StopListening();

    // The server's certificate, to be trusted by the client under test.
    static QSslCertificate Certificate();
    // Points the updater at this server and trusts its certificate.
    void Install();

private:
    void Serve(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& method, const QString& path);

    bool m_bHttps;
    std::unique_ptr<QTcpServer> m_pServer;
    QHash<QString, SUpdateRoute> m_routes;
    QHash<QString, int> m_hits;
    int m_nRequests = 0;
};

// The server on a thread of its own, as a real server is another process: it sends as fast as
// the network takes it, whatever the thread under test is doing. Routes are set up before it
// starts.
class CTestUpdateServerThread
{
public:
    explicit CTestUpdateServerThread(const std::function<void(CTestUpdateServer&)>& routes,
                                     bool https = true);
    ~CTestUpdateServerThread();
    CTestUpdateServerThread(const CTestUpdateServerThread&) = delete;
    CTestUpdateServerThread& operator=(const CTestUpdateServerThread&) = delete;

    bool IsRunning() const { return m_bStarted; }
    QString BaseUrl() const { return m_strBase; }

private:
    std::unique_ptr<QThread> m_pThread;
    CTestUpdateServer* m_pServer = nullptr;
    bool m_bStarted = false;
    QString m_strBase;
};
