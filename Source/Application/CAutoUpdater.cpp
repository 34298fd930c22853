/*
 * Fetches update lists and downloads files over HTTP, running a nested event loop while a transfer
 * is under way. IsAllowedAddress judges an address before a request goes out, and MakeRequest
 * gives the requests their common TLS and redirect rules. Await does the waiting and reports how
 * it ended; Cancel reaches it through m_bCancel and m_pReply. Lists go through GetUpdatesText and
 * FetchOnce, files through GetSaveFile, which asks for the size first and puts the file in place
 * only after its checks. The time limits, extra certificates and busy count are shared by all
 * updater objects.
 */
#include "CAutoUpdater.h"

#include "CUpdateArchive.h"
#include "LControls.h"
#include "LProgressBar.h"
#include "LWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace
{

// The attempts follow each other without a pause and share one deadline, so fewer may be made.
constexpr int kListAttempts = 5;
// A check that takes longer than this shows its notice, so the user can see and cancel it.
constexpr std::chrono::milliseconds kNoticeDelay{1000};
// The status line and the bar are redrawn at most this often: a fast download must leave the
// event loop time for the user's Cancel and for a quit.
constexpr qint64 kProgressEveryMs = 100;
// Longest wait without new data for a list or a size question. The download itself passes 0 to
// Await instead, which switches this limit off.
std::chrono::milliseconds gSilence{10000};
// Total time for one list including its repeats, however steadily the data arrives.
std::chrono::milliseconds gListDeadline{20000};
QList<QSslCertificate> gExtraCAs;
// A count rather than a flag, so that a scope ending inside another leaves the outer transfer
// marked as running.
int gBusy = 0;

// Judges the text alone, without a name lookup: any name other than localhost gives a null
// QHostAddress and is refused, while a literal loopback address passes.
bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Gives 0 when no response header has arrived, as after a refused connection, because an invalid
// QVariant converts to 0. Callers use that to tell a server that was not reached from one that
// answered.
int StatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// What a reply that failed on the network says, in the user's words.
std::string NetworkFailure(QNetworkReply* reply)
{
    // Connection failures have words of their own; other errors fall through to the HTTP status.
    // Qt reports a 404 as an error too, but it is not among the cases, so it reads "HTTP status
    // 404". Qt's own text serves only when the status is 0 or 200.
    switch (reply->error())
    {
    case QNetworkReply::ConnectionRefusedError:
        return "the update server refused the connection";
    case QNetworkReply::HostNotFoundError:
        return "the update server's address could not be found";
    case QNetworkReply::RemoteHostClosedError:
        return "the update server closed the connection too early";
    case QNetworkReply::SslHandshakeFailedError:
        return "the update server's certificate could not be verified";
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return "the server sent it on to another address";
    default:
        break;
    }
    if (const int status = StatusOf(reply); status != 0 && status != 200)
        return "the server answered with HTTP status " + std::to_string(status);
    return "the transfer failed (" + reply->errorString().toStdString() + ")";
}

// SHA-256 through libcrypto: several times faster than Qt's own on a large download.
class StSha256
{
public:
    // A null m_pCtx stands for failed hashing. Each failing step frees the context and sets it to
    // null, so later calls to Add do nothing and Hex returns an empty string; the destructor may
    // still run, since EVP_MD_CTX_free accepts null.
    StSha256() : m_pCtx(EVP_MD_CTX_new())
    {
        if (m_pCtx != nullptr && EVP_DigestInit_ex(m_pCtx, EVP_sha256(), nullptr) != 1)
        {
            EVP_MD_CTX_free(m_pCtx);
            m_pCtx = nullptr;
        }
    }
    ~StSha256() { EVP_MD_CTX_free(m_pCtx); }
    // The context is owned by one object; a copy would free it a second time.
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
        // Finalising ends the digest, so Hex can be called once, after the last Add.
        if (m_pCtx == nullptr || EVP_DigestFinal_ex(m_pCtx, digest, &length) != 1)
            return {};
        static const char DIGITS[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < length; ++i)
        {
            // High half of the byte first: 0xA7 gives "a", then "7".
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

// One network manager serves all requests of this updater, so the replies must not be used after
// the updater is gone.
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

// Allows https to any host, and plain http only to this machine. An address carrying a user name
// or password is refused in both cases, as is one without a host.
bool CAutoUpdater::IsAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host());
}

// The environment variable is read again at each call and counts only if its address is allowed;
// otherwise the built-in base is used. A value of only slashes shrinks to nothing, has no host and
// so falls back as well.
std::string CAutoUpdater::BaseAddress()
{
    if (const char* override = std::getenv("LV_UPDATE_BASE"))
    {
        QString text = QString::fromUtf8(override);
        // Callers add their own slash, so all trailing ones go: a base ending in "x//" becomes one
        // ending in "x".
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

// Turns a path from an update list into a full address on the update server, or nothing if it
// would lead elsewhere.
std::optional<std::string> CAutoUpdater::DownloadAddress(const std::string& path)
{
    if (!IsDownloadPath(path))
        return std::nullopt;
    // The closing slash matters to resolved(): with a base ending in "/files/" the path "a.zip"
    // gives "/files/a.zip", but without it the last segment would be replaced and give "/a.zip".
    const QUrl base(QString::fromStdString(BaseAddress() + "/"));
    const QUrl relative(QString::fromStdString(path), QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative())
        return std::nullopt;
    const QUrl url = base.resolved(relative);
    // Being relative only means having no scheme. A path that starts with two slashes is relative
    // and still names a host of its own, so the resolved result is compared with the base again.
    if (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
        !IsAllowedAddress(url))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// A page must be https even when the base is plain http on this machine. The host is compared
// without regard to case.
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
    // This is a copy of the default configuration, so the extra certificates apply to this request
    // and not to other network code in the process. They are added to the usual authorities, not
    // put in their place.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!gExtraCAs.isEmpty())
        ssl.addCaCertificates(gExtraCAs);
    request.setSslConfiguration(ssl);
    return request;
}

void CAutoUpdater::SetListDeadline(std::chrono::milliseconds deadline)
{
    gListDeadline = deadline;
}

// Waits until the reply finishes, goes silent, passes the deadline or is cancelled. It does not
// abort the reply itself; on any end but kFinished the caller has to do that. Cancel() aborts the
// current reply, which finishes it, so a cancel usually comes back as kFinished and callers must
// look at m_bCancel or the reply's error.
CAutoUpdater::EWaitEnd CAutoUpdater::Await(QNetworkReply* reply, std::chrono::milliseconds silence,
                                           std::chrono::steady_clock::time_point deadline, bool download)
{
    using namespace std::chrono;
    // The connections below use the loop or a timer as their context object, so they vanish with
    // these locals and a later signal from the reply cannot reach them.
    QEventLoop loop;
    // Every wake-up of our own ends the loop with 1; anything else ending it is the program
    // quitting (QCoreApplication::exit ends every running loop, and any loop started after it).
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop] { loop.exit(1); });
    QTimer silenceTimer;
    silenceTimer.setSingleShot(true);
    bool silent = false;
    if (silence.count() > 0)
    {
        // Each arriving piece starts the period afresh, so a slow but steady server is ended by
        // the deadline, not by this timer.
        QObject::connect(reply, &QNetworkReply::readyRead, &silenceTimer,
                         [&] { silenceTimer.start(silence); });
        QObject::connect(&silenceTimer, &QTimer::timeout, &loop, [&] {
            silent = true;
            loop.exit(1);
        });
        silenceTimer.start(silence);
    }
    bool late = false;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, [&] {
        late = true;
        loop.exit(1);
    });
    // time_point::max() means no deadline. A deadline already past is raised to 0 and ends the
    // wait at the loop's next turn.
    if (deadline != steady_clock::time_point::max())
        deadlineTimer.start(
            std::max(milliseconds(0), duration_cast<milliseconds>(deadline - steady_clock::now())));
    QTimer noticeTimer;
    noticeTimer.setSingleShot(true);
    // Leaving the loop makes the while below look for a modal window again. With the notice now
    // up, user input is let in and its Cancel button works.
    QObject::connect(&noticeTimer, &QTimer::timeout, &loop, [&] {
        ShowNotice();
        loop.exit(1);
    });

    while (!reply->isFinished() && !silent && !late && !m_bCancel)
    {
        // Input is let in only under a modal window, which keeps it from the other windows.
        const bool modal = download || QApplication::activeModalWidget() != nullptr;
        // The delay counts from SetCheckNotice, not from this request, so several lists share it:
        // with three lists of 400 ms each, the notice appears 200 ms into the third.
        if (!modal && m_bNotice && !m_pNoticeWindow)
            noticeTimer.start(
                std::max(milliseconds(0),
                         duration_cast<milliseconds>(m_tNoticeFrom + kNoticeDelay - steady_clock::now())));
        if (loop.exec(modal ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) != 1)
        {
            // The flag stays set after this wait, so that the program's quit also stops the
            // repeats and the lists that would follow.
            m_bCancel = true;
            return EWaitEnd::kInterrupted;
        }
        noticeTimer.stop();
    }
    // Tested first, so a reply that finishes in the same turn as a timer still counts as finished.
    if (reply->isFinished())
        return EWaitEnd::kFinished;
    if (m_bCancel)
        return EWaitEnd::kInterrupted;
    return silent ? EWaitEnd::kSilent : EWaitEnd::kLate;
}

