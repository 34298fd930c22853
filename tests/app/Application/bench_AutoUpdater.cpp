// A 200 MB download from the local HTTPS server: GetSaveFile (HEAD, size and SHA-256 checks,
// temporary file renamed) next to a plain QNetworkAccessManager GET written to a file.

#include "CAutoUpdater.h"

#include "support_UpdateServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace
{

// Times two ways of fetching one generated body from a server in this process, each saving it to a
// temporary folder. The server, body and expected checksum are built once and shared by both
// benchmarks. This size also feeds the throughput figures and the plain download's length check.
constexpr qsizetype kBodySize = 200 * 1024 * 1024;

struct SBenchServer
{
    SBenchServer()
    {
        body = QByteArray(kBodySize, '\0');
        std::uint32_t seed = 7;
        // Unsigned arithmetic wraps modulo 2^32, so every run gets the same bytes. The top byte is
        // taken because the low bits of such a generator repeat quickly: seed 7 becomes
        // 1025555898, and its top byte is 61.
        for (char& c : body)
        {
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
        }
        // Size and digest come from the finished body, so this has to follow the fill loop.
        check.nBytes = body.size();
        check.strSha256 = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString();
        server.Start();
        server.Route("/big.zip", Reply(200, body));
        server.Install();
    }
    QByteArray body;
    SDownloadCheck check;
    CTestUpdateServer server;
    QTemporaryDir dir;
};

SBenchServer& Server()
{
    // Built on the first call, which comes from inside a benchmark: after main has made the
    // QCoreApplication, and before that benchmark's timed loop.
    static SBenchServer s;
    return s;
}

void BM_GetSaveFileWithChecks(benchmark::State& state)
{
    SBenchServer& s = Server();
    const std::string url = s.server.BaseUrl().toStdString() + "/big.zip";
    const std::string path = s.dir.filePath("checked.zip").toStdString();
    for (auto _ : state)
    {
        CAutoUpdater updater;
        const int result = updater.GetSaveFile(url.c_str(), path.c_str(), 0, nullptr, nullptr, &s.check);
        if (result != kDownloadComplete)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

void BM_PlainGet(benchmark::State& state)
{
    SBenchServer& s = Server();
    const QUrl url(s.server.BaseUrl() + "/big.zip");
    const QString path = s.dir.filePath("plain.zip");
    for (auto _ : state)
    {
        // A new manager each round keeps no connection from the last one, so every round pays for
        // its own TLS handshake.
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Without the test server's certificate among the authorities, the TLS handshake would be
        // refused.
        ssl.addCaCertificates({CTestUpdateServer::Certificate()});
        request.setSslConfiguration(ssl);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QNetworkReply* reply = network.get(request);
        // Writes the data as it arrives. Signals come from the event loop below, so connecting
        // after get() misses nothing.
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Takes whatever is still unread once the reply has finished.
        file.write(reply->readAll());
        if (file.size() != kBodySize)
            state.SkipWithError("download short");
        reply->deleteLater();
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}

// A fixed count of three moves 629,145,600 bytes per benchmark, rather than letting the library
// choose how many downloads to run.
BENCHMARK(BM_GetSaveFileWithChecks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainGet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Qt's networking and event loops need the application object, so it exists before any
    // benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
