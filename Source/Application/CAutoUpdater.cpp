#include "CAutoUpdater.h"

#include "LControls.h"
#include "LProgressBar.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int kListAttempts = 5;
std::chrono::milliseconds gSilence{10000};
QList<QSslCertificate> gExtraCAs;
int gBusy = 0;

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int StatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Waits for the reply to finish; a silence longer than `silence` aborts it. Returns false on
// a time-out. User input is held back unless allowInput, so list and size requests block.
bool Await(QNetworkReply* reply, std::chrono::milliseconds silence, bool allowInput)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (silence.count() > 0)
    {
        QObject::connect(reply, &QNetworkReply::readyRead, &timer, [&] { timer.start(silence); });
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timer.start(silence);
    }
    if (!reply->isFinished())
        loop.exec(allowInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !timedOut;
}

// SHA-256 through libcrypto: several times faster than Qt's own on a large download.
class StSha256
{
public:
    StSha256() : m_pCtx(EVP_MD_CTX_new())
    {
        if (m_pCtx != nullptr && EVP_DigestInit_ex(m_pCtx, EVP_sha256(), nullptr) != 1)
        {
            EVP_MD_CTX_free(m_pCtx);
            m_pCtx = nullptr;
        }
    }
    ~StSha256() { EVP_MD_CTX_free(m_pCtx); }
    StSha256(const StSha256&) = delete;
    StSha256& operator=(const StSha256&) = delete;

    void Add(const QByteArray& data)
    {
        if (m_pCtx != nullptr &&
            EVP_DigestUpdate(m_pCtx, data.constData(), static_cast<std::size_t>(data.size())) != 1)
        {
            EVP_MD_CTX_free(m_pCtx);
            m_pCtx = nullptr;
        }
    }
    // Lower-case hex; empty when hashing failed (which then matches no listed value).
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (m_pCtx == nullptr || EVP_DigestFinal_ex(m_pCtx, digest, &length) != 1)
            return {};
        static const char DIGITS[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i)
        {
            hex += DIGITS[digest[i] >> 4];
            hex += DIGITS[digest[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* m_pCtx;
};

} // namespace

// A transfer counts as running for the command dispatcher until its scope ends, also by an
// exception.
CAutoUpdater::StBusy::StBusy()
{
    ++gBusy;
}
CAutoUpdater::StBusy::~StBusy()
{
    --gBusy;
}

CAutoUpdater::CAutoUpdater() : m_pNetwork(std::make_unique<QNetworkAccessManager>()) {}

CAutoUpdater::~CAutoUpdater() = default;

bool CAutoUpdater::IsBusy()
{
    return gBusy > 0;
}

void CAutoUpdater::SetExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    gExtraCAs = certificates;
}

void CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds timeout)
{
    gSilence = timeout;
}

bool CAutoUpdater::IsAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host());
}

std::string CAutoUpdater::BaseAddress()
{
    if (const char* override = std::getenv("LV_UPDATE_BASE"))
    {
        QString text = QString::fromUtf8(override);
        while (text.endsWith(QLatin1Char('/')))
            text.chop(1);
        if (IsAllowedAddress(QUrl(text, QUrl::StrictMode)))
            return text.toStdString();
    }
    return kDefaultUpdateBase;
}

CLvString CAutoUpdater::ListAddress(const char* name)
{
    return CLvString((BaseAddress() + "/updatecheck/" + name).c_str());
}

std::optional<std::string> CAutoUpdater::DownloadAddress(const std::string& path)
{
    if (!IsDownloadPath(path))
        return std::nullopt;
    const QUrl base(QString::fromStdString(BaseAddress() + "/"));
    const QUrl relative(QString::fromStdString(path), QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative())
        return std::nullopt;
    const QUrl url = base.resolved(relative);
    if (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
        !IsAllowedAddress(url))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool CAutoUpdater::IsAllowedPage(const std::string& page)
{
    const QUrl url(QString::fromStdString(page), QUrl::StrictMode);
    const QUrl base(QString::fromStdString(BaseAddress()));
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0;
}

QNetworkRequest CAutoUpdater::MakeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // A redirect may only stay on the same scheme, host and port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!gExtraCAs.isEmpty())
        ssl.addCaCertificates(gExtraCAs);
    request.setSslConfiguration(ssl);
    return request;
}

