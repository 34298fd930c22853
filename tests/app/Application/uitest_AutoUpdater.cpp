/*
 * Runs CAutoUpdater against a local update server and checks what comes back: list texts, allowed
 * addresses, and files saved to a temporary folder under a size and SHA-256 check. The fixture
 * starts the server, installs it as the update base and shortens the silence timeout; a test then
 * adds routes and asks an updater for them. The updater's timeouts, certificates and base address
 * are shared by the whole process, so the teardown puts them back for the next test. Downloads
 * block the calling test but keep its event loop turning, which is how timers set beforehand can
 * cancel them halfway.
 */
#include "CAutoUpdater.h"

#include "LvQuitSignals.h"
#include "LvTestFolders.h"
#include "support_UpdateServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

std::string Sha256(const QByteArray& data)
{
    // Lower-case hex, 64 digits: the form in which SDownloadCheck takes its hash.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

// This process's resident memory now, in KiB.
long RssKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // The label is six characters long. atol skips the blanks after it and stops at the unit,
        // so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Whole milliseconds, with the fraction dropped: 1999.9 ms counts as 1999.
long Ms(Clock::duration d)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Event loops after a quit run again (a quit ends every loop, and any loop started after it,
// until the application's own loop runs once more).
void ResumeAfterQuit()
{
    // The timer is queued before exec() starts, so the loop ends on its first pass. Without it
    // exec() would not return here.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class AutoUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a server
        // that did not start.
        ASSERT_TRUE(m_server.Start());
        m_server.Install();
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(2000));
    }
    void TearDown() override
    {
        // These settings belong to the process, not to one updater, so a value left behind would
        // change the tests that run after this one.
        unsetenv("LV_UPDATE_BASE");
        CAutoUpdater::SetExtraCaCertificates({});
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(10000));
        CAutoUpdater::SetListDeadline(std::chrono::milliseconds(20000));
    }
    // The path is appended as it stands, so it has to begin with a slash.
    CLvString Url(const char* path) { return CLvString((m_server.BaseUrl().toStdString() + path).c_str()); }
    std::string Files() const
    {
        // Each name is followed by a space, in no set order. The tests compare only with "", which
        // means that the folder is empty and that no partial or temporary file was left.
        std::string names;
        for (const auto& e : fs::directory_iterator(m_home.Path()))
            names += e.path().filename().string() + " ";
        return names;
    }

    CTestUpdateServer m_server;
    StTempXdgHome m_home{"XDG_DATA_HOME", "autoupdater"};
};

TEST_F(AutoUpdaterTest, Lists_FetchedWholeOrNotAtAll)
{
    std::string big;
    // 83 lines of 60 bytes make 4980 bytes. The third piece is expected to hold 900, which leaves
    // 4080 for the first two: 68 whole lines, so no line is split at that cut.
    for (int i = 0; i < 83; ++i)
        big += std::string(59, 'a') + "\n";
    m_server.Route("/updatecheck/FE.dat", Reply(200, QByteArray::fromStdString(big)));
    m_server.Route("/updatecheck/PE.dat", Reply(200, "https://x/paid\nPack One\n"));
    m_server.Route("/missing", Reply(404, "no"));
    SUpdateRoute stall = Reply(200, QByteArray(500, 'z') + "\n");
    stall.bStall = true;
    m_server.Route("/stall", stall);
    // Ten bytes past the limit. The whole list is then dropped and the answer is empty, not a list
    // cut at the limit.
    m_server.Route("/huge", Reply(200, QByteArray(static_cast<qsizetype>(kMaxUpdateListBody) + 10, 'x')));

    CAutoUpdater updater;
    CLvString fe = CAutoUpdater::ListAddress("FE.dat");
    CLvStringArray chunks;
    updater.GetUpdatesArray(fe, chunks);
    ASSERT_EQ(chunks.GetSize(), 3);
    EXPECT_EQ(chunks[2].GetLength(), 900);
    CLvString pe = CAutoUpdater::ListAddress("PE.dat");
    EXPECT_STREQ(updater.GetUpdates(pe), "https://x/paid\nPack One\n");

    EXPECT_EQ(updater.GetUpdatesText(std::string(Url("/missing"))), "");
    EXPECT_EQ(updater.GetUpdatesText(std::string(Url("/huge"))), "");
    // A server that stalls: what came so far, and no second attempt.
    CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(1000));
    // The text expected is the first 100 of the route's 501 bytes: after a stall the part received
    // is returned, unlike the 404 and the oversized body, which give an empty text.
    EXPECT_EQ(updater.GetUpdatesText(std::string(Url("/stall"))), std::string(100, 'z'));
    EXPECT_EQ(m_server.Requests("/stall"), 1);
}

