#pragma once
// The update check's transfers: the three lists as text, a file's size, and downloads to disk
// with progress and cancellation. Everything goes over HTTPS with the system's certificate
// checks; a reply is awaited with the event loop running, and while a transfer runs IsBusy()
// tells the command dispatcher to refuse commands. User input reaches the program during a
// wait only while a modal window is up (the update dialog, or the check's notice, which shows
// with a Cancel button once a check takes more than a second), so nothing else runs under it.
// A quit (SIGTERM) during a wait ends the transfer as cancelled.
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
class QProgressDialog;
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
    kDownloadTooLarge = 9,    // larger than a download without a listed size may be
    kDownloadNoRoom = 10,     // the disk is full, or has not room for the size announced
    kDownloadTimedOut = 11,   // the server did not answer the size request in time
    kDownloadCancelled = 100,
};

constexpr const char* kDefaultUpdateBase = "https://updates.sparkwright.com";

// Update packages are a few megabytes; a server announcing more for a file the list gives no
// size for is not sending an update package.
constexpr std::int64_t kMaxUnlistedDownload = 64 * 1024 * 1024;
// What a download holds in memory between the network and the disk, whatever the speed.
constexpr std::int64_t kDownloadBufferBytes = 256 * 1024;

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
    // Whether the server answered the last list request with a whole list (HTTP 200), also
    // an empty one: an empty text from GetUpdatesText is then a list with nothing in it, not a
    // failure to reach the server.
    bool ListAnswered() const { return m_bListAnswered; }
    // What the server answered instead of the last list ("HTTP status 404"); empty when it gave
    // the list or was not reached.
    const std::string& ListAnswer() const { return m_strListAnswer; }
    // The announced size in bytes; -1 when the request failed, timed out or named no size.
    std::int64_t GetFileSize(CLvString url);
    // Downloads url to path: into a temporary file beside it, renamed over path only when the
    // reply was 200, exactly the announced size and, where check gives them, the listed size and
    // SHA-256. Any other outcome leaves no file, and GetFailure says what happened. A download
    // the list gives no size for may be at most kMaxUnlistedDownload. The int is not used.
    int GetSaveFile(CLvString url, CLvString path, int, LProgressBar* bar, LStaticText* status,
                    const SDownloadCheck* check = nullptr);
    // Why the last download or size request failed, in words for the user ("the server answered
    // with HTTP status 404"); empty after a success or a cancel.
    const std::string& GetFailure() const { return m_strFailure; }
    void Cancel();
    bool IsCancelled() const { return m_bCancel; }
    // While on, list requests that take more than a second show the check's notice, with a
    // Cancel button; off takes it down.
    void SetCheckNotice(bool on);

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
    // How long one list may take in all, its attempts together (20 s).
    static void SetListDeadline(std::chrono::milliseconds deadline);

private:
    enum class EWaitEnd
    {
        kFinished,
        kSilent,      // nothing arrived for the silence time
        kLate,        // the deadline passed
        kInterrupted, // the program is quitting, or the user cancelled
    };
    EWaitEnd Await(QNetworkReply* reply, std::chrono::milliseconds silence,
                   std::chrono::steady_clock::time_point deadline, bool download);
    QNetworkRequest MakeRequest(const QUrl& url) const;
    void SetStatus(LStaticText* status, const char* text);
    bool FetchOnce(const QUrl& url, std::string& body, bool& error,
                   std::chrono::steady_clock::time_point deadline);
    // The size a HEAD request announces, or -1 with the result and m_strFailure set.
    std::int64_t AskSize(const QUrl& url, int& result);
    int Fail(int result, std::string failure);
    void ShowNotice();

    std::unique_ptr<QNetworkAccessManager> m_pNetwork;
    bool m_bCancel = false;
    bool m_bListAnswered = false;
    std::string m_strListAnswer;
    QNetworkReply* m_pReply = nullptr;
    std::string m_strFailure;
    bool m_bNotice = false;
    std::chrono::steady_clock::time_point m_tNoticeFrom;
    std::unique_ptr<QProgressDialog> m_pNoticeWindow;
};