bool CAutoUpdater::FetchOnce(const QUrl& url, std::string& body, bool& error)
{
    body.clear();
    error = false;
    QNetworkReply* reply = m_pNetwork->get(MakeRequest(url));
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray data = reply->readAll();
        if (body.size() + static_cast<std::size_t>(data.size()) > kMaxUpdateListBody)
        {
            tooLong = true;
            reply->abort();
            return;
        }
        body.append(data.constData(), static_cast<std::size_t>(data.size()));
    });
    m_pReply = reply;
    const bool inTime = Await(reply, gSilence, false);
    m_pReply = nullptr;
    if (!inTime)
    {
        // A stalled server: keep what came, do not ask again.
        reply->abort();
    }
    else
    {
        const QByteArray rest = reply->readAll();
        if (!tooLong && body.size() + static_cast<std::size_t>(rest.size()) <= kMaxUpdateListBody)
            body.append(rest.constData(), static_cast<std::size_t>(rest.size()));
        else
            tooLong = true;
        if (tooLong || StatusOf(reply) != 200)
        {
            body.clear();
        }
        else if (reply->error() != QNetworkReply::NoError)
        {
            body.clear();
            // Only a transfer that broke off is worth another attempt.
            error = reply->error() == QNetworkReply::RemoteHostClosedError ||
                    reply->error() == QNetworkReply::UnknownNetworkError;
        }
    }
    reply->deleteLater();
    return inTime;
}

std::string CAutoUpdater::GetUpdatesText(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
        return {};
    StBusy busy;
    std::string body;
    for (int attempt = 0; attempt < kListAttempts && !m_bCancel; ++attempt)
    {
        bool error = false;
        FetchOnce(url, body, error);
        if (!error)
            break;
    }
    return body;
}

CLvString CAutoUpdater::GetUpdates(CLvString& url)
{
    const std::string body = GetUpdatesText(std::string(url));
    return CLvString(body.substr(0, CLvString::kMaxLength).c_str());
}

void CAutoUpdater::GetUpdatesArray(CLvString& url, CLvStringArray& chunks)
{
    ConvertSTDtoCLvArray(GetUpdatesText(std::string(url)), chunks);
}