// Turning the notice on starts its clock but shows nothing yet; Await opens the window when the
// delay has passed. Turning it off closes the window.
void CAutoUpdater::SetCheckNotice(bool on)
{
    m_bNotice = on;
    m_tNoticeFrom = std::chrono::steady_clock::now();
    if (!on)
        m_pNoticeWindow.reset();
}

void CAutoUpdater::ShowNotice()
{
    if (m_pNoticeWindow)
        return;
    // Minimum and maximum both 0 make the bar a busy indicator, since the length of a check is not
    // known.
    m_pNoticeWindow = std::make_unique<QProgressDialog>(
        QStringLiteral("Checking for updates..."), QStringLiteral("Cancel"), 0, 0, LWindow::DialogParent());
    QProgressDialog* notice = m_pNoticeWindow.get();
    notice->setWindowTitle(QStringLiteral("Lumivora Updates"));
    notice->setWindowModality(Qt::ApplicationModal);
    notice->setAutoClose(false);
    notice->setAutoReset(false);
    notice->setMinimumDuration(0);
    QObject::connect(notice, &QProgressDialog::canceled, notice, [this] { Cancel(); });
    notice->show();
}

// Keeps the reason in words and hands the code back, so a caller can do both in one return. A
// later failure replaces the text.
int CAutoUpdater::Fail(int result, std::string failure)
{
    m_strFailure = std::move(failure);
    return result;
}