TEST_F(AutoUpdaterTest, Addresses_StayOnTheServer)
{
    EXPECT_EQ(CAutoUpdater::BaseAddress(), m_server.BaseUrl().toStdString());
    EXPECT_EQ(CAutoUpdater::DownloadAddress("/dl/a.zip").value_or(""),
              m_server.BaseUrl().toStdString() + "/dl/a.zip");
    for (const char* bad : {"https://evil.com/a.zip", "//evil.com/a.zip", "x@evil.com/a.zip", ""})
        EXPECT_FALSE(CAutoUpdater::DownloadAddress(bad)) << bad;
    EXPECT_TRUE(CAutoUpdater::IsAllowedPage("https://127.0.0.1/paid"));
    EXPECT_FALSE(CAutoUpdater::IsAllowedPage("http://127.0.0.1/paid"));
    EXPECT_FALSE(CAutoUpdater::IsAllowedPage("https://evil.com/paid"));
    EXPECT_FALSE(CAutoUpdater::IsAllowedPage("file:///etc/passwd"));

    // The override takes https anywhere and http only on this machine.
    const std::pair<const char*, const char*> overrides[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9/", "http://localhost:9"},
        {"http://example.com", kDefaultUpdateBase},
        {"ftp://127.0.0.1", kDefaultUpdateBase},
        {"https://mirror.example.org", "https://mirror.example.org"},
    };
    for (const auto& [value, expected] : overrides)
    {
        // The variable changes between calls in one process, so this also checks that BaseAddress
        // follows its present value.
        setenv("LV_UPDATE_BASE", value, 1);
        EXPECT_EQ(CAutoUpdater::BaseAddress(), expected) << value;
    }
}

TEST_F(AutoUpdaterTest, Certificate_CheckedUnlessTrusted)
{
    m_server.Route("/updatecheck/FE.dat", Reply(200, "Sparks.lv3\t1\t/dl/S.zip\n"));
    // Takes away the extra trust, so the server's own certificate must now fail the check, and the
    // list comes back empty.
    CAutoUpdater::SetExtraCaCertificates({});
    CLvString fe = CAutoUpdater::ListAddress("FE.dat");
    {
        CAutoUpdater updater;
        EXPECT_STREQ(updater.GetUpdates(fe), "");
    }
    CAutoUpdater::SetExtraCaCertificates({CTestUpdateServer::Certificate()});
    // A second updater, so that nothing the refused one holds can affect the request made once the
    // certificate is trusted.
    CAutoUpdater updater;
    EXPECT_STREQ(updater.GetUpdates(fe), "Sparks.lv3\t1\t/dl/S.zip\n");
}

TEST_F(AutoUpdaterTest, GetSaveFile_Table)
{
    // 154112 bytes, which is 150.5 KiB: a copy made in blocks of 1 KiB, or of a larger power of
    // two, ends with a part block.
    const QByteArray file(150 * 1024 + 512, 'q');
    SDownloadCheck right{file.size(), Sha256(file)};
    // The size is right and the hash well formed, so only comparing the contents can refuse the
    // file.
    SDownloadCheck wrongHash{file.size(), std::string(64, '0')};
    // Lists 154012 bytes with the hash of the full file. The result expected is a wrong size, so
    // the extra 100 bytes alone must cause the refusal.
    SDownloadCheck shorter{file.size() - 100, right.strSha256};
    m_server.Route("/right", Reply(200, file));
    SUpdateRoute shortBody = Reply(200, file.left(1000));
    // The header announces 154112 bytes but only 1000 are sent, as when a connection breaks off.
    shortBody.nHeadLength = file.size();
    m_server.Route("/short", shortBody);
    SUpdateRoute redirect = Reply(302, "");
    redirect.location = "https://localhost:1/right";
    m_server.Route("/elsewhere", redirect);
    SUpdateRoute noSize = Reply(200, file);
    m_server.Route("/nosize", noSize);

    struct Case
    {
        const char* what;
        const char* path;
        const SDownloadCheck* check;
        int expected;
    };
    const Case cases[] = {
        {"right file", "/right", &right, kDownloadComplete},
        {"no hash listed", "/right", nullptr, kDownloadComplete},
        {"wrong hash", "/right", &wrongHash, kDownloadWrongHash},
        {"longer than listed", "/right", &shorter, kDownloadWrongSize},
        {"short body", "/short", &right, kDownloadWrongSize},
        {"404", "/missing", &right, kDownloadBadResponse},
        {"redirect to another host", "/elsewhere", &right, kDownloadBadResponse},
    };
    for (const Case& c : cases)
    {
        const std::string target = m_home.Path() + "/Sparks.zip";
        // A file left by the case before would make the check for existence pass or fail for the
        // wrong reason.
        fs::remove(target);
        CAutoUpdater updater;
        const int result = updater.GetSaveFile(Url(c.path), target.c_str(), 0, nullptr, nullptr, c.check);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(fs::exists(target), c.expected == kDownloadComplete) << c.what;
        if (c.expected != kDownloadComplete)
        {
            EXPECT_EQ(Files(), "") << c.what; // no temporary file left either
        }
        else
        {
            EXPECT_EQ(fs::file_size(target), static_cast<std::uintmax_t>(file.size())) << c.what;
        }
    }
}

