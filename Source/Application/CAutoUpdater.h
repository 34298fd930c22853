#pragma once
// The update check's transfers: the three lists as text, a file's size, and downloads to disk
// with progress and cancellation. Everything goes over HTTPS with the system's certificate
// checks; a reply is awaited with the event loop running (list and size requests without user
// input), and while a transfer runs IsBusy() tells the command dispatcher to refuse commands.
//
// The update server's address is built in. For tests, the environment variable
// LV_UPDATE_BASE replaces it: an https address, or an http address on a loopback host
// (127.0.0.1, ::1, localhost); anything else is ignored.

#include "CLvString.h"
#include "CLvStringArray.h"
#include "CUpdateLists.h"

#include <QList>
#include <QSslCertificate>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class LProgressBar;
class LStaticText;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// Results of GetSaveFile.
enum : int
{
    kDownloadComplete = 0,
    kDownloadNoStream = 1,  // the file could not be created
    kDownloadReadError = 2, // the transfer broke off
    kDownloadReadStatusError = 3,
    kDownloadWriteError = 4,
    kDownloadWriteStatusError = 5,
    kDownloadBadResponse = 6, // no size, a status other than 200, a redirect elsewhere
    kDownloadWrongSize = 7,   // not exactly the size announced or listed
    kDownloadWrongHash = 8,   // not the SHA-256 listed
    kDownloadCancelled = 100,
};

constexpr const char* kDefaultUpdateBase = "https://updates.sparkwright.com";

class CAutoUpdater
{
public:
    CAutoUpdater();
    virtual ~CAutoUpdater();
    CAutoUpdater(const CAutoUpdater&) = delete;
    CAutoUpdater& operator=(const CAutoUpdater&) = delete;

    // The body of a GET, cut to what a CLvString holds; empty on failure.
    CLvString GetUpdates(CLvString& url);
    // The whole body (at most kMaxUpdateListBody), cut into chunks of whole lines.
    void GetUpdatesArray(CLvString& url, CLvStringArray& chunks);
    std::string GetUpdatesText(const std::string& url);
    // The announced size in bytes; -1 when the request failed, timed out or named no size.
    std::int64_t GetFileSize(CLvString url);
    // Downloads url to path: into a temporary file beside it, renamed over path only when the
    // reply was 200, exactly the announced size and, where check gives them, the listed size and
    // SHA-256. Any other outcome leaves no file. The int is not used.
    int GetSaveFile(CLvString url, CLvString path, int, LProgressBar* bar, LStaticText* status,
                    const SDownloadCheck* check = nullptr);
    void Cancel();
    bool IsCancelled() const { return m_bCancel; }

    static bool IsBusy();
    // Marks other long waits of the update command (swupdate running) as busy too.
    class StBusy
    {
    public:
        StBusy();
        ~StBusy();
        StBusy(const StBusy&) = delete;
        StBusy& operator=(const StBusy&) = delete;
    };
    // The server's base address (no trailing slash).
    static std::string BaseAddress();
    // base + "/updatecheck/" + name.
    static CLvString ListAddress(const char* name);
    // A list's download path resolved on the base; none when it would leave the base's host.
    static std::optional<std::string> DownloadAddress(const std::string& path);
    // A web page from a list: opened only when it is https on the base's host.
    static bool IsAllowedPage(const std::string& page);
    // https anywhere; http only to a loopback host.
    static bool IsAllowedAddress(const QUrl& url);

    // Certificates trusted besides the system's (tests trust their own server this way).
    static void SetExtraCaCertificates(const QList<QSslCertificate>& certificates);
    // How long a list or size request may stay silent (10 s).
    static void SetSilenceTimeout(std::chrono::milliseconds timeout);

private:
    QNetworkRequest MakeRequest(const QUrl& url) const;
    void SetStatus(LStaticText* status, const char* text);
    bool FetchOnce(const QUrl& url, std::string& body, bool& error);

    std::unique_ptr<QNetworkAccessManager> m_pNetwork;
    bool m_bCancel = false;
    QNetworkReply* m_pReply = nullptr;
};
