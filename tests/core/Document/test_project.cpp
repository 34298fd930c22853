/*
 * Checks that a project survives the trip through its file and that bad files and failed saves do
 * no harm. Most tests build a scene, save it to a temporary folder, empty the project, load the
 * bytes back and compare the model, the document and the shared m_app with what was saved. Files
 * of older versions are made byte by byte, and damaged ones by cutting or altering good ones. The
 * recording view and the host note what the document asked of them, so tests clear or count those
 * records around the call they examine. The last tests call the thumbnail and version helpers
 * directly, without a document.
 */
#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LvProjectThumbnail.h"
#include "LvThumbnailScanner.h"
#include "support_library.h"
#include "support_project.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace
{
// Wires a document to a model and a view and starts each test from a new project. The preferences
// live in the shared m_app, so the constructor sets them before it calls OnNewDocument.
class ProjectTest : public SceneTest
{
protected:
    ProjectTest()
    {
        // The document needs its model before OnNewDocument, which resets the scene through it.
        m_doc.SetModel(&m_model);
        m_model.m_pView = &m_view;
        // Preferences a new project takes, each unlike any value a file below holds.
        m_app.m_nDefStageWidth = 400;
        m_app.m_nDefStageHeight = 300;
        // A length of 90 frames makes the last playable frame 89, the play end that the tests
        // below expect.
        m_app.m_nDefLength = 90;
        m_app.m_nDefaultFps = 25;
        m_app.m_nDefFpsHundredths = 50;
        m_app.m_bDefFields = 0;
        m_app.m_bDefUpperFirst = 0;
        m_app.m_nDefBgRed = 1;
        m_app.m_nDefBgGreen = 2;
        m_app.m_nDefBgBlue = 3;
        // Has to come after the preferences above, since a new project copies them when it is
        // made.
        m_doc.OnNewDocument();
    }

    std::string PathOf(const std::string& name) const { return m_folder.File(name); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed save
    // is therefore reported and the file is read all the same.
    Bytes SaveBytes(const std::string& name = "p.lp3")
    {
        EXPECT_TRUE(m_doc.Save(PathOf(name))) << m_doc.GetLastError();
        return ReadFileBytes(PathOf(name));
    }

    // Writes to a name of its own by default, so the file saved as p.lp3 stays as it was. The
    // result is handed back unchecked because several tests want the load to fail.
    bool LoadFile(const Bytes& bytes, const std::string& name = "in.lp3")
    {
        WriteFileBytes(PathOf(name), bytes);
        return m_doc.Load(PathOf(name));
    }

    // A new project's scene: one empty "Layer 0", no shapes or templates.
    void ExpectEmptyProject()
    {
        // Protects the access to layer 0 below. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(m_model.m_layers.GetSize(), 1);
        auto* layer = static_cast<CLayer*>(m_model.m_layers[0]);
        EXPECT_STREQ(layer->m_strName, "Layer 0");
        EXPECT_EQ(layer->m_arrEmitters.GetSize(), 0);
        EXPECT_EQ(m_app.m_arrProjShapes.GetSize(), 0);
        EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), 0);
        // Failed loads end here too, so the loading mark has to be cleared on the error paths as
        // well.
        EXPECT_EQ(m_model.m_bLoading, 0);
    }

    StTempFolder m_folder;
    CStageModel m_model;
    CRecordingStageView m_view;
    // Declared after the model, so it is destroyed before the model it was given.
    CGlowmoteDoc m_doc;
};

// Prints up to 40 bytes on each side of the offset, one line for each file, with a star after the
// byte at the offset. For offset 100 that is bytes 60 to 139; for offset 10 it starts at 0, as the
// subtraction would wrap around in an unsigned type.
std::string DumpAround(const Bytes& a, const Bytes& b, size_t at)
{
    std::string out;
    for (const Bytes* p : {&a, &b})
    {
        out += "\n";
        for (size_t i = at > 40 ? at - 40 : 0; i < std::min(p->size(), at + 40); ++i)
            out += std::to_string((*p)[i]) + (i == at ? "* " : " ");
    }
    return out;
}