TEST_F(AutoUpdaterTest, GetSaveFile_CancelLeavesNoFile)
{
    SUpdateRoute slow = Reply(200, QByteArray(64 * 1024, 's'));
    // The pauses stretch the transfer past the 150 ms timer below, so the cancel arrives while the
    // file is partly written.
    slow.nTrickleMs = 30;
    m_server.Route("/slow", slow);
    CAutoUpdater updater;
    // Declared after the updater and so destroyed before it. A timer still pending goes with its
    // context object, and its lambda cannot reach a dead updater.
    const QObject updaterAlive;
    QTimer::singleShot(150, &updaterAlive, [&] { updater.Cancel(); });
    const std::string target = m_home.Path() + "/Slow.zip";
    EXPECT_EQ(updater.GetSaveFile(Url("/slow"), target.c_str(), 0, nullptr, nullptr), kDownloadCancelled);
    EXPECT_EQ(Files(), "");
}

TEST_F(AutoUpdaterTest, Lists_ADripFeedEndsAtTheDeadline)
{
    // One byte every 100 ms: never silent, never done (the server gives up after 8 s).
    SUpdateRoute drip = Reply(200, QByteArray(2000, '\n'));
    drip.nTrickleMs = 100;
    drip.nTrickleBytes = 1;
    drip.nLifetimeMs = 8000;
    m_server.Route("/drip", drip);
    // The silence limit is ten times the gap between bytes, so it cannot end this request; only
    // the 2 s deadline can.
    CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(1000));
    CAutoUpdater::SetListDeadline(std::chrono::milliseconds(2000));
    CAutoUpdater updater;
    const auto start = Clock::now();
    const std::string body = updater.GetUpdatesText(std::string(Url("/drip")));
    const long took = Ms(Clock::now() - start);
    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 3000);
    // At one byte per 100 ms about 20 bytes arrive in 2 s. The wide bounds allow for a slow
    // machine and still show that the part received is returned.
    EXPECT_GT(body.size(), 5u);
    EXPECT_LT(body.size(), 40u);
    EXPECT_EQ(m_server.Requests("/drip"), 1) << "no second attempt after the deadline";
}

// A download the list gives no size for, whose server announces gigabytes: refused before a
// byte of it is fetched.
TEST_F(AutoUpdaterTest, GetSaveFile_UnlistedHugeFileIsRefusedAtOnce)
{
    SUpdateRoute huge;
    huge.nEndless = 6LL * 1024 * 1024 * 1024;
    m_server.Route("/huge.zip", huge);
    CAutoUpdater updater;
    // Bounds the test on a build that takes it. The refusal comes long before: the timer must
    // not outlive the updater, or it cancels the next test's download.
    const QObject updaterAlive;
    QTimer::singleShot(1500, &updaterAlive, [&] { updater.Cancel(); });
    // A check that is passed but lists no size, which brings in the limit for unlisted files.
    const SDownloadCheck unlisted;
    const std::string target = m_home.Path() + "/Huge.zip";
    const auto start = Clock::now();
    const int result = updater.GetSaveFile(Url("/huge.zip"), target.c_str(), 0, nullptr, nullptr, &unlisted);
    EXPECT_LT(Ms(Clock::now() - start), 1000);
    EXPECT_EQ(result, kDownloadTooLarge);
    // The sizes are counted in steps of 1024: 6 x 1024 x 1024 x 1024 bytes reads as 6.0 GB.
    EXPECT_EQ(updater.GetFailure(),
              "the server gives its size as 6.0 GB, and a file the update list gives no "
              "size for may be at most 64.0 MB");
    EXPECT_EQ(m_server.Requests("/huge.zip"), 1) << "the size was asked, the file never fetched";
    EXPECT_EQ(Files(), "");
}

