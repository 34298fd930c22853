/*
 * Sets up what an update test needs: installed bundles, a library folder, and a local server whose
 * catalogues describe archives built on the spot. The constructor makes the archives first,
 * because the catalogue text quotes their sizes and hashes, then starts the server and points the
 * updater at it. The destructor takes back the process-wide settings, so the next test starts
 * without them.
 */
#include "support_UpdateFixture.h"

#include "CAutoUpdateDlg.h"
#include "CAutoUpdater.h"
#include "CLvGlobal.h"
#include "support_ZipFixtures.h"

#include <QCryptographicHash>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
QByteArray ZipBytes(const std::string& path, const std::vector<SZipEntry>& entries)
{
    MakeZip(path, entries);
    return QByteArray::fromStdString(ReadWholeFile(path));
}
QByteArray Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}
} // namespace

CUpdateFixture::CUpdateFixture()
{
    if (!CLvGlobal::Exists())
    {
        CLvGlobal::Create();
        m_bOwnsGlobal = true;
    }
    fs::create_directories(LibraryFolder());
    m_app.m_arrLibraryFolders.RemoveAll();
    m_app.m_arrLibraryFolders.Add(LibraryFolder().c_str());
    m_app.m_nUpdateOption = 1;
    m_app.m_nUpdateDays = 5;
    for (const char* program : {"Lumivora", "Lumiscope"})
    {
        const fs::path bundle = fs::path(AppFolder()) / (std::string(program) + ".app");
        fs::create_directories(bundle);
        std::ofstream(bundle / "VERSION") << "3.0.0.0\n";
    }
    CAutoUpdateDlg::SetAppFolder(AppFolder());

    // Random bytes do not shrink in the archive, so its download takes long enough to watch.
    m_sparks.resize(600 * 1024);
    std::uint32_t seed = 12345;
    for (char& c : m_sparks)
    {
        // The fixed seed gives the same bytes on every run; the product wraps at 32 bits, and the
        // top byte is the one kept.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    m_smoke = "smoke library";
    const std::string scratch = m_home.Path() + "/scratch.zip";
    const QByteArray sparksZip =
        ZipBytes(scratch, {{"Libraries/SPARKS.LV3", m_sparks.toStdString(), 0}, {"readme.txt", "x", 0}});
    const QByteArray smokeZip = ZipBytes(scratch, {{"Smoke.lv3", m_smoke.toStdString(), 0}});
    const QByteArray scopeZip = ZipBytes(scratch, {{"Lumiscope.app/", "", 0},
                                                   {"Lumiscope.app/Lumiscope", "program", 0100755},
                                                   {"Lumiscope.app/VERSION", "3.0.1.0\n", 0}});
    fs::remove(scratch);
    m_sparksZip = sparksZip;

    // Start must come before Install, which reads the port that listening picked. Routes can
    // follow, since this thread serves no request until its event loop runs.
    m_server.Start();
    m_server.Install();
    // The Sparks line ends with the size and SHA-256 of the very bytes served; the Smoke line
    // stops after the path, so both forms are covered.
    const QByteArray fe = "Sparks.lv3\t300\t/dl/Sparks.zip\t" + QByteArray::number(sparksZip.size()) + "\t" +
                          Hex(sparksZip) + "\nSmoke.lv3\t1\t/dl/Smoke.zip\n";
    m_server.Route("/updatecheck/FE.dat", Reply(200, fe));
    m_server.Route(
        "/updatecheck/PE.dat",
        Reply(200, "https://127.0.0.1/paid\nFireworks Pack  (40 emitters)\nWeather Pack  (25 emitters)\n"));
    const QByteArray apm = "https://127.0.0.1/upgrades\nxV\t3.0.1.0\t3.0.0.0\t/dl/Lumiscope.zip\t" +
                           QByteArray::number(scopeZip.size()) + "\t" + Hex(scopeZip) +
                           "\nxL\t4.0.0.0\t4.0.0.0\t/dl/Lumivora4.zip\n";
    m_server.Route("/updatecheck/APM.dat", Reply(200, apm));
    SUpdateRoute sparks = Reply(200, sparksZip);
    sparks.nTrickleMs = 10;
    m_server.Route("/dl/Sparks.zip", sparks);
    m_server.Route("/dl/Smoke.zip", Reply(200, smokeZip));
    m_server.Route("/dl/Lumiscope.zip", Reply(200, scopeZip));
}

CUpdateFixture::~CUpdateFixture()
{
    CAutoUpdateDlg::SetAppFolder({});
    CAutoUpdater::SetExtraCaCertificates({});
    unsetenv("LV_UPDATE_BASE");
    if (m_bOwnsGlobal)
        CLvGlobal::Destroy();
}
