/*
 * Makes emitter libraries for tests, benchmarks and fuzz targets by two routes. AddTestFolder
 * fills a folder array with live objects, while CEmitterFixtureWriter and FixtureEmitter spell
 * records item by item, through objects whose bodies are callbacks run at serialisation.
 * CBenchLibraryFile and SLibraryFuzzState start the core, let a fill function populate m_app and
 * save it to a file; FuzzedLibraryBytes patches bytes saved that way. The core has to be started
 * and XDG_DATA_HOME redirected before such a save.
 */
#include "support_library.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "LvLibraryFile.h"
#include "LvRegisterCoreClasses.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

CEmitterGroup* AddTestFolder(CLvObArray& folders, const char* name, int templates, int particleTypes)
{
    auto* folder = new CEmitterGroup;
    folder->m_strName = name;
    // Read before Add, so the first folder is number 0.
    const int folderNumber = folders.GetSize();
    folders.Add(folder);
    for (int t = 0; t < templates; ++t)
    {
        auto* type = new CEmitterType;
        type->m_strName = (std::string(name) + " " + std::to_string(t)).c_str();
        for (int p = 0; p < particleTypes; ++p)
            type->m_arrParticleTypes.Add(new CEmParticleType);
        type->m_pThumbnail = new unsigned char[kLvThumbnailBytes];
        // The third template of the second folder gets 1 * 16 + 2 + 1 = 19. Values stay distinct
        // up to 16 templates a folder; a 17th repeats the next folder's first.
        std::memset(type->m_pThumbnail, (folderNumber * 16 + t + 1) & 0xFF, kLvThumbnailBytes);
        folder->m_arrEmitterTypes.Add(type);
        auto* emitter = new CEmitter;
        emitter->m_pEmitterType = type;
        emitter->m_strName = type->m_strName;
        folder->m_arrEmitters.Add(emitter);
    }
    return folder;
}

StTempFolder::StTempFolder()
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/lvtestXXXXXX";
    m_strPath = ::mkdtemp(pattern);
}

StTempFolder::~StTempFolder()
{
    std::error_code ec;
    // A test may have taken rights away from the folder, and without them its contents could not
    // be removed. The error code keeps file system failures from throwing out of the destructor.
    std::filesystem::permissions(m_strPath, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_strPath, ec);
}

