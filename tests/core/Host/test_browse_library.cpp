// The library manager's browse reader: a library file into the browse folders beside the
// current library, its particle types on the browse shapes, its thumbnails; and the read
// flags reset however the read ends.
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CScriptedHostServices.h"
#include "CTextureGroup.h"
#include "LvLibraryFile.h"
#include "support_global.h"
#include "support_library.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The cast is unchecked, so the array must hold emitter folders and the index must be in range.
CEmitterGroup* Group(const CLvObArray& folders, int i)
{
    return static_cast<CEmitterGroup*>(folders[i]);
}

// Member order matters here: m_home takes its path from m_data and m_hostScope refers to m_host,
// so each must be declared after the member it uses. Destruction runs in reverse and releases the
// users first.
class BrowseLibraryTest : public ::testing::Test
{
protected:
    // A library of two folders whose particle types use the shapes of two shape folders.
    std::string SaveShapedLibrary(const char* name)
    {
        // The library is built in m_app itself, so this helper destroys whatever was current and
        // leaves m_app empty. Tests therefore call it before MakeCurrent.
        m_app.DeleteGlobalData();
        m_app.m_arrTextureGroups.Add(MakeFolder({1, 2}, 10));
        m_app.m_arrTextureGroups.Add(MakeFolder({3}, 50));
        AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 2, 2);
        AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 1, 1);
        // All particle types use shape 0 of the second shape folder. The current library made by
        // MakeCurrent has just one shape folder, so a lookup in the wrong library cannot give the
        // expected pointer.
        auto* shapes1 = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[1]);
        for (int f = 0; f < 2; ++f)
            for (int t = 0; t < Group(m_app.m_arrEmitterGroups, f)->m_arrEmitterTypes.GetSize(); ++t)
            {
                CEmitterType* type = Group(m_app.m_arrEmitterGroups, f)->GetEmitterType(t);
                for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
                    type->GetParticleType(p)->m_pShape = shapes1->GetShape(0);
            }
        const std::string path = m_temp.File(name);
        m_app.SaveLibrary(path.c_str());
        m_app.DeleteGlobalData();
        return path;
    }
    // The current library the reads must leave alone.
    void MakeCurrent()
    {
        m_app.DeleteGlobalData();
        m_app.m_arrTextureGroups.Add(MakeFolder({1}, 200));
        AddTestFolder(m_app.m_arrEmitterGroups, "Current", 1, 1);
        // The snapshot is taken once the library is complete; later snapshots are compared with it
        // to show that a browse read changed nothing.
        m_current = m_app.SnapshotLibrary();
    }
    // Three flags must be back at 0, while m_bLibraryLoaded must be 1, the value a fresh global
    // starts with.
    void ExpectFlagsReset()
    {
        EXPECT_EQ(m_app.m_bBrowseIO, 0);
        EXPECT_EQ(m_app.m_bCombinedRead, 0);
        EXPECT_EQ(m_app.m_bLibraryIO, 0);
        EXPECT_EQ(m_app.m_bLibraryLoaded, 1);
    }

    StTestGlobal m_global;
    StTempFolder m_temp;
    StTempFolder m_data;
    StDataHome m_home{m_data.Path()};
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
    Bytes m_current;
};
} // namespace

TEST_F(BrowseLibraryTest, ReadsFoldersShapesAndThumbnailsBesideTheCurrentLibrary)
{
    const std::string path = SaveShapedLibrary("shaped.lv3");
    MakeCurrent();
    ASSERT_EQ(m_app.LoadBrowseLibrary(path.c_str()), 1);
    ExpectFlagsReset();
    EXPECT_EQ(m_app.SnapshotLibrary(), m_current);
    ASSERT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 2);
    ASSERT_EQ(m_app.m_arrBrowseTextureGroups.GetSize(), 2);
    EXPECT_STREQ(Group(m_app.m_arrBrowseEmitterGroups, 1)->m_strName, "Smoke");
    // The particle types point at the browse shapes, never the current library's.
    auto* browseShapes = static_cast<CTextureGroup*>(m_app.m_arrBrowseTextureGroups[1]);
    // Template 1 rather than 0 is examined, so its thumbnail also shows that the blocks were
    // matched to the right templates.
    CEmitterType* type = Group(m_app.m_arrBrowseEmitterGroups, 0)->GetEmitterType(1);
    ASSERT_EQ(type->m_arrParticleTypes.GetSize(), 2);
    EXPECT_EQ(type->GetParticleType(0)->m_pShape, browseShapes->GetShape(0));
    // Folder 0, template 1 was filled with byte 2.
    ASSERT_NE(type->m_pThumbnail, nullptr);
    // Checking the first and last byte shows that the block was filled over its whole length of
    // kLvThumbnailBytes.
    EXPECT_EQ(type->m_pThumbnail[0], 2);
    EXPECT_EQ(type->m_pThumbnail[kLvThumbnailBytes - 1], 2);
}

