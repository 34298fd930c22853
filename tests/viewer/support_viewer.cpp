/*
 * Sets up and tears down the core's global object, keeps scratch folders and writes small
 * libraries and raw files for the viewer tests. WriteTestLibrary builds its folders in the shared
 * m_app and saves them with the core's own code, so the tests call it while a StViewerGlobal is
 * alive. It deletes whatever library m_app holds, before and after.
 */
#include "support_viewer.h"

#include "CDataKey.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "LvKeyArrays.h"
#include "LvLibraryFile.h"
#include "LvRegisterCoreClasses.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

StViewerGlobal::StViewerGlobal()
{
    // m_host and m_scope are members, so the scripted host is already in place when this body runs
    // and is still there when the destructor calls Destroy.
    Lv_RegisterCoreClasses();
    Lv_InstallEmitterGroupHooks();
    CLvGlobal::Create();
}

StViewerGlobal::~StViewerGlobal()
{
    CLvGlobal::Destroy();
}

StScratchFolder::StScratchFolder()
{
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/lvviewerXXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("no scratch folder");
    m_strPath = pattern;
}

StScratchFolder::~StScratchFolder()
{
    // With an error code remove_all reports failure without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

void WriteTestLibrary(const std::string& path, const std::vector<int>& sizes, int lastAnimFrame,
                      const std::vector<std::string>& names)
{
    size_t named = 0;
    Lv_DeleteObjects(m_app.m_arrEmitterGroups);
    for (size_t f = 0; f < sizes.size(); ++f)
    {
        auto* folder = new CEmitterGroup;
        const std::string letter(1, static_cast<char>('A' + f));
        folder->m_strName = ("Folder " + letter).c_str();
        m_app.m_arrEmitterGroups.Add(folder);
        for (int t = 0; t < sizes[f]; ++t)
        {
            auto* type = new CEmitterType;
            // named runs on across folders. Once the names are used up, the rest get letter and
            // index, such as "C0" for the first template of folder 2.
            type->m_strName =
                named < names.size() ? names[named++].c_str() : (letter + std::to_string(t)).c_str();
            type->m_arrParticleTypes.Add(new CEmParticleType);
            type->m_pThumbnail = new unsigned char[kLvThumbnailBytes];
            // Colours stay distinct only for small libraries: folder 1, template 9 gives 26, and
            // 260 no longer fits a byte and becomes 4.
            const int value = static_cast<int>(f * 16 + static_cast<size_t>(t) + 1);
            for (int i = 0; i < kLvThumbnailBytes; i += 4)
            {
                type->m_pThumbnail[i] = static_cast<unsigned char>(value * 10); // B, G, R, A
                type->m_pThumbnail[i + 1] = static_cast<unsigned char>(255 - value * 10);
                type->m_pThumbnail[i + 2] = 120;
                type->m_pThumbnail[i + 3] = 255;
            }
            folder->m_arrEmitterTypes.Add(type);
            auto* emitter = new CEmitter;
            emitter->m_pEmitterType = type;
            emitter->m_strName = type->m_strName;
            if (lastAnimFrame > 0)
                emitter->AddDataKey(lastAnimFrame, kEmNumber, 2.0f);
            folder->m_arrEmitters.Add(emitter);
        }
    }
    m_app.SaveLibrary(path.c_str());
    Lv_DeleteObjects(m_app.m_arrEmitterGroups);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string.
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
