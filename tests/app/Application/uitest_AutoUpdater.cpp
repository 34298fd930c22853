#include "CAutoUpdater.h"

#include "LvTestFolders.h"
#include "support_UpdateServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

std::string Sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().toStdString();
}

class AutoUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        m_server.Install();
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(2000));
    }
    void TearDown() override
    {
        unsetenv("LV_UPDATE_BASE");
        CAutoUpdater::SetExtraCaCertificates({});
        CAutoUpdater::SetSilenceTimeout(std::chrono::milliseconds(10000));
    }
    CLvString Url(const char* path) { return CLvString((m_server.BaseUrl().toStdString() + path).c_str()); }
    std::string Files() const
    {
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
    for (int i = 0; i < 83; ++i)
        big += std::string(59, 'a') + "\n";
    m_server.Route("/updatecheck/FE.dat", Reply(200, QByteArray::fromStdString(big)));
    m_server.Route("/updatecheck/PE.dat", Reply(200, "https://x/paid\nPack One\n"));
    m_server.Route("/missing", Reply(404, "no"));
    SUpdateRoute stall = Reply(200, QByteArray(500, 'z') + "\n");
    stall.bStall = true;
    m_server.Route("/stall", stall);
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
        setenv("LV_UPDATE_BASE", value, 1);
        EXPECT_EQ(CAutoUpdater::BaseAddress(), expected) << value;
    }
}

TEST_F(AutoUpdaterTest, Certificate_CheckedUnlessTrusted)
{
    m_server.Route("/updatecheck/FE.dat", Reply(200, "Sparks.lv3\t1\t/dl/S.zip\n"));
    CAutoUpdater::SetExtraCaCertificates({});
    CLvString fe = CAutoUpdater::ListAddress("FE.dat");
    {
        CAutoUpdater updater;
        EXPECT_STREQ(updater.GetUpdates(fe), "");
    }
    CAutoUpdater::SetExtraCaCertificates({CTestUpdateServer::Certificate()});
    CAutoUpdater updater;
    EXPECT_STREQ(updater.GetUpdates(fe), "Sparks.lv3\t1\t/dl/S.zip\n");
}

TEST_F(AutoUpdaterTest, GetSaveFile_Table)
{
    const QByteArray file(150 * 1024 + 512, 'q');
    SDownloadCheck right{file.size(), Sha256(file)};
    SDownloadCheck wrongHash{file.size(), std::string(64, '0')};
    SDownloadCheck shorter{file.size() - 100, right.strSha256};
    m_server.Route("/right", Reply(200, file));
    SUpdateRoute shortBody = Reply(200, file.left(1000));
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
    slow.nTrickleMs = 30;
    m_server.Route("/slow", slow);
    CAutoUpdater updater;
    QTimer::singleShot(150, [&] { updater.Cancel(); });
    const std::string target = m_home.Path() + "/Slow.zip";
    EXPECT_EQ(updater.GetSaveFile(Url("/slow"), target.c_str(), 0, nullptr, nullptr), kDownloadCancelled);
    EXPECT_EQ(Files(), "");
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
    EXPECT_STREQ(updater.GetUpdates(pe = "http://192.0.2.1/updatecheck/PE.dat"), "");
}

} // namespace