StDataHome::StDataHome(const std::string& folder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Tells a variable that was unset from one set to empty text, so the destructor restores the
    // right one. The text is copied because setenv may invalidate the pointer from getenv.
    m_bHadOld = old != nullptr;
    m_strOld = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

StDataHome::~StDataHome()
{
    if (m_bHadOld)
        ::setenv("XDG_DATA_HOME", m_strOld.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty list, the same as an empty file.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t FileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size_t(size);
}

double PlainReadBytes(const std::string& path, std::vector<char>& buffer)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    // Reads at most buffer.size() bytes, so the caller sizes the buffer beforehand; an empty one
    // reads nothing.
    const size_t read = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return double(read);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace
{
// Poses as an object of any class: its own runtime class carries the given name and layout, and
// Serialize hands the archive to the callback. Two objects of one name still have separate runtime
// classes.
class CFixtureObject : public CLvObject
{
public:
    CFixtureObject(const char* name, int layout, std::function<void(CLvArchive&)> body)
        : m_strName(name),
          m_class(m_strName.c_str(), &CLvObject::classCLvObject,
                  CLvRuntimeClass::kSchemaReadsOlder + static_cast<uint32_t>(layout), nullptr),
          m_body(std::move(body))
    {
    }
    const CLvRuntimeClass* GetRuntimeClass() const override { return &m_class; }
    void Serialize(CLvArchive& ar) override { m_body(ar); }

private:
    // Must stay declared before m_class, whose constructor takes a pointer to this text; members
    // are built in declaration order.
    std::string m_strName;
    CLvRuntimeClass m_class;
    std::function<void(CLvArchive&)> m_body;
};
} // namespace

CEmitterFixtureWriter::CEmitterFixtureWriter()
{
    m_ar.CreateMemory(1);
}

// The writer keeps ownership, so the pointer is good only while the writer lives. The body runs
// later, when the object is serialised, and whatever it captured by reference must still exist
// then. Bodies may call Object themselves: growing the vector moves the unique_ptrs, not the
// objects.
CLvObject* CEmitterFixtureWriter::Object(const char* name, int layout, std::function<void(CLvArchive&)> body)
{
    m_arrOwned.push_back(std::make_unique<CFixtureObject>(name, layout, std::move(body)));
    return m_arrOwned.back().get();
}

void CEmitterFixtureWriter::Array(const std::vector<CLvObject*>& items)
{
    m_ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (CLvObject* item : items)
        m_ar.WriteObject(item);
}

CLvObject* CEmitterFixtureWriter::DataKey(int frame, float value, bool bCombined)
{
    return Object("CDataKey", 2, [=](CLvArchive& ar) {
        ar << int32_t(frame) << value;
        // The literals' types matter: the combined form takes doubles and one int, the plain form
        // floats and two ints.
        if (bCombined)
            ar << 0.5 << 0.25 << -0.5 << 0.75 << int32_t(3);
        else
            ar << 0.0f << 0.0f << 0.0f << 0.0f << int32_t(1) << int32_t(1);
    });
}

CLvObject* FixtureEmitter(CEmitterFixtureWriter& w, int layout, bool bCombinedKeys,
                          std::vector<CLvObject*> superTemplates)
{
    // Keys are made only while the emitter's body runs, which is why w is captured by reference
    // and must outlive the write.
    auto keys = [&w, bCombinedKeys](int id) {
        return std::vector<CLvObject*>{w.DataKey(id + 1, 100.0f + id, bCombinedKeys)};
    };
    auto value = [](int id) { return 10.0f + id; };
    return w.Object("CEmitter", layout, [=, &w](CLvArchive& ar) {
        // The list gives the stored order; moving an entry would shift the values after it.
        for (int id : {kEmVelocity, kEmVisibility, kEmSizeX, kEmLife, kEmNumber, kEmZoom, kEmWeight, kEmSpin,
                       kEmMotionRand, kEmBounce, kEmEmitAngle, kEmEmitRange})
            ar << value(id);
        ar << int32_t(1) << int32_t(2) << int32_t(3) << uint32_t(kFixSeed) << CLvString(kFixName);
        ar << int32_t(kFixShape) << value(kEmWidth) << value(kEmHeight) << int32_t(1) << int32_t(0)
           << int32_t(1) << int32_t(10) << int32_t(20) << int32_t(30) << value(kEmTint)
           << int32_t(kFixPointsX) << int32_t(0);
        w.Array({});
        w.Array({});
        for (int id = 0; id < kEmPropertyCount; ++id)
        {
            // These two properties have their key arrays further down, in the blocks of layouts 20
            // and 22.
            if (id != kEmSizeY && id != kEmBgBlend)
                w.Array(keys(id));
        }
        // From here each block belongs to the layout that added it, and they add up: layout 21
        // writes the blocks of 19, 20 and 21, layout 18 none.
        if (layout >= 19)
            ar << int32_t(kFixPointsY);
        if (layout >= 20)
        {
            ar << value(kEmSizeY);
            w.Array(keys(kEmSizeY));
        }
        if (layout >= 21)
            ar << int32_t(kFixReserved3);
        if (layout >= 22)
            w.Array(keys(kEmBgBlend));
        if (layout >= 23)
        {
            ar.WriteCount(1);
            ar << CLvString("mask0001.png");
            // The mask stays off, so nothing tries to load the image.
            ar << int32_t(0) << CLvString("/masks") << int32_t(1) << int32_t(kFixMaskHold) << int32_t(1)
               << int32_t(0) << int32_t(1);
        }
        if (layout >= 24)
        {
            ar << int32_t(superTemplates.empty() ? 0 : 1);
            w.Array(superTemplates);
            ar << uint32_t(11) << uint32_t(13) << uint32_t(17);
        }
    });
}

void StartCoreWithHost(CHostServices& host)
{
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    Lv_SetHostServices(&host);
}

CBenchLibraryFile::CBenchLibraryFile(const std::function<void()>& fill)
{
    // The members are already built, so home has redirected the data folder before the save; fill
    // needs m_app, which this call creates.
    StartCoreWithHost(host);
    fill();
    path = temp.File("bench.lv3");
    m_app.SaveLibrary(path.c_str());
}

SLibraryFuzzState::SLibraryFuzzState(const char* name, const std::function<void()>& fill)
{
    StartCoreWithHost(host);
    // The process id keeps fuzzers running side by side from writing to the same file.
    path = (std::filesystem::temp_directory_path() / "lvfuzz-").string() + name + "-" +
           std::to_string(::getpid()) + ".lv3";
    // Saving writes a backup into the user's data folder: keep it in a scratch one.
    ::setenv("XDG_DATA_HOME", scratch.Path().c_str(), 1);
    // Emptied before fill so that real holds only what fill made, and again after saving so that
    // inputs start from an empty library.
    m_app.DeleteGlobalData();
    fill();
    const std::string realPath = scratch.File("real.lv3");
    m_app.SaveLibrary(realPath.c_str());
    real = ReadFileBytes(realPath);
    m_app.DeleteGlobalData();
}

Bytes FuzzedLibraryBytes(const std::uint8_t* data, std::size_t size, const Bytes& real)
{
    if (size == 0)
        return {};
    if (data[0] % 2 == 0 && size >= 4 && !real.empty())
    {
        Bytes bytes = real;
        // Bytes 0, 1, 2 give 258; in a real library of 200 bytes that wraps to position 58. A
        // patch of 300 bytes is then cut to 142, so the length of the file never changes.
        const size_t at = ((size_t(data[1]) << 16) | (size_t(data[2]) << 8) | data[3]) % bytes.size();
        const size_t n = std::min(size - 4, bytes.size() - at);
        std::copy(data + 4, data + 4 + n, bytes.begin() + long(at));
        return bytes;
    }
    // Even first bytes also end up here when the input is shorter than four bytes or real is
    // empty.
    return Bytes(data + 1, data + size);
}