// The cast is not checked, so the caller first makes sure that the layer exists.
CLayer* LayerAt(const CStageModel& model, int i)
{
    return static_cast<CLayer*>(model.m_layers[i]);
}
} // namespace

// Compares in two ways: the snapshot shows that each value it holds came back, and the second save
// shows that the bytes did not drift, which also covers what the snapshot leaves out.
TEST_F(ProjectTest, SavedProjectReadsBackFieldByFieldAndSavesToTheSameBytes)
{
    struct Case
    {
        const char* pszName;
        bool bFilled;
    };
    for (const Case c : {Case{"new project", false}, Case{"project with a scene and every field set", true}})
    {
        SCOPED_TRACE(c.pszName);
        m_doc.OnNewDocument();
        if (c.bFilled)
        {
            BuildTestProject(m_model, {.nLayers = 2, .nEmittersPerLayer = 2, .bSuperEmitter = true});
            SetDistinctProjectValues(m_doc, m_model);
            // Keys made in code (the free-emitter keys) get their linear tangents when they are
            // read; one round trip first, so the comparison is of what a file holds.
            ASSERT_TRUE(LoadFile(SaveBytes("made.lp3"))) << m_doc.GetLastError();
        }
        // Raised by hand so that the zero after the save proves that Save cleared it; the same is
        // done before the load below.
        m_doc.SetModifiedFlag(1);
        const Bytes first = SaveBytes();
        EXPECT_EQ(m_doc.m_bModified, 0);
        // The version text is read from bytes 1 to 20 below, so a shorter file must stop the test
        // here.
        ASSERT_GT(first.size(), 21u);
        // The length of the text that follows: "Lumivorax Project 16" has 20 characters.
        EXPECT_EQ(first[0], 20);
        EXPECT_EQ(std::string(first.begin() + 1, first.begin() + 21), "Lumivorax Project 16");
        const SProjectSnapshot saved = SnapshotProject(m_doc, m_model);

        // Empties the project so that a field the load forgets shows its new-project value and not
        // the saved one.
        m_doc.OnNewDocument();
        m_doc.SetModifiedFlag(1);
        ASSERT_TRUE(LoadFile(first)) << m_doc.GetLastError();
        EXPECT_EQ(m_doc.GetVersionRead(), 16);
        EXPECT_EQ(m_doc.m_bModified, 0);
        EXPECT_TRUE(SnapshotProject(m_doc, m_model) == saved);
        const Bytes again = SaveBytes("again.lp3");
        // Needed beside the mismatch check, which would also pass if the second file were merely a
        // shortened copy of the first.
        EXPECT_EQ(again.size(), first.size());
        const auto diff = std::mismatch(again.begin(), again.end(), first.begin(), first.end());
        EXPECT_TRUE(diff.first == again.end())
            << "first difference at byte " << (diff.first - again.begin())
            << DumpAround(again, first, size_t(diff.first - again.begin()));
    }
}