// Makes one attempt at a list. The error flag is set only when a repeat makes sense, and
// m_bListAnswered only when the whole list arrived with status 200, so an empty list can be told
// from a failed one.
bool CAutoUpdater::FetchOnce(const QUrl& url, std::string& body, bool& error,
                             std::chrono::steady_clock::time_point deadline)
{
    body.clear();
    error = false;
    m_bListAnswered = false;
    m_strListAnswer.clear();
    QNetworkReply* reply = m_pNetwork->get(MakeRequest(url));
    bool tooLong = false;
    // This handler refers to locals of this function, so the reply must be finished or aborted
    // before the function returns; each branch below sees to that.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (!reply->isOpen())
            return;
        const QByteArray data = reply->readAll();
        // Checked before appending, so the body never grows past the limit.
        if (body.size() + static_cast<std::size_t>(data.size()) > kMaxUpdateListBody)
        {
            tooLong = true;
            reply->abort();
            return;
        }
        body.append(data.constData(), static_cast<std::size_t>(data.size()));
    });
    m_pReply = reply;
    const EWaitEnd end = Await(reply, gSilence, deadline, false);
    m_pReply = nullptr;
    if (end == EWaitEnd::kInterrupted)
    {
        reply->abort();
        body.clear();
    }
    else if (end != EWaitEnd::kFinished)
    {
        // A stalled or endless server: keep what came, do not ask again.
        reply->abort();
    }
    else
    {
        // Picks up what arrived after the last readyRead, under the same limit.
        const QByteArray rest = reply->readAll();
        if (!tooLong && body.size() + static_cast<std::size_t>(rest.size()) <= kMaxUpdateListBody)
            body.append(rest.constData(), static_cast<std::size_t>(rest.size()));
        else
            tooLong = true;
        // A connection that failed before any answer has status 0 and ends here too, with no
        // answer text and no repeat.
        if (tooLong || StatusOf(reply) != 200)
        {
            body.clear();
            // Reached, but not given the list: said as such, not as a server out of reach.
            if (StatusOf(reply) != 0)
                m_strListAnswer = tooLong ? "a text too long to be a list"
                                          : "HTTP status " + std::to_string(StatusOf(reply));
        }
        else if (reply->error() != QNetworkReply::NoError)
        {
            body.clear();
            // Only a transfer that broke off is worth another attempt.
            error = reply->error() == QNetworkReply::RemoteHostClosedError ||
                    reply->error() == QNetworkReply::UnknownNetworkError;
        }
        else
        {
            m_bListAnswered = true;
        }
    }
    reply->deleteLater();
    return end == EWaitEnd::kFinished;
}