TEST_F(BrowseLibraryTest, OlderExportGetsTheDefaultIcon)
{
    // The flag is set for the save alone and is 0 again by the time the file is read.
    m_app.m_bOldFormat = 1;
    const std::string path = SaveShapedLibrary("old.lvl");
    m_app.m_bOldFormat = 0;
    // The icon is compared with memcmp further down, which must not be given a null pointer.
    ASSERT_NE(m_app.m_pDefaultIcon, nullptr);
    MakeCurrent();
    ASSERT_EQ(m_app.LoadBrowseLibrary(path.c_str()), 1);
    CEmitterType* type = Group(m_app.m_arrBrowseEmitterGroups, 0)->GetEmitterType(0);
    ASSERT_NE(type->m_pThumbnail, nullptr);
    EXPECT_EQ(std::memcmp(type->m_pThumbnail, m_app.m_pDefaultIcon, kLvThumbnailBytes), 0);
    ExpectFlagsReset();
}

TEST_F(BrowseLibraryTest, UnopenableAndDamagedFilesLeaveTheBrowseLibraryEmptyAndTheFlagsReset)
{
    const std::string path = SaveShapedLibrary("good.lv3");
    const Bytes good = ReadFileBytes(path);
    MakeCurrent();

    // A file that cannot be opened gives a return value of 0, whereas the damaged files below
    // raise CLvArchiveException. Callers have to handle both.
    EXPECT_EQ(m_app.LoadBrowseLibrary(m_temp.File("missing.lv3").c_str()), 0);
    EXPECT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 0);
    ExpectFlagsReset();

    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // Cut inside the emitter folders, before the thumbnail block (a short block is tolerated).
    const std::string marker = "LUMI3tHuMBs";
    // The search gives the offset of the thumbnail marker in the good file. The assertion matters
    // because the cut is computed from this position.
    const auto at = std::search(good.begin(), good.end(), marker.begin(), marker.end());
    ASSERT_NE(at, good.end());
    // Keeps three quarters of the bytes before the marker: with the marker at offset 4000, the
    // first 3000 bytes remain. The multiplication comes first, so only the final division rounds
    // down.
    Bytes cut(good.begin(), good.begin() + (at - good.begin()) * 3 / 4);
    Bytes foreign = good;
    foreign[1] = 'X';
    const Case CASES[] = {{"cut short", cut}, {"foreign magic", foreign}, {"empty", {}}};
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const std::string damaged = m_temp.File("damaged.lv3");
        // Every case overwrites the same file, and no browse data is cleared between cases, so
        // each failed read has to leave the arrays empty itself.
        WriteFileBytes(damaged, c.bytes);
        EXPECT_THROW(m_app.LoadBrowseLibrary(damaged.c_str()), CLvArchiveException);
        EXPECT_EQ(m_app.m_arrBrowseEmitterGroups.GetSize(), 0);
        EXPECT_EQ(m_app.m_arrBrowseTextureGroups.GetSize(), 0);
        ExpectFlagsReset();
        EXPECT_EQ(m_app.SnapshotLibrary(), m_current);
    }
    // After a failed read the next current-library read looks its shapes up where it should.
    ASSERT_EQ(m_app.LoadLibrary(path.c_str()), 1);
    // The folder is taken from m_arrTextureGroups, so the pointer comparison fails if the reader
    // still resolved shapes in the browse arrays after the failures above.
    auto* shapes = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[1]);
    EXPECT_EQ(Group(m_app.m_arrEmitterGroups, 0)->GetEmitterType(0)->GetParticleType(0)->m_pShape,
              shapes->GetShape(0));
}