TEST_F(ProjectTest, OlderVersionsReadTheirFieldsAndKeepTheNewProjectDefaultsForTheRest)
{
    // The ascending order matters. OnNewDocument leaves the thumbnail alone, so reading version 11
    // before 9 would leave a width of 4 and 24 pixel bytes where versions 9 and 10 expect 20 and
    // none. Versions 13 and 14 are not read themselves; their fields are seen as missing in 12 and
    // present in 15.
    for (int version : {9, 10, 11, 12, 15})
    {
        SCOPED_TRACE(version);
        // The open command empties the project first; a file lacking a field keeps that value.
        m_doc.OnNewDocument();
        SOldProject old;
        old.nVersion = version;
        old.nThumbWidth = 4;
        old.nThumbHeight = 2;
        ASSERT_TRUE(LoadFile(OldProjectBytes(old))) << m_doc.GetLastError();
        EXPECT_EQ(m_doc.GetVersionRead(), version);

        // Fields 2 to 18: every version has them.
        EXPECT_STREQ(m_doc.m_strNotes, "old notes");
        ASSERT_EQ(m_model.m_layers.GetSize(), 1);
        EXPECT_STREQ(LayerAt(m_model, 0)->m_strName, "old layer");
        EXPECT_EQ(m_app.m_nBgBlue, 13);
        EXPECT_EQ(m_app.m_nOutputEnd, 33);
        EXPECT_EQ(m_app.m_nFps, 24);
        EXPECT_FLOAT_EQ(m_app.m_fAlphaThreshold, 0.75f);
        EXPECT_EQ(m_model.m_nStageWidth, 720);
        EXPECT_EQ(m_model.m_nBlurFrames, 6);
        EXPECT_EQ(m_model.m_bBlur, 1);
        EXPECT_FLOAT_EQ(m_app.m_fBlurAlpha, 0.25f);

        EXPECT_EQ(m_model.m_bBlurPreview, version >= 10 ? 1 : 0);
        EXPECT_EQ(m_app.m_nPlayStart, version >= 11 ? 5 : 0);
        // Without the stored range the play end stays at the new project's last frame, 90 - 1 =
        // 89.
        EXPECT_EQ(m_app.m_nPlayEnd, version >= 11 ? 55 : 89);
        EXPECT_EQ(m_model.m_nThumbWidth, version >= 11 ? 4 : 20);
        // A picture of 4 x 2 pixels at three bytes each takes 24 bytes.
        EXPECT_EQ(m_model.m_arrThumbPixels.size(), version >= 11 ? 24u : 0u);
        EXPECT_EQ(m_model.m_bHQBlur, version >= 12 ? 1 : 0);
        EXPECT_EQ(m_model.m_bSafeAreas, version >= 13 ? 1 : 0);
        EXPECT_EQ(m_app.m_nSafeRed, version >= 13 ? 4 : m_app.m_nDefSafeRed);
        EXPECT_EQ(m_app.m_nFields, version >= 14 ? 1 : 0);
        EXPECT_EQ(m_model.m_bUpperFieldFirst, version >= 14 ? 1 : 0);
        EXPECT_EQ(m_model.m_bTrails, version >= 15 ? 1 : 0);
        EXPECT_EQ(m_app.m_nFpsHundredths, 50); // the preferences' default: field 41 came with 16
        // Blur on and shown on the stage sets the stage's blur step.
        if (version >= 10)
        {
            // One divided by the six blur frames read above. Version 9 is left out because it does
            // not store the preview switch, which then stays off.
            EXPECT_FLOAT_EQ(m_app.m_fBlurStep, 1.0f / 6.0f);
        }
    }
}

// Starts from a project in which the values differ from the defaults, so each check below tells a
// reset value from one that was left alone.
TEST_F(ProjectTest, NewProjectTakesThePreferencesAndKeepsWhatTheFileOfAnOldVersionCannotSet)
{
    BuildTestProject(m_model, {});
    SetDistinctProjectValues(m_doc, m_model);
    m_app.m_bProjectHasFile = 1;
    // Drops the notices recorded while the fixture and the scene were built, so the single entry
    // expected below belongs to this OnNewDocument.
    m_view.m_arrReplaced.clear();
    m_doc.OnNewDocument();

    ExpectEmptyProject();
    EXPECT_STREQ(m_doc.m_strNotes, "");
    EXPECT_EQ(m_model.m_nStageWidth, 400);
    EXPECT_EQ(m_model.m_nStageHeight, 300);
    EXPECT_EQ(m_app.m_nPlayStart, 0);
    EXPECT_EQ(m_app.m_nPlayEnd, 89);
    EXPECT_EQ(m_app.m_nFps, 25);
    EXPECT_EQ(m_app.m_nFpsHundredths, 50);
    EXPECT_EQ(m_app.m_nBgGreen, 2);
    // The blur, trail and selection values checked from here on do not come from the preferences
    // set in the fixture's constructor.
    EXPECT_EQ(m_model.m_nBlurFrames, 4);
    EXPECT_EQ(m_model.m_bBlur, 0);
    EXPECT_EQ(m_model.m_bTrails, 0);
    EXPECT_EQ(m_model.m_nCurEmitter, -1);
    EXPECT_FLOAT_EQ(m_app.m_fBlurLength, 1.0f);
    EXPECT_EQ(m_app.m_bProjectHasFile, 0);
    EXPECT_EQ(m_view.m_arrReplaced, std::vector<bool>{false});
    // Left as they were: the output range, the overlays' switches and aspects, the thumbnail.
    EXPECT_EQ(m_app.m_nOutputStart, 10 + 3 * 5);
    EXPECT_EQ(m_model.m_bOverlayA, 1);
    EXPECT_FLOAT_EQ(m_model.m_fOverlayAspectB, 2.35f);
    EXPECT_EQ(m_model.m_nThumbWidth, 5);
}

