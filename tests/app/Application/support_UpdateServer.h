#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests, with its own certificate made by
// openssl when first needed. It answers each route as it is told (status, body, a redirect,
// a stall, a slow trickle) and closes every connection after one reply; it stops taking
// requests after a thousand.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

struct SUpdateRoute
{
    int nStatus = 200;
    QByteArray body;
    QByteArray location;     // a Location header (redirects)
    qint64 nHeadLength = -1; // what HEAD announces when it differs from the body
    bool bStall = false;     // sends the first 100 bytes, then nothing, never ends
    int nTrickleMs = 0;      // sends the body in 4 KB pieces this far apart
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
