/*
 * Runs a scripted HTTP or HTTPS server on the loopback address, driven by Qt's event loop. Start
 * listens, Serve collects each connection's request head, and Answer looks the path up in the
 * routes and writes one reply in the way the route asks for. State shared between the callbacks of
 * one connection sits in shared pointers, and the callbacks are tied to the socket, so they end
 * with it. The threaded wrapper keeps the server, its sockets and its timers on a thread of their
 * own, and needs routes that are complete before that thread starts.
 */
#include "support_UpdateServer.h"

#include "CAutoUpdater.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <stdexcept>

namespace
{

constexpr int kMaxRequests = 1000;

// What the socket still holds to send. An encrypting socket encrypts at once whatever it is
// given, so its own count stays near 0 and the encrypted bytes are what pile up.
qint64 Pending(QTcpSocket* socket)
{
    const auto* ssl = qobject_cast<QSslSocket*>(socket);
    // For a plain socket the cast gives null and its own count is the whole answer.
    return socket->bytesToWrite() + (ssl != nullptr ? ssl->encryptedBytesToWrite() : 0);
}

struct SIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

const SIdentity& Identity()
{
    // Made once per process, on first use, and shared by every server after that. If making it
    // throws, the static stays unset and the next call tries again.
    static const SIdentity identity = [] {
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile cert(dir.filePath("cert.pem"));
        QFile key(dir.filePath("key.pem"));
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        // Both files are read into memory here, because the temporary folder goes away when the
        // lambda returns.
        return SIdentity{QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Ec)};
    }();
    return identity;
}

} // namespace

CTestUpdateServer::CTestUpdateServer(bool https) : m_bHttps(https) {}

CTestUpdateServer::~CTestUpdateServer()
{
    // The pointer is null when Start was never called.
    if (m_pServer)
        m_pServer->close();
}

QSslCertificate CTestUpdateServer::Certificate()
{
    return Identity().certificate;
}

bool CTestUpdateServer::Start()
{
    if (m_bHttps)
    {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(Identity().certificate);
        ssl.setPrivateKey(Identity().key);
        // The server asks the client for no certificate; only the client checks the other side.
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(ssl);
        // For TLS this signal comes once a connection is in the pending queue, which is after the
        // handshake. The plain newConnection signal can come earlier, when nextPendingConnection
        // still has nothing to give.
        QObject::connect(server.get(), &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_pServer->nextPendingConnection())
                Serve(socket);
        });
        m_pServer = std::move(server);
    }
    else
    {
        m_pServer = std::make_unique<QTcpServer>();
        QObject::connect(m_pServer.get(), &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_pServer->nextPendingConnection())
                Serve(socket);
        });
    }
    // Port 0 lets the system pick a free port, so servers can run side by side. The number is
    // known only after this call.
    return m_pServer->listen(QHostAddress::LocalHost, 0);
}

QString CTestUpdateServer::BaseUrl() const
{
    // Needs an earlier Start: the port is read from the listening server.
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_bHttps ? "https" : "http").arg(m_pServer->serverPort());
}

void CTestUpdateServer::Install()
{
    // Both settings hold for the whole process and outlive this object, so whoever calls Install
    // has to clear them, as CUpdateFixture's destructor does.
    CAutoUpdater::SetExtraCaCertificates({Certificate()});
    setenv("LV_UPDATE_BASE", BaseUrl().toUtf8().constData(), 1);
}

void CTestUpdateServer::StopListening()
{
    // Ends listening only; connections already handed to Serve carry on with their replies.
    m_pServer->close();
}

void CTestUpdateServer::Serve(QTcpSocket* socket)
{
    // The socket arrives as a child of the listening server. Taking it over ties its life to this
    // object, not to the listener.
    socket->setParent(this);
    // Counts connections, whatever they ask for: the 1000th is served and the 1001st is closed
    // unread. This ends a client that would otherwise retry or follow redirects forever.
    if (++m_nRequests > kMaxRequests)
    {
        socket->close();
        return;
    }
    // The head may arrive in several pieces, so they are gathered here until the blank line that
    // ends it.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        const qsizetype end = request->indexOf("\r\n\r\n");
        if (end < 0)
        {
            // A head that passes 16384 bytes without its blank line is given up, so the buffer
            // cannot grow without end.
            if (request->size() > 16384)
                socket->close();
            return;
        }
        // "GET /dl/Smoke.zip HTTP/1.1" splits into three parts, of which the method and the path
        // are used. The path must equal a route's key exactly, query included.
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        // Bytes that come after the head must not start a second answer on the same socket.
        QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
        if (line.size() < 2)
        {
            socket->close();
            return;
        }
        Answer(socket, line[0], QString::fromLatin1(line[1]));
    });
}

