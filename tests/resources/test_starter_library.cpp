// The shipped starter library: the file the build made loads, saves back unchanged, is what
// the recipes make on any run, and every template shows something when it plays alone.
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "LvEmitterIcon.h"
#include "StarterLibrary.h"
#include "StarterRender.h"
#include "support_starter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class StarterLibraryTest : public StarterContentTest
{
protected:
    // Flattens the library folder by folder, each folder in its own order, so that entry i can be
    // compared with entry i of Lv_StarterTemplates().
    static std::vector<std::string> TemplateNames()
    {
        std::vector<std::string> names;
        for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
        {
            auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]);
            for (int i = 0; i < folder->m_arrEmitterTypes.GetSize(); ++i)
                names.emplace_back(folder->GetEmitterType(i)->m_strName);
        }
        return names;
    }
};

// Pixels of a picture brighter than a faint glow on the black stage.
int PictureLitPixels(const SStarterPicture& picture)
{
    int lit = 0;
    // Four bytes make a pixel; the i + 3 bound keeps the loop from reading past the end, and an
    // empty picture gives 0.
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
    {
        // The brightest colour channel decides and alpha is ignored: (30, 0, 0) counts as lit,
        // (24, 24, 24) does not.
        if (std::max({picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]}) > 24)
            ++lit;
    }
    return lit;
}

TEST_F(StarterLibraryTest, ShippedFile_LoadsWithEveryTemplateAndItsOwnThumbnailAndSavesBackUnchanged)
{
    ASSERT_EQ(m_app.LoadLibrary(LV_STARTER_LIBRARY), 1) << LV_STARTER_LIBRARY;
    const std::vector<std::string> names = TemplateNames();
    // Has to stop the test when it fails, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(names.size(), Lv_StarterTemplates().size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], Lv_StarterTemplates()[i].pszName);
    EXPECT_GE(m_app.m_arrEmitterGroups.GetSize(), 5);

    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]);
        for (int i = 0; i < folder->m_arrEmitterTypes.GetSize(); ++i)
        {
            const unsigned char* thumb = folder->GetEmitterType(i)->m_pThumbnail;
            ASSERT_NE(thumb, nullptr);
            EXPECT_NE(0, std::memcmp(thumb, EMITTER_ICON.data(), EMITTER_ICON.size()))
                << folder->GetEmitterType(i)->m_strName << " has the default icon";
            // Something of the template shows in its 48 x 48 picture.
            int lit = 0;
            // 48 x 48 makes 2304 pixels of four bytes each; ten of them above the threshold are
            // enough, since a small icon of sparse particles is mostly dark.
            for (int p = 0; p < kEmitterIconSize * kEmitterIconSize; ++p)
                lit += std::max({thumb[p * 4], thumb[p * 4 + 1], thumb[p * 4 + 2]}) > 24 ? 1 : 0;
            EXPECT_GE(lit, 10) << folder->GetEmitterType(i)->m_strName;
        }
    }

    // The copy goes to the scratch folder, so the shipped file stays as it was for the byte
    // comparison.
    const std::string copy = m_scratch.Folder() + "/Copy.lv3";
    m_app.SaveLibrary(copy.c_str());
    const std::vector<char> shipped = ReadWholeFile(LV_STARTER_LIBRARY);
    // ReadWholeFile gives an empty result for an unreadable file, so without this check two failed
    // reads would compare as equal.
    EXPECT_FALSE(shipped.empty());
    EXPECT_TRUE(ReadWholeFile(copy) == shipped) << "a load and save changed the library";
}

TEST_F(StarterLibraryTest, Recipes_MakeTheShippedBytesOnEveryRun)
{
    Lv_BuildStarterLibrary();
    // The thumbnails are part of the saved library, so they have to be rendered after the
    // templates exist and before the save.
    Lv_RenderStarterThumbnails();
    const std::string made = m_scratch.Folder() + "/Made.lv3";
    m_app.SaveLibrary(made.c_str());
    EXPECT_TRUE(ReadWholeFile(made) == ReadWholeFile(LV_STARTER_LIBRARY));
}

TEST_F(StarterLibraryTest, SuperEmitter_LaunchesTheTemplateItsFolderOwns)
{
    ASSERT_EQ(m_app.LoadLibrary(LV_STARTER_LIBRARY), 1);
    const SStarterEntry fireworks = Lv_FindStarterTemplate("Fireworks");
    const SStarterEntry burst = Lv_FindStarterTemplate("Firework Burst");
    ASSERT_NE(fireworks.pFolder, nullptr);
    ASSERT_NE(burst.pFolder, nullptr);
    CEmitter* super = fireworks.pFolder->GetEmitter(fireworks.nIndex);
    EXPECT_EQ(super->m_bSuperEmitter, 1);
    // The same object, not a copy nobody owns once the library is deleted.
    ASSERT_EQ(super->m_arrEmitterTypes.GetSize(), 1);
    // Compares pointers, not names: a copy with equal contents would fail here.
    EXPECT_EQ(super->m_arrEmitterTypes[0], burst.pFolder->GetEmitterType(burst.nIndex));
}

TEST_F(StarterLibraryTest, EveryTemplateAlone_ShowsParticlesThroughItsFirstSixtyFrames)
{
    ASSERT_EQ(m_app.LoadLibrary(LV_STARTER_LIBRARY), 1);
    for (const std::string& name : TemplateNames())
    {
        // Asks for two moments, frames 30 and 60, so a template that flashes up and dies early
        // fails at the second one.
        const std::vector<SStarterPicture> frames = Lv_RenderStarterTemplate(name, {30, 60});
        ASSERT_EQ(frames.size(), 2u);
        for (size_t k = 0; k < frames.size(); ++k)
            EXPECT_GE(PictureLitPixels(frames[k]), 100) << name << " at frame " << (k == 0 ? 30 : 60);
    }
}
} // namespace