// Returns the list's text, or an empty string for a refused address or a failed fetch. It does not
// reset m_bCancel: once a check is cancelled, the lists after it return at once without a request.
std::string CAutoUpdater::GetUpdatesText(const std::string& address)
{
    m_bListAnswered = false;
    m_strListAnswer.clear();
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
        return {};
    StBusy busy;
    std::string body;
    // One deadline for all attempts: a server that trickles a byte now and then cannot hold
    // the check for ever.
    const auto deadline = std::chrono::steady_clock::now() + gListDeadline;
    for (int attempt = 0; attempt < kListAttempts && !m_bCancel; ++attempt)
    {
        bool error = false;
        FetchOnce(url, body, error, deadline);
        // FetchOnce sets the error flag only for a broken transfer, so a success, a refusal or a
        // timeout ends the loop after one pass.
        if (!error || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    return body;
}

// Cuts the text at the length a CLvString can hold; GetUpdatesArray passes on all of it.
CLvString CAutoUpdater::GetUpdates(CLvString& url)
{
    const std::string body = GetUpdatesText(std::string(url));
    return CLvString(body.substr(0, CLvString::kMaxLength).c_str());
}

void CAutoUpdater::GetUpdatesArray(CLvString& url, CLvStringArray& chunks)
{
    ConvertSTDtoCLvArray(GetUpdatesText(std::string(url)), chunks);
}

// Returns the size in bytes, or -1 for a refused address or a failed request. Unlike the list
// calls, it clears an earlier cancel.
std::int64_t CAutoUpdater::GetFileSize(CLvString address)
{
    m_bCancel = false;
    const QUrl url(QString::fromUtf8(static_cast<const char*>(address)), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
        return -1;
    int result = kDownloadComplete;
    return AskSize(url, result);
}

// Sends a HEAD request, so no file content is transferred. On success result keeps the value the
// caller gave it; on failure it takes the code, and -1 is returned.
std::int64_t CAutoUpdater::AskSize(const QUrl& url, int& result)
{
    StBusy busy;
    QNetworkReply* reply = m_pNetwork->head(MakeRequest(url));
    m_pReply = reply;
    const EWaitEnd end = Await(reply, gSilence, std::chrono::steady_clock::time_point::max(), false);
    m_pReply = nullptr;
    std::int64_t size = -1;
    if (end != EWaitEnd::kFinished)
    {
        reply->abort();
        if (end == EWaitEnd::kInterrupted)
            result = kDownloadCancelled;
        else
        {
            // Rounded up to whole seconds: 10000 ms gives 10, and 1500 ms gives 2.
            const long long seconds = (gSilence.count() + 999) / 1000;
            result = Fail(kDownloadTimedOut, "the server did not answer within " + std::to_string(seconds) +
                                                 (seconds == 1 ? " second" : " seconds"));
        }
    }
    else if (reply->error() != QNetworkReply::NoError || StatusOf(reply) != 200)
    {
        result = Fail(kDownloadBadResponse, NetworkFailure(reply));
    }
    else
    {
        // A size of 0 is valid. A missing length is a failure, because GetSaveFile measures the
        // download against it.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() >= 0)
            size = length.toLongLong();
        else
            result = Fail(kDownloadBadResponse, "the server did not say how large the file is");
    }
    reply->deleteLater();
    return size;
}

// Sets the flag before aborting, because abort() makes the reply finish at once and the code woken
// by that must already see the cancel.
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

// Downloads one file to path and returns a kDownload code, with the reason for a failure in
// m_strFailure. Bar, status and check may each be null. The checks that need no file content come
// first, so a refusal there creates no file.
int CAutoUpdater::GetSaveFile(CLvString address, CLvString path, int, LProgressBar* bar, LStaticText* status,
                              const SDownloadCheck* check)
{
    // A cancel of an earlier file does not carry over, so a caller working through several files
    // has to stop by the returned code.
    m_bCancel = false;
    m_strFailure.clear();
    std::string name;
    if (status != nullptr)
    {
        // The status line's text at the call becomes the name in the progress text, so it must be
        // read before it is overwritten. The cut to 100 leaves room for the numbers in the
        // 256-byte buffer.
        name = status->GetDescriptor().substr(0, 100);
        SetStatus(status, "Contacting sparkwright server...");
    }
    const std::int32_t startValue = bar != nullptr ? bar->GetValue() : 0;
    const QUrl url(QString::fromUtf8(static_cast<const char*>(address)), QUrl::StrictMode);
    if (!IsAllowedAddress(url))
    {
        SetStatus(status, "AutoUpdate Error - no read stream");
        return Fail(kDownloadNoStream, "the update list gives an address that is not on the update server");
    }
    int asked = kDownloadComplete;
    const std::int64_t size = AskSize(url, asked);
    // AskSize reports a reply aborted by Cancel() as a bad response, so the flag is tested before
    // its result, and the reason it stored is cleared.
    if (m_bCancel || asked == kDownloadCancelled)
    {
        m_bCancel = true;
        m_strFailure.clear();
        return kDownloadCancelled;
    }
    if (size < 0)
    {
        SetStatus(status, "AutoUpdate Error - no size from server");
        return asked;
    }
    // A negative size means the list gives none; the upper limit for unlisted files then applies
    // instead of the comparison.
    const std::int64_t listed = check != nullptr ? check->nBytes : -1;
    if (listed >= 0 && listed != size)
    {
        SetStatus(status, "AutoUpdate Error - size differs from list");
        return Fail(kDownloadWrongSize, "the server gives its size as " + std::to_string(size) +
                                            " bytes, the update list as " + std::to_string(listed) +
                                            " bytes");
    }
    if (listed < 0 && size > kMaxUnlistedDownload)
    {
        SetStatus(status, "AutoUpdate Error - file too large");
        return Fail(kDownloadTooLarge, "the server gives its size as " + ByteSizeText(size) +
                                           ", and a file the update list gives no size for may be at most " +
                                           ByteSizeText(kMaxUnlistedDownload));
    }
    const QString target = QString::fromUtf8(static_cast<const char*>(path));
    // The file system is asked itself: where the mount table does not show it (a chroot, some
    // containers) a check through the table would be skipped.
    const std::int64_t room = FreeBytesOn(QFileInfo(target).absolutePath().toStdString());
    // A negative value means the free space is unknown, and the download goes ahead. Room exactly
    // equal to the size is enough.
    if (room >= 0 && room < size)
    {
        SetStatus(status, "AutoUpdate Error - disk full");
        return Fail(kDownloadNoRoom, "there is not enough room on the disk for it: it needs " +
                                         ByteSizeText(size) + ", and " + ByteSizeText(room) + " are free");
    }
    const int kbTotal = static_cast<int>(size / 1024);

    // QSaveFile writes to a temporary file and replaces the target only in commit(). Until then an
    // existing file at path stays as it was, and each return before that discards the new data.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
    {
        SetStatus(status, "AutoUpdate Error - no write stream");
        return Fail(kDownloadNoStream, "it could not be written into " +
                                           QFileInfo(target).absolutePath().toStdString() + " (" +
                                           file.errorString().toStdString() + ")");
    }
    StBusy busy;
    StSha256 hash;
    std::int64_t received = 0;
    int result = kDownloadComplete;
    QNetworkReply* reply = m_pNetwork->get(MakeRequest(url));
    // Without a limit Qt takes whatever the socket delivers into memory, faster than the disk
    // and the hash take it away; with one it stops reading until this side has caught up.
    reply->setReadBufferSize(kDownloadBufferBytes);
    m_pReply = reply;
    QElapsedTimer shown;
    auto showProgress = [&] {
        shown.start();
        if (status != nullptr)
        {
            char text[256];
            std::snprintf(text, sizeof text, "Downloading: %s      %d KB of %d KB", name.c_str(),
                          static_cast<int>(received / 1024), kbTotal);
            SetStatus(status, text);
        }
        // One step stands for 10000 bytes, added to the value the bar had at the start, so that
        // several files can share one bar: 2500000 bytes move it by 250.
        if (bar != nullptr)
            bar->SetValue(startValue + static_cast<std::int32_t>(received / 10000));
    };
    auto take = [&] {
        // After a failure abort() finishes the reply and take() is called once more; this test
        // keeps the first reason from being replaced.
        if (result != kDownloadComplete || !reply->isOpen())
            return;
        // Tested before reading, so the text of an error page is never written to the file.
        if (StatusOf(reply) != 200)
        {
            result = Fail(kDownloadBadResponse, NetworkFailure(reply));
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
            result = Fail(kDownloadWrongSize,
                          "the server sent more than the " + std::to_string(size) + " bytes it announced");
            reply->abort();
            return;
        }
        hash.Add(data);
        if (file.write(data) != data.size())
        {
            if (file.error() == QFileDevice::ResourceError)
                result = Fail(kDownloadNoRoom, "the disk is full");
            else
                result = Fail(kDownloadWriteError,
                              "it could not be written (" + file.errorString().toStdString() + ")");
            SetStatus(status, "AutoUpdate Error - write stream err");
            reply->abort();
            return;
        }
        // The timer is not valid before its first start, so the first piece of data is shown at
        // once.
        if (!shown.isValid() || shown.elapsed() >= kProgressEveryMs)
            showProgress();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    const EWaitEnd end =
        Await(reply, std::chrono::milliseconds(0), std::chrono::steady_clock::time_point::max(), true);
    if (end == EWaitEnd::kFinished)
        take();
    else
        reply->abort();
    m_pReply = nullptr;
    // Not held back by the 100 ms limit, so the line and the bar end on the final count.
    if (result == kDownloadComplete)
        showProgress();

    // Comes before the other results, since a cancelled reply also carries a network error that
    // would otherwise be shown as a failure.
    if (m_bCancel)
    {
        result = kDownloadCancelled;
        m_strFailure.clear();
    }
    else if (result == kDownloadComplete)
    {
        // The order goes from cause to effect: a refused or broken transfer would also have the
        // wrong length and checksum, and only the first reason is reported.
        if (StatusOf(reply) != 200 || reply->error() == QNetworkReply::InsecureRedirectError)
        {
            result = Fail(kDownloadBadResponse, NetworkFailure(reply));
        }
        else if (reply->error() != QNetworkReply::NoError)
        {
            result = Fail(kDownloadReadError, NetworkFailure(reply));
            SetStatus(status, "AutoUpdate Error - read stream err");
        }
        else if (received != size)
        {
            result = Fail(kDownloadWrongSize, "the transfer ended after " + std::to_string(received) +
                                                  " of " + std::to_string(size) + " bytes");
        }
        else if (check != nullptr && !check->strSha256.empty() && hash.Hex() != check->strSha256)
        {
            result = Fail(kDownloadWrongHash, "its SHA-256 checksum is not the one the update list gives");
        }
    }
    reply->deleteLater();
    // These codes can arise in take() as well as in the checks above, so their status text is set
    // here for both.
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
    // Errors in writing the last buffered data or in replacing the target show up only here, so
    // the file counts as saved only after this call succeeds.
    if (!file.commit())
    {
        SetStatus(status, "AutoUpdate Error - write stream status err");
        return Fail(kDownloadWriteStatusError,
                    file.error() == QFileDevice::ResourceError
                        ? std::string("the disk is full")
                        : "it could not be saved (" + file.errorString().toStdString() + ")");
    }
    return kDownloadComplete;
}