// Pointers cannot be stored in a file, so the load has to rebuild them: the layer of each object
// from where it was read, the template of each emitter from its stored index.
TEST_F(ProjectTest, LoadBindsEveryObjectToItsLayerAndTemplate)
{
    BuildTestProject(m_model, {.nLayers = 2, .nEmittersPerLayer = 3, .bSuperEmitter = true});
    const Bytes bytes = SaveBytes();
    m_doc.OnNewDocument();
    m_view.m_arrReplaced.clear();
    // Any frame but 0, so that the check below shows that the load rewinds.
    m_app.m_nCurrentFrame = 40;

    ASSERT_TRUE(LoadFile(bytes)) << m_doc.GetLastError();
    // The count is not cleared in this test, so it also shows that the fixture's setup, the save
    // and the emptying built no textures.
    EXPECT_EQ(m_view.m_nTextureBuilds, 1);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    ASSERT_EQ(m_model.m_layers.GetSize(), 2);
    // Two layers of three emitters give six templates; the super emitter's free type must not add
    // a seventh.
    ASSERT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), 6);
    for (int l = 0; l < 2; ++l)
    {
        CLayer* layer = LayerAt(m_model, l);
        for (int e = 0; e < layer->m_arrEmitters.GetSize(); ++e)
        {
            auto* emitter = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
            EXPECT_EQ(emitter->m_pLayer, layer);
            ASSERT_NE(emitter->m_pEmitterType, nullptr);
            // Holds for the super emitter too, which has a template of its own besides its list of
            // free types.
            EXPECT_EQ(emitter->m_pEmitterType, m_app.m_arrProjEmitterTypes[emitter->m_nTypeIndex]);
        }
        EXPECT_EQ(static_cast<CDeflector*>(layer->m_arrDeflectors[0])->m_pLayer, layer);
        EXPECT_EQ(static_cast<CForce*>(layer->m_arrForces[0])->m_pLayer, layer);
        auto* blocker = static_cast<CBlocker*>(layer->m_arrBlockers[0]);
        EXPECT_EQ(blocker->m_pLayer, layer);
        EXPECT_EQ(blocker->m_bImageDirty, 1);
    }
    // The plain emitters of layer 1 keep their own templates; the super emitter's free type is
    // the project's template 0, not a copy.
    EXPECT_STREQ(static_cast<CEmitter*>(LayerAt(m_model, 1)->m_arrEmitters[2])->m_pEmitterType->m_strName,
                 "template 1.2");
    auto* super = static_cast<CEmitter*>(LayerAt(m_model, 0)->m_arrEmitters[2]);
    ASSERT_EQ(super->m_arrEmitterTypes.GetSize(), 1);
    // Compares addresses, not contents: a copy with equal values would fail.
    EXPECT_EQ(super->m_arrEmitterTypes[0], m_app.m_arrProjEmitterTypes[0]);
    EXPECT_EQ(m_model.m_nCurEmitter, -1);
}