void CTestUpdateServer::Answer(QTcpSocket* socket, const QByteArray& method, const QString& path)
{
    // Counted before the lookup, so paths without a route, HEAD requests and stalled ones all show
    // in Requests.
    m_hits[path] += 1;
    const auto it = m_routes.constFind(path);
    SUpdateRoute route;
    if (it == m_routes.constEnd())
    {
        route.nStatus = 404;
        route.body = "not here";
    }
    else
    {
        route = *it;
    }
    const bool head = method == "HEAD";
    // Set before the early returns below, because for a stalled route this timer is what ends the
    // connection from the server's side. With the socket as context it does nothing once the
    // socket is gone.
    QTimer::singleShot(route.nLifetimeMs, socket, [socket] { socket->abort(); });
    if (head && route.bHeadStall)
        return;
    // A HEAD reply may announce its own length. With a 500-byte body and nHeadLength 900, HEAD
    // says 900 and GET says 500; nHeadLength 0 counts as set, and only a negative value means
    // unset.
    const qint64 length = head && route.nHeadLength >= 0 ? route.nHeadLength
                          : route.nEndless >= 0          ? route.nEndless
                                                         : route.body.size();
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(route.nStatus) + (route.nStatus == 200 ? " OK" : " Other") + "\r\n";
    if (!route.bNoLength)
        reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
    reply += "Connection: close\r\n";
    if (!route.location.isEmpty())
        reply += "Location: " + route.location + "\r\n";
    reply += "\r\n";
    socket->write(reply);
    if (head)
    {
        // disconnectFromHost sends what is still queued before it closes, unlike the abort of the
        // lifetime timer.
        socket->disconnectFromHost();
        return;
    }
    if (route.bStall)
    {
        // The header has already announced the full length, so a client is left waiting for the
        // rest unless the body has 100 bytes or fewer.
        socket->write(route.body.left(100));
        return;
    }
    if (route.nEndless >= 0)
    {
        const QByteArray filler(1024 * 1024, 'e');
        auto sent = std::make_shared<qint64>(0);
        const qint64 total = route.nEndless;
        auto pump = [socket, filler, sent, total] {
            // Refills while less than 4 MiB is waiting, in pieces of up to 1 MiB, so the backlog
            // stays around 5 MiB at most. A total of 2.5 MiB goes out as 1, 1 and 0.5 MiB.
            while (Pending(socket) < 4 * 1024 * 1024 && *sent < total)
            {
                const qint64 n = std::min<qint64>(filler.size(), total - *sent);
                socket->write(filler.constData(), n);
                *sent += n;
            }
            if (*sent >= total)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        // On a TLS socket the backlog is encrypted bytes, so their departure must wake the pump
        // too.
        if (auto* ssl = qobject_cast<QSslSocket*>(socket))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, pump);
        // The first call fills the buffer; without it nothing would be written and no signal would
        // come to continue.
        pump();
        return;
    }
    auto body = std::make_shared<QByteArray>(route.body);
    auto offset = std::make_shared<qsizetype>(0);
    if (route.nTrickleMs > 0)
    {
        // A child of the socket, so a client that leaves early takes the timer with it.
        auto* timer = new QTimer(socket);
        const int pieceBytes = route.nTrickleBytes;
        QObject::connect(timer, &QTimer::timeout, socket, [socket, body, offset, timer, pieceBytes] {
            // The last piece may be shorter. The fixture's Sparks archive, a little over 600 KiB,
            // takes about 150 pieces of 4096 bytes at 10 ms each, so roughly 1.5 seconds.
            const QByteArray piece = body->mid(*offset, pieceBytes);
            *offset += piece.size();
            socket->write(piece);
            if (*offset >= body->size())
            {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(route.nTrickleMs);
        return;
    }
    // Large bodies go out as the socket drains, so memory stays at a few chunks.
    auto pump = [socket, body, offset] {
        while (Pending(socket) < 4 * 1024 * 1024 && *offset < body->size())
        {
            const qsizetype n = std::min<qsizetype>(1024 * 1024, body->size() - *offset);
            socket->write(body->constData() + *offset, n);
            *offset += n;
        }
        if (*offset >= body->size())
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}

CTestUpdateServerThread::CTestUpdateServerThread(const std::function<void(CTestUpdateServer&)>& routes,
                                                 bool https)
    : m_pThread(std::make_unique<QThread>())
{
    // The certificate is made here, not on the server's thread.
    if (https)
        CTestUpdateServer::Certificate();
    m_pServer = new CTestUpdateServer(https);
    // The routes are filled in while no other thread can see the server, so the table needs no
    // lock.
    routes(*m_pServer);
    // Only an object without a parent can change threads. Start then runs over there, so the
    // listener and its sockets are created on the thread that serves them.
    m_pServer->moveToThread(m_pThread.get());
    m_pThread->start();
    // Blocks until Start has run, so m_bStarted and m_strBase are final when the constructor
    // returns and can be read without a lock.
    QMetaObject::invokeMethod(
        m_pServer,
        [this] {
            m_bStarted = m_pServer->Start();
            if (m_bStarted)
                m_strBase = m_pServer->BaseUrl();
        },
        Qt::BlockingQueuedConnection);
}

CTestUpdateServerThread::~CTestUpdateServerThread()
{
    // The server must be deleted on its own thread, where its sockets and timers live, and before
    // quit: with the event loop ended, this blocking call would never return.
    QMetaObject::invokeMethod(
        m_pServer, [this] { delete m_pServer; }, Qt::BlockingQueuedConnection);
    m_pThread->quit();
    m_pThread->wait();
}