// A server that sends as fast as it can: the download holds a small buffer, and a Cancel or a
// quit (SIGTERM) is answered at once.
TEST_F(AutoUpdaterTest, GetSaveFile_FastServer_SmallMemoryAndCancelOrQuitAnsweredAtOnce)
{
    const qint64 size = 4LL * 1024 * 1024 * 1024;
    // The server gets its own thread because GetSaveFile occupies this one; sharing an event loop
    // would tie the sending speed to the download. The route is set in the callback, which is
    // handed the server.
    CTestUpdateServerThread server([size](CTestUpdateServer& s) {
        SUpdateRoute flood;
        flood.nEndless = size;
        flood.nLifetimeMs = 10000;
        s.Route("/flood.zip", flood);
    });
    ASSERT_TRUE(server.IsRunning());
    setenv("LV_UPDATE_BASE", server.BaseUrl().toUtf8().constData(), 1);
    // The listed size equals the announced one, so the download is not refused as too large. The
    // hash does not matter, since the transfer is stopped before its end.
    const SDownloadCheck listed{size, std::string(64, '0')};
    const CLvString url((server.BaseUrl().toStdString() + "/flood.zip").c_str());

    for (const bool bySignal : {false, true})
    {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Cancel");
        CAutoUpdater updater;
        Clock::time_point stopAt{}, quitAt{};
        if (bySignal)
            LvInstallQuitSignals([&] {
                // What the program's quit ends with.
                quitAt = Clock::now();
                QCoreApplication::exit(0);
            });
        const long before = RssKib();
        long peak = before;
        QTimer sample;
        // The timer runs on the event loop that the download keeps turning, so memory is sampled
        // during the transfer. The peak starts at the level before it, and only the growth is
        // judged.
        QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, RssKib()); });
        sample.start(10);
        const QObject updaterAlive;
        QTimer::singleShot(1500, &updaterAlive, [&] {
            stopAt = Clock::now();
            if (bySignal)
                kill(getpid(), SIGTERM);
            else
                updater.Cancel();
        });
        const std::string target = m_home.Path() + "/Flood.zip";
        const auto start = Clock::now();
        const int result = updater.GetSaveFile(url, target.c_str(), 0, nullptr, nullptr, &listed);
        const auto end = Clock::now();
        sample.stop();
        if (bySignal)
        {
            // The handler refers to quitAt, a local of this round, so it has to go before the
            // round ends. The loop is then made usable again, or later downloads would end at
            // once.
            LvRemoveQuitSignals();
            ResumeAfterQuit();
            EXPECT_LT(Ms(quitAt - stopAt), 1000) << "the quit ran this long after the signal";
        }
        EXPECT_EQ(result, kDownloadCancelled);
        // The timer is due at 1500 ms, so at most 500 ms of delay is accepted: a flood of data
        // must not starve the event loop.
        EXPECT_LT(Ms(stopAt - start), 2000) << "the stop itself was held up this long";
        EXPECT_LT(Ms(end - stopAt), 1000) << "the download went on this long after the stop";
        EXPECT_LT(peak - before, 64L * 1024) << "KiB more at the peak";
        EXPECT_EQ(Files(), "");
    }
}

TEST_F(AutoUpdaterTest, PlainHttpOnlyOnLoopbackThroughTheOverride)
{
    CTestUpdateServer plain(false);
    ASSERT_TRUE(plain.Start());
    plain.Route("/updatecheck/PE.dat", Reply(200, "https://x/paid\nPack\n"));
    setenv("LV_UPDATE_BASE", plain.BaseUrl().toUtf8().constData(), 1);
    CAutoUpdater updater;
    CLvString pe = CAutoUpdater::ListAddress("PE.dat");
    EXPECT_STREQ(updater.GetUpdates(pe), "https://x/paid\nPack\n");
    // The address is from a range reserved for documentation. Plain http to another machine gives
    // an empty list, even while the override in force is itself plain http.
    EXPECT_STREQ(updater.GetUpdates(pe = "http://192.0.2.1/updatecheck/PE.dat"), "");
}

} // namespace