TEST_F(ProjectTest, NotAProjectShowsTheMessageAndLeavesAnEmptyProject)
{
    BuildTestProject(m_model, {});
    // A well-formed string, the length 5 and then "hello", so the text itself can be read and is
    // turned down because it names no known version.
    ASSERT_FALSE(LoadFile({5, 'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(m_doc.GetLastRead(), LvProjectRead::kNotProject);
    ASSERT_EQ(m_host.m_arrMessages.size(), 1u);
    EXPECT_EQ(m_host.m_arrMessages[0].strText, "Not a valid Lumivora Project file!");
    ExpectEmptyProject();
}

// The counterpart of the test above: when the file cannot be opened, the load gives up before it
// empties anything. Three layers are used because an empty project has one, so a reset could not
// pass unnoticed.
TEST_F(ProjectTest, FileThatCannotBeOpenedLeavesTheProjectAlone)
{
    BuildTestProject(m_model, {.nLayers = 3});
    EXPECT_FALSE(m_doc.Load(PathOf("missing.lp3")));
    EXPECT_EQ(m_doc.GetLastRead(), LvProjectRead::kCannotOpen);
    EXPECT_EQ(m_model.m_layers.GetSize(), 3);
    // Load stays silent here; the caller learns the reason from GetLastRead.
    EXPECT_TRUE(m_host.m_arrMessages.empty());
}

// Each file fails at a different point, yet the outcome must be the same: the cause is recorded
// and nothing half read stays in the project.
TEST_F(ProjectTest, DamagedFilesFailWithTheirCauseAndLeaveAnEmptyProject)
{
    BuildTestProject(m_model, {.nLayers = 1, .nEmittersPerLayer = 2});
    const Bytes good = SaveBytes();
    // The stored template index of emitter 1 of layer 0 (the second of two, index 1).
    Bytes badIndex = good;
    {
        m_doc.OnNewDocument();
        BuildTestProject(m_model, {.nLayers = 1, .nEmittersPerLayer = 2});
        // Cleared before the template is removed, so the save cannot follow the pointer and has to
        // write the emitter's own index.
        static_cast<CEmitter*>(LayerAt(m_model, 0)->m_arrEmitters[1])->m_pEmitterType = nullptr;
        // Kept because RemoveAt only takes the entry out of the array; the test then owns the
        // template and deletes it once the save is done.
        auto* type = static_cast<CEmitterType*>(m_app.m_arrProjEmitterTypes[1]);
        // Leaves a single template, so index 0 is the only valid one and the stored 1 is just past
        // the end.
        m_app.m_arrProjEmitterTypes.RemoveAt(1, 1);
        // Without its template the emitter keeps the index it was given: one past the end.
        static_cast<CEmitter*>(LayerAt(m_model, 0)->m_arrEmitters[1])->m_nTypeIndex = 1;
        badIndex = SaveBytes("bad.lp3");
        delete type;
    }
    struct Case
    {
        const char* pszName;
        Bytes bytes;
        // Zero means that the cause is not checked, as for the file cut in half, where it depends
        // on what the cut hits. The 8 of the file cut near its end is also what a shortened
        // thumbnail block gives further down.
        int nCause;
    };
    const Case cases[] = {
        {"template index past the templates", badIndex, 5},
        {"cut inside the layers", Bytes(good.begin(), good.begin() + long(good.size() / 2)), 0},
        {"cut before the last field", Bytes(good.begin(), good.end() - 2), 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Fills the project anew for each file, so the emptiness checked afterwards is the work of
        // the failed load.
        BuildTestProject(m_model, {});
        ASSERT_FALSE(LoadFile(c.bytes));
        EXPECT_EQ(m_doc.GetLastRead(), LvProjectRead::kDamaged);
        if (c.nCause != 0)
        {
            EXPECT_EQ(m_doc.GetLastCause(), c.nCause);
        }
        ExpectEmptyProject();
    }
}

TEST_F(ProjectTest, RealProjectCutAnywhereNeverCrashesAndLeavesAnEmptyProject)
{
    BuildTestProject(m_model, {.nLayers = 3, .nEmittersPerLayer = 3, .nShapes = 2, .bSuperEmitter = true});
    SetDistinctProjectValues(m_doc, m_model);
    const Bytes bytes = SaveBytes();
    // Guarantees at least 21 cuts, at 0, 1000 and so on up to 20000, so the loop cannot pass by
    // hardly running.
    ASSERT_GT(bytes.size(), 20000u);
    // The cut stays below the full size, so each file lacks at least one byte; the first is empty
    // altogether.
    for (size_t cut = 0; cut < bytes.size(); cut += 1000)
    {
        SCOPED_TRACE(cut);
        ASSERT_FALSE(LoadFile(Bytes(bytes.begin(), bytes.begin() + long(cut))));
        ExpectEmptyProject();
    }
    // The whole file must still load, which shows that the failures above came from the cuts and
    // not from the scene.
    ASSERT_TRUE(LoadFile(bytes));
}

TEST_F(ProjectTest, ValuesThatAreDividedByAreClampedAfterReading)
{
    struct Case
    {
        int nFps, nBlurFrames, nWidth, nHeight;
        int nExpectFps, nExpectBlur, nExpectWidth, nExpectHeight;
    };
    // The frame rate is raised to at least 1, the blur frames to at least 2, and both stage sides
    // are held within 2 to 8192. In the second case -5, 1, -3 and 100000 become 1, 2, 2 and 8192;
    // the third sits on the size limits and passes unchanged.
    for (const Case c : {Case{0, 0, 0, 1, 1, 2, 2, 2}, Case{-5, 1, -3, 100000, 1, 2, 2, 8192},
                         Case{30, 8, 8192, 2, 30, 8, 8192, 2}})
    {
        SOldProject old;
        old.nVersion = 16;
        old.nFps = c.nFps;
        old.nBlurFrames = c.nBlurFrames;
        old.nWidth = c.nWidth;
        old.nHeight = c.nHeight;
        ASSERT_TRUE(LoadFile(OldProjectBytes(old)));
        EXPECT_EQ(m_app.m_nFps, c.nExpectFps);
        EXPECT_EQ(m_model.m_nBlurFrames, c.nExpectBlur);
        EXPECT_EQ(m_model.m_nStageWidth, c.nExpectWidth);
        EXPECT_EQ(m_model.m_nStageHeight, c.nExpectHeight);
    }
}

TEST_F(ProjectTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    // This file is the one that the second failure below must leave byte for byte as it is.
    const Bytes before = SaveBytes("keep.lp3");
    BuildTestProject(m_model, {});
    m_doc.SetModifiedFlag(1);
    EXPECT_FALSE(m_doc.Save(PathOf("no such folder/p.lp3")));
    EXPECT_FALSE(m_doc.GetLastError().empty());
    EXPECT_EQ(m_doc.m_bModified, 1);

    // A folder that takes no new files: the temporary file cannot be made beside the target.
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0500), 0);
    // The result is only noted here and checked after the mode is restored; otherwise the folder
    // could stay read-only and resist being cleaned up.
    const bool bSaved = m_doc.Save(PathOf("keep.lp3"));
    chmod(m_folder.Path().c_str(), 0700);
    // Root may write despite the folder's mode, so for root the save can succeed and the checks
    // would prove nothing.
    if (geteuid() != 0)
    {
        EXPECT_FALSE(bSaved);
        EXPECT_EQ(m_doc.m_bModified, 1);
        EXPECT_EQ(ReadFileBytes(PathOf("keep.lp3")), before);
    }
}

// Follows the view's capture count through three saves: the first takes a picture, the next two
// must reuse it, even though the project was emptied before the last.
TEST_F(ProjectTest, SaveCapturesAThumbnailOnlyWhenTheModelHoldsNone)
{
    const Bytes first = SaveBytes();
    EXPECT_EQ(m_view.m_nCaptures, 1);
    size_t block = FindProjectThumbBlock(first);
    ASSERT_NE(block, std::string::npos);
    // The size starts 11 bytes into the block: 6 and the 0 after it are the width, 4 is the
    // height, and 1 is the first byte of the picture.
    EXPECT_EQ(Bytes(first.begin() + long(block) + 11, first.begin() + long(block) + 16),
              (Bytes{0, 6, 0, 4, 1}));

    // Saving again, and after New, writes the picture held; no new capture.
    SaveBytes();
    m_doc.OnNewDocument();
    const Bytes afterNew = SaveBytes();
    EXPECT_EQ(m_view.m_nCaptures, 1);
    block = FindProjectThumbBlock(afterNew);
    EXPECT_EQ(afterNew[block + 12], 6);

    // Without a view a zeroed picture of the recorded size is written.
    m_model.m_pView = nullptr;
    // Gives a size without pixels, so the save has to fill in 3 x 2 x 3 = 18 zero bytes by itself.
    m_model.SetThumbnail(3, 2, {});
    const Bytes zeroed = SaveBytes();
    block = FindProjectThumbBlock(zeroed);
    EXPECT_EQ(Bytes(zeroed.begin() + long(block) + 11, zeroed.begin() + long(block) + 15 + 18),
              Cat({{0, 3, 0, 2}, Bytes(18, 0)}));
}

TEST_F(ProjectTest, ThumbnailBlockStoresWidthInBase255AndTheScannerFindsItInTheFile)
{
    struct Case
    {
        int nWidth, nHeight;
        // In these cases the bytes are a zero, the width modulo 255, the width divided by 255, and
        // the height. A width of 384 is 1 x 255 + 129, stored as 129 and then 1; 250 fits in the
        // first of the two and leaves 0 in the second.
        Bytes header;
    };
    for (const Case& c :
         {Case{250, 150, {0, 250, 0, 150}}, Case{384, 192, {0, 129, 1, 192}}, Case{0, 0, {0, 0, 0, 0}}})
    {
        SCOPED_TRACE(c.nWidth);
        std::vector<uint8_t> pixels(size_t(c.nWidth) * size_t(c.nHeight) * 3);
        // The product alone would repeat every 256 bytes; the slower i / 7 breaks that up, so a
        // picture read from a shifted position does not match by chance.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 13 + i / 7);
        m_model.SetThumbnail(c.nWidth, c.nHeight, pixels);
        // The save captures a new picture when the model holds none, so some bytes have to be held
        // for the size 0 x 0 to reach the file.
        if (c.nWidth == 0)
            m_model.m_arrThumbPixels.assign(9, 1); // held, but the stored size is 0 x 0
        const Bytes file = SaveBytes();
        const size_t block = FindProjectThumbBlock(file);
        ASSERT_NE(block, std::string::npos);
        EXPECT_EQ(Bytes(file.begin() + long(block) + 11, file.begin() + long(block) + 15), c.header);
        // The block is followed directly by field 23 (high-quality blur, an int).
        const size_t next = block + 15 + pixels.size();
        EXPECT_EQ(Bytes(file.begin() + long(block) + 15, file.begin() + long(next)), pixels);
        EXPECT_EQ(file[next], uint8_t(m_model.m_bHQBlur));
        if (c.nWidth == 250)
        {
            EXPECT_EQ(pixels.size(), 112500u);
        }

        // A chunk size that puts the chunk border inside the marker.
        for (size_t chunk : {kThumbChunkSize, block + 5, size_t(7)})
        {
            // Scans the file that SaveBytes wrote under its default name. With block + 5 the first
            // chunk ends five bytes into the block; with 7 there are borders all through the file.
            const LvThumbnailBlock found = Lv_ScanThumbnailFile(PathOf("p.lp3"), chunk);
            if (c.nWidth == 0)
            {
                // Differs from kNoMarker: the block is there, but its size is zero.
                EXPECT_EQ(found.status, LvThumbnailStatus::kNoPicture);
                EXPECT_TRUE(found.arrPixels.empty());
                continue;
            }
            ASSERT_EQ(found.status, LvThumbnailStatus::kFound) << chunk;
            EXPECT_EQ(found.kind, LvThumbnailKind::kProject);
            EXPECT_EQ(found.nWidth, c.nWidth);
            EXPECT_EQ(found.nHeight, c.nHeight);
            EXPECT_EQ(found.arrPixels, pixels);
        }
    }
}

TEST(ProjectThumbnail, SizeRulesScaleThePaneIntoAtMost384By192)
{
    struct Case
    {
        int nPaneWidth, nPaneHeight;
        LvThumbSize expected;
    };
    // At 640 x 480 the width limit alone would give 384 x 288, so the height decides and the
    // result is 256 x 192. At 1000 x 400 the width decides, and 153.6 is cut to 153. Where the
    // height decides, 341.3 becomes 340 and 38.4 becomes 36, both multiples of four, while a pane
    // that already fits keeps even a width of 190. A pane without width gives 0 x 0.
    for (const Case c : {Case{640, 480, {256, 192}}, Case{1000, 400, {384, 153}}, Case{300, 150, {300, 150}},
                         Case{190, 150, {190, 150}}, Case{1920, 1080, {340, 192}}, Case{200, 1000, {36, 192}},
                         Case{0, 100, {0, 0}}})
    {
        SCOPED_TRACE(testing::Message() << c.nPaneWidth << "x" << c.nPaneHeight);
        EXPECT_EQ(Lv_ProjectThumbnailSize(c.nPaneWidth, c.nPaneHeight), c.expected);
    }
}

// Every channel has a value that tells where it came from, so swapped colours, flipped rows and a
// leftover alpha of 77 would all show. The halved picture holds x = 0 and x = 2 unchanged, so
// pixels are picked and not averaged.
TEST(ProjectThumbnail, ScalingKeepsTheBottomRowFirstAndStoresBlueGreenRed)
{
    // A 4 x 2 read-back: pixel (x, row) is R = x, G = row, B = 9, A = 77; row 0 is the bottom.
    std::vector<uint8_t> rgba;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x)
            rgba.insert(rgba.end(), {uint8_t(x), uint8_t(row), 9, 77});
    EXPECT_EQ(Lv_ScaleToProjectThumbnail(rgba.data(), 4, 2, {4, 2}),
              (Bytes{9, 0, 0, 9, 0, 1, 9, 0, 2, 9, 0, 3, 9, 1, 0, 9, 1, 1, 9, 1, 2, 9, 1, 3}));
    // Halved: every other pixel of every other row, starting at the bottom left.
    EXPECT_EQ(Lv_ScaleToProjectThumbnail(rgba.data(), 4, 2, {2, 1}), (Bytes{9, 0, 0, 9, 0, 2}));
}

TEST(ProjectThumbnail, BlockReaderKeepsThePictureForAnEmptyBlockAndRefusesAShortOne)
{
    const Bytes empty = StoreBytes([](CLvArchive& ar) { Lv_WriteProjectThumbnail(ar, 0, 0, nullptr); });
    // Neither value is zero, so the zeros below must have been read from the block.
    int width = 7, height = 7;
    std::vector<uint8_t> pixels{1, 2, 3};
    EXPECT_EQ(LoadBytes(empty, [&](CLvArchive& ar) { Lv_ReadProjectThumbnail(ar, width, height, pixels); }),
              0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3}));

    const uint8_t picture[2 * 2 * 3] = {};
    Bytes cut = StoreBytes([&](CLvArchive& ar) { Lv_WriteProjectThumbnail(ar, 2, 2, picture); });
    // Takes away the last of the 12 pixel bytes; the size still promises all of them, so the
    // reader runs out of data and reports 8.
    cut.pop_back();
    EXPECT_EQ(LoadBytes(cut, [&](CLvArchive& ar) { Lv_ReadProjectThumbnail(ar, width, height, pixels); }), 8);
}

// The name changes together with the number: 9 to 11 go with Lumivora, 12 to 16 with Lumivorax.
// That makes three and five texts, and a number under the wrong name gives 0, as does an unknown
// one.
TEST(ProjectVersions, EightTextsAndNothingElse)
{
    EXPECT_EQ(Lv_ProjectVersionOf("Lumivora Project 09"), 9);
    EXPECT_EQ(Lv_ProjectVersionOf("Lumivora Project 11"), 11);
    EXPECT_EQ(Lv_ProjectVersionOf("Lumivorax Project 12"), 12);
    EXPECT_EQ(Lv_ProjectVersionOf("Lumivorax Project 16"), 16);
    for (const char* other : {"Lumivora Project 12", "Lumivorax Project 11", "Lumivorax Project 17", "", "x"})
        EXPECT_EQ(Lv_ProjectVersionOf(other), 0) << other;
    // The two helpers must undo each other for each version, so a text added to one of them alone
    // fails here.
    for (int v = 9; v <= 16; ++v)
        EXPECT_EQ(Lv_ProjectVersionOf(Lv_ProjectVersionText(v)), v);
}
