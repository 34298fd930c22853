// Writes the seed corpus of the archive fuzz target with the archive's own writer: test nodes
// that bring objects of the core's classes in through their reference and their list, beside
// references back to what was read before.
//   make_archive_seeds FOLDER     writes FOLDER/*.archive

#include "support_testclasses.h"

#include "CEmitterGroup.h"
#include "CMultiTexture.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{
bool WriteSeed(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Archived(const std::vector<const CLvObject*>& tops)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    for (const CLvObject* top : tops)
        ar.WriteObject(top);
    ar.Close();
    return ar.GetMemoryData();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_archive_seeds FOLDER\n");
        return 2;
    }
    const fs::path folder(argv[1]);
    std::error_code ec;
    fs::create_directories(folder, ec);
    Lv_RegisterTestClasses();

    CMultiTexture shape;
    CEmitterGroup group;
    CTestLeaf leaf;
    leaf.m_nValue = 7;
    // A node whose reference and list bring a shape and a folder in, the list naming the
    // shape again and a test leaf.
    CTestNode holder;
    holder.m_strName = "holder";
    holder.m_pLink = &shape;
    holder.m_arrChildren.Add(&group);
    holder.m_arrChildren.Add(&shape);
    holder.m_arrChildren.Add(&leaf);
    // The same one level down, and the shape named once more at the top.
    CTestNode outer;
    outer.m_pLink = &holder;
    outer.m_arrChildren.Add(&holder);
    bool ok = WriteSeed(folder / "node-brings-core-objects.archive", Archived({&holder}));
    ok = WriteSeed(folder / "nested-nodes-bring-core-objects.archive", Archived({&outer, &shape})) && ok;
    // Nothing of them is the program's to free.
    holder.m_arrChildren.RemoveAll();
    outer.m_arrChildren.RemoveAll();
    return ok ? 0 : 1;
}