std::int64_t CAutoUpdater::GetFileSize(CLvString address)
{
    m_bCancel = false;
    const QUrl url(QString::fromUtf8(static_cast<const char*>(address)), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
        return -1;
    StBusy busy;
    QNetworkReply* reply = m_pNetwork->head(MakeRequest(url));
    m_pReply = reply;
    const bool inTime = Await(reply, gSilence, false);
    m_pReply = nullptr;
    std::int64_t size = -1;
    if (!inTime)
    {
        reply->abort();
    }
    else if (reply->error() == QNetworkReply::NoError && StatusOf(reply) == 200)
    {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            size = length.toLongLong();
    }
    reply->deleteLater();
    return size < 0 ? -1 : size;
}

void CAutoUpdater::Cancel()
{
    m_bCancel = true;
    if (m_pReply != nullptr)
        m_pReply->abort();
}

void CAutoUpdater::SetStatus(LStaticText* status, const char* text)
{
    if (status != nullptr)
        status->SetDescriptor(text);
}

int CAutoUpdater::GetSaveFile(CLvString address, CLvString path, int, LProgressBar* bar, LStaticText* status,
                              const SDownloadCheck* check)
{
    m_bCancel = false;
    std::string name;
    if (status != nullptr)
    {
        name = status->GetDescriptor().substr(0, 100);
        SetStatus(status, "Contacting sparkwright server...");
    }
    const std::int32_t startValue = bar != nullptr ? bar->GetValue() : 0;
    const QUrl url(QString::fromUtf8(static_cast<const char*>(address)), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
    {
        SetStatus(status, "AutoUpdate Error - no read stream");
        return kDownloadNoStream;
    }
    const std::int64_t size = GetFileSize(address);
    if (m_bCancel)
        return kDownloadCancelled;
    if (size < 0)
    {
        SetStatus(status, "AutoUpdate Error - no size from server");
        return kDownloadBadResponse;
    }
    if (check != nullptr && check->nBytes >= 0 && check->nBytes != size)
    {
        SetStatus(status, "AutoUpdate Error - size differs from list");
        return kDownloadWrongSize;
    }
    const int kbTotal = static_cast<int>(size / 1024);

    QSaveFile file(QString::fromUtf8(static_cast<const char*>(path)));
    if (!file.open(QIODevice::WriteOnly))
    {
        SetStatus(status, "AutoUpdate Error - no write stream");
        return kDownloadNoStream;
    }
    StBusy busy;
    StSha256 hash;
    std::int64_t received = 0;
    int result = kDownloadComplete;
    QNetworkReply* reply = m_pNetwork->get(MakeRequest(url));
    m_pReply = reply;
    auto take = [&] {
        if (result != kDownloadComplete)
            return;
        if (StatusOf(reply) != 200)
        {
            result = kDownloadBadResponse;
            reply->abort();
            return;
        }
        const QByteArray data = reply->readAll();
        if (data.isEmpty())
            return;
        received += data.size();
        // Never more than announced: a server that keeps sending is stopped here.
        if (received > size)
        {
            result = kDownloadWrongSize;
            reply->abort();
            return;
        }
        hash.Add(data);
        if (file.write(data) != data.size())
        {
            result = kDownloadWriteError;
            SetStatus(status, "AutoUpdate Error - write stream err");
            reply->abort();
            return;
        }
        if (status != nullptr)
        {
            char text[256];
            std::snprintf(text, sizeof text, "Downloading: %s      %d KB of %d KB", name.c_str(),
                          static_cast<int>(received / 1024), kbTotal);
            SetStatus(status, text);
        }
        if (bar != nullptr)
            bar->SetValue(startValue + static_cast<std::int32_t>(received / 10000));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    Await(reply, std::chrono::milliseconds(0), true);
    take();
    m_pReply = nullptr;

    if (m_bCancel)
    {
        result = kDownloadCancelled;
    }
    else if (result == kDownloadComplete)
    {
        if (StatusOf(reply) != 200 || reply->error() == QNetworkReply::InsecureRedirectError)
        {
            result = kDownloadBadResponse;
        }
        else if (reply->error() != QNetworkReply::NoError)
        {
            result = kDownloadReadError;
            SetStatus(status, "AutoUpdate Error - read stream err");
        }
        else if (received != size || (check != nullptr && check->nBytes >= 0 && received != check->nBytes))
        {
            result = kDownloadWrongSize;
        }
        else if (check != nullptr && !check->strSha256.empty() && hash.Hex() != check->strSha256)
        {
            result = kDownloadWrongHash;
        }
    }
    reply->deleteLater();
    if (result == kDownloadBadResponse)
        SetStatus(status, "AutoUpdate Error - server refused the file");
    else if (result == kDownloadWrongSize)
        SetStatus(status, "AutoUpdate Error - file size differs");
    else if (result == kDownloadWrongHash)
        SetStatus(status, "AutoUpdate Error - file checksum differs");
    if (result != kDownloadComplete)
    {
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
    {
        SetStatus(status, "AutoUpdate Error - write stream status err");
        return kDownloadWriteStatusError;
    }
    return kDownloadComplete;
}
