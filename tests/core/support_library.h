// Fixtures for emitter, folder and library tests: libraries built in memory, and archives
// written in layouts this program no longer writes (older emitter layouts, combined
// libraries), spelled out item by item so the readers are checked against the format rather
// than against the writer.
#pragma once

#include "CLvArchive.h"
#include "CLvObArray.h"
#include "CScriptedHostServices.h"
#include "support_archive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEmitterGroup;

// Appends a folder of `templates` templates, each with `particleTypes` particle types, a
// thumbnail filled with the byte (folder number * 16 + template number + 1) and a library emitter
// bound to it.
CEmitterGroup* AddTestFolder(CLvObArray& folders, const char* name, int templates, int particleTypes = 0);

// A temporary folder removed with everything in it at the end of the scope.
class StTempFolder
{
public:
    StTempFolder();
    ~StTempFolder();
    StTempFolder(const StTempFolder&) = delete;
    StTempFolder& operator=(const StTempFolder&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

// Points $XDG_DATA_HOME at a folder for the scope, so backups and user libraries go there.
class StDataHome
{
public:
    explicit StDataHome(const std::string& folder);
    ~StDataHome();
    StDataHome(const StDataHome&) = delete;
    StDataHome& operator=(const StDataHome&) = delete;

private:
    std::string m_strOld;
    bool m_bHadOld;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// The file's size, 0 when it cannot be asked.
size_t FileSizeOf(const std::string& path);
// One plain read of the file into buffer (as many bytes as it holds); the bytes read. The
// benchmarks' yardstick for their loads.
double PlainReadBytes(const std::string& path, std::vector<char>& buffer);

// Writes objects under a class name and layout of the test's choosing.
class CEmitterFixtureWriter
{
public:
    CEmitterFixtureWriter();
    CLvArchive& Ar() { return m_ar; }
    // An object stored as class `name` in `layout`, whose body is what body writes.
    CLvObject* Object(const char* name, int layout, std::function<void(CLvArchive&)> body);
    void Array(const std::vector<CLvObject*>& items);
    Bytes Result() const { return m_ar.GetMemoryData(); }

    // A value key; combined libraries stored its tangents as four doubles and an int.
    CLvObject* DataKey(int frame, float value, bool bCombined = false);

private:
    CLvArchive m_ar;
    std::vector<std::unique_ptr<CLvObject>> m_arrOwned;
};

// An emitter record of an older layout (18..24). Property id p has one key at frame p + 1
// with value 100 + p; the stored current values are 10 + p; the other fields are the
// kFix... values below. superTemplates are the objects stored as a super emitter's templates.
CLvObject* FixtureEmitter(CEmitterFixtureWriter& w, int layout, bool bCombinedKeys = false,
                          std::vector<CLvObject*> superTemplates = {});
constexpr int kFixSeed = 777;
constexpr int kFixShape = 2;
constexpr int kFixPointsX = 5;
constexpr int kFixPointsY = 6;
constexpr int kFixReserved3 = 9;
constexpr int kFixMaskHold = 7;
constexpr const char* kFixName = "Fixture";

// The core's classes registered, its global state made and the host services set, as the
// library code needs them outside the test programs' set-up (benchmarks, fuzz targets).
void StartCoreWithHost(CHostServices& host);

// A library file saved into a scratch folder from what fill puts into the current library,
// with the core started and the user's data folder (where saves keep their backups) scratch
// too; the library benchmarks' fixture.
class CBenchLibraryFile
{
public:
    explicit CBenchLibraryFile(const std::function<void()>& fill);
    CBenchLibraryFile(const CBenchLibraryFile&) = delete;
    CBenchLibraryFile& operator=(const CBenchLibraryFile&) = delete;

    StTempFolder temp;
    StTempFolder data;
    StDataHome home{data.Path()};
    CScriptedHostServices host;
    std::string path;
};

// A library fuzz target's state: the core started with scratch data, the file each input is
// written to (named after the target), and the bytes of a real library fill made, saved and
// then emptied from the current library.
struct SLibraryFuzzState
{
    SLibraryFuzzState(const char* name, const std::function<void()>& fill);

    StTempFolder scratch;
    CScriptedHostServices host;
    std::string path;
    Bytes real;
};

// The file a library fuzz input stands for: an odd first byte takes the rest as the whole
// file; an even one overwrites real from the position the next three bytes give, so the search
// reaches deep into real objects.
Bytes FuzzedLibraryBytes(const std::uint8_t* data, std::size_t size, const Bytes& real);
