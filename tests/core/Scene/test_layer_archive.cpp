/*
 * Verifies that layer records survive storing and loading, in the current layout and in the older
 * ones. Populate fills a layer with values that differ from the initial ones, StoreInLayout writes
 * it the way a given layout had it, and Load turns the bytes back into an owned CLayer or null.
 * The tests compare the results with the source layer or with a default one, and two further tests
 * feed in lists whose elements have the wrong class. StoreInLayout is itself checked against the
 * layer's own writer for the newest layout, which the comparison across layouts builds on.
 */
#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "ImageWriter.h"
#include "PathForms.h"
#include "support_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class LayerArchiveTest : public SceneTest
{
};

// A layer with one object of every kind, two offset and two angle keys, and every stored
// switch and number away from its initial value. No footage files.
void Populate(CLayer& layer)
{
    // Values have to differ from a new layer's. A field that the loader dropped would otherwise
    // equal its default and the loss would go unnoticed.
    layer.m_strName = "Everything";
    auto* emitter = new CEmitter(1, 2);
    emitter->m_strName = "Fountain";
    layer.m_arrEmitters.Add(emitter);
    layer.m_arrDeflectors.Add(new CDeflector(3, 4));
    auto* blocker = new CBlocker(5, 6);
    blocker->m_strName = "Wall";
    blocker->m_bUseLayerBelow = 1;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{10.0f, 0.0f}, std::pair{0.0f, 10.0f}})
        blocker->m_arrPoints.Add(new CEPoint(x, y));
    PushKey(blocker->m_arrPath, 0, 5, 6);
    layer.m_arrBlockers.Add(blocker);
    layer.m_arrForces.Add(new CForce(7, 8));
    layer.AddKey(10, 100, 50);
    layer.AddAngleKey(10, 45);
    layer.m_bKeying = 1;
    layer.m_bUseBgAlpha = 1;
    for (int i = 0; i < 3; ++i)
    {
        // Gives 1, 0, 1, so a loader that mixed up the three slots' switches with a constant would
        // be caught. The colours and tolerances also differ by slot: slot 2 has red 12 and
        // tolerance 6.
        layer.m_bKeyOn[i] = i != 1;
        layer.m_nKeyR[i] = static_cast<unsigned char>(10 + i);
        layer.m_nKeyG[i] = static_cast<unsigned char>(20 + i);
        layer.m_nKeyB[i] = static_cast<unsigned char>(30 + i);
        layer.m_nKeyTol[i] = static_cast<unsigned char>(4 + i);
    }
    // Index 0 is valid for each of the four selections because the lists above hold one object
    // apiece. An index beyond the list would be clamped on loading and would not compare equal.
    layer.m_nSelEmitter = 0;
    layer.m_bStencil = 1;
    layer.m_nBgStart = 5;
    layer.m_bBgHold = 0;
    layer.m_bShowBg = 1;
    layer.m_bShowObjects = 0;
    layer.m_bEditable = 0;
    layer.m_nSpare1 = 7;
    layer.m_nSpare2 = 3;
    layer.m_nBgFields = 2;
    layer.m_nSelDeflector = 0;
    layer.m_nSelBlocker = 0;
    layer.m_nSelForce = 0;
    layer.m_nBgIn = 2;
    layer.m_nBgOut = 8;
    layer.m_nBgHoldFrames = 4;
}

// The record of a layer in an older layout, written item by item the way that layout had it.
SceneBytes StoreInLayout(CLayer& layer, int schema)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    ar.WriteClass(&CLayer::classCLayer);
    // Gives the layer its object index right after the class and before any list is written.
    // References and later objects are numbered from there, so leaving this out would shift the
    // indices in the rest of the record.
    ar.MapObject(&layer);
    // Fixes the width at 32 bits for switches and numbers alike. Key colours and tolerances are
    // written directly because they take one byte each.
    auto put = [&ar](int v) { ar << static_cast<int32_t>(v); };
    ar << layer.m_strName;
    layer.m_arrEmitters.Serialize(ar);
    layer.m_arrDeflectors.Serialize(ar);
    layer.m_arrBlockers.Serialize(ar);
    if (schema >= 8)
        layer.m_arrOffsetKeys.Serialize(ar);
    if (schema >= 9)
        layer.m_arrAngleKeys.Serialize(ar);
    ar << layer.m_strBgFolder;
    put(layer.m_bKeying);
    put(layer.m_bUseBgAlpha);
    for (int i = 0; i < 3; ++i)
    {
        put(layer.m_bKeyOn[i]);
        ar << layer.m_nKeyR[i] << layer.m_nKeyG[i] << layer.m_nKeyB[i] << layer.m_nKeyTol[i];
    }
    layer.m_arrBgFiles.Serialize(ar);
    put(layer.m_nSelEmitter);
    // Items are grouped by their place in the record. The force list of layout 16 stands between
    // the numbers of 10 to 15 and those of 17 to 20, so the two tables cannot be merged. Layout
    // 12, for example, writes the first three entries here and nothing from the second table.
    const struct
    {
        int nFrom;
        int nValue;
    } before[] = {{10, layer.m_bStencil}, {11, layer.m_nBgStart},     {12, layer.m_bBgHold},
                  {13, layer.m_bShowBg},  {13, layer.m_bShowObjects}, {13, layer.m_bEditable},
                  {14, layer.m_nSpare1},  {15, layer.m_nSpare2}};
    for (const auto& item : before)
        if (schema >= item.nFrom)
            put(item.nValue);
    if (schema >= 16)
        layer.m_arrForces.Serialize(ar);
    const struct
    {
        int nFrom;
        int nValue;
    } after[] = {{17, layer.m_nBgFields},    {18, layer.m_nSelDeflector}, {18, layer.m_nSelBlocker},
                 {18, layer.m_nSelForce},    {19, layer.m_nBgIn},         {19, layer.m_nBgOut},
                 {20, layer.m_nBgHoldFrames}};
    for (const auto& item : after)
        if (schema >= item.nFrom)
            put(item.nValue);
    SceneBytes bytes = ar.GetMemoryData();
    // WriteClass is told nothing about the wanted layout, so the number is put into the finished
    // bytes. The loader goes by that number when it decides which items to read.
    SetStoredSchema(bytes, "CLayer", static_cast<uint16_t>(schema));
    return bytes;
}

std::unique_ptr<CLayer> Load(const SceneBytes& bytes)
{
    std::unique_ptr<CLvObject> loaded(LoadSceneObject(bytes));
    auto* layer = dynamic_cast<CLayer*>(loaded.get());
    if (layer == nullptr)
        return nullptr;
    // Ownership moves only after the cast has succeeded. When loading failed or gave another
    // class, the first pointer still owns the object and frees it on return.
    loaded.release();
    return std::unique_ptr<CLayer>(layer);
}
} // namespace

TEST_F(LayerArchiveTest, RoundTripWithEveryObjectKindAndItsFootage)
{
    // The process id keeps test runs that happen side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("lv_layer_archive_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    lvmedia::RgbaImage image;
    image.m_nWidth = 4;
    image.m_nHeight = 2;
    // 4 x 2 pixels of 4 bytes make 32; the writer relies on the buffer matching the stated size.
    image.m_arrPixels.assign(32, 200);
    lvmedia::ImageWriter::Write((folder / "bg.png").string(), lvmedia::OutputType::Png,
                                lvmedia::RgbaView::Of(image));

    CLayer src;
    Populate(src);
    src.m_strBgFolder = PathToFolderText(folder.string()).c_str();
    src.m_arrBgFiles.Add(CLvString("bg.png"));
    const SceneBytes bytes = StoreSceneObject(&src);
    // The test's own writer of the current layout agrees with the layer's.
    EXPECT_EQ(StoreInLayout(src, CLayer::kSchema), bytes);

    std::unique_ptr<CLayer> layer = Load(bytes);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->m_arrEmitters.GetSize(), 1);
    EXPECT_STREQ(static_cast<CEmitter*>(layer->m_arrEmitters[0])->m_strName, "Fountain");
    ASSERT_EQ(layer->m_arrDeflectors.GetSize(), 1);
    EXPECT_EQ(static_cast<CDeflector*>(layer->m_arrDeflectors[0])->m_pLayer, layer.get());
    ASSERT_EQ(layer->m_arrForces.GetSize(), 1);
    EXPECT_EQ(static_cast<CForce*>(layer->m_arrForces[0])->m_pLayer, layer.get());
    ASSERT_EQ(layer->m_arrBlockers.GetSize(), 1);
    auto* blocker = static_cast<CBlocker*>(layer->m_arrBlockers[0]);
    EXPECT_EQ(blocker->m_pLayer, layer.get());
    EXPECT_STREQ(blocker->m_strName, "Wall");
    EXPECT_EQ(blocker->m_bUseLayerBelow, 1);
    EXPECT_EQ(blocker->m_arrPoints.GetSize(), 3);
    // The key colours' limits are worked out again.
    EXPECT_EQ(layer->m_nKeyRLo[2], 12 - 3);
    EXPECT_EQ(layer->m_nKeyRHi[2], 12 + 3);
    // The footage was found where it was stored.
    EXPECT_EQ(layer->m_nBgFileCount, 1);
    EXPECT_EQ(layer->m_nBgWidth, 4);
    EXPECT_EQ(layer->m_nBgHeight, 2);
    // A message here would mean the loader had to ask for the footage, so the folder text and file
    // name did not lead back to the picture.
    EXPECT_TRUE(m_host.m_arrMessages.empty());
    // Loading gives an emitter's linear value keys their tangents; from then on a stored
    // layer comes back byte for byte.
    const SceneBytes again = StoreSceneObject(layer.get());
    // Just the size is compared at this point because the tangents may change values inside the
    // record but add nothing to it. Byte equality is required from the second load on.
    EXPECT_EQ(again.size(), bytes.size());
    std::unique_ptr<CLayer> second = Load(again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(StoreSceneObject(second.get()), again);
    fs::remove_all(folder);
}

TEST_F(LayerArchiveTest, OlderLayoutsLoadWithTheDefaultsOfWhatTheyLack)
{
    // Serves as the source of expected values for fields a layout lacks, so a changed default
    // needs no change in this test.
    CLayer defaults;
    for (int schema = CLayer::kOldestSchema; schema <= CLayer::kSchema; ++schema)
    {
        CLayer src;
        Populate(src);
        std::unique_ptr<CLayer> layer = Load(StoreInLayout(src, schema));
        ASSERT_NE(layer, nullptr) << "layout " << schema;
        const auto has = [schema](int from) { return schema >= from; };
        EXPECT_STREQ(layer->m_strName, "Everything");
        EXPECT_EQ(layer->m_arrEmitters.GetSize(), 1) << schema;
        EXPECT_EQ(layer->m_arrDeflectors.GetSize(), 1) << schema;
        EXPECT_EQ(layer->m_arrBlockers.GetSize(), 1) << schema;
        // Before layout 8 the offset keys are missing and before 9 the angle keys, yet the layer
        // must keep the one key of a new layer in each list, since evaluating a frame needs it.
        EXPECT_EQ(layer->m_arrOffsetKeys.GetSize(), has(8) ? 2 : 1) << schema;
        EXPECT_EQ(layer->m_arrAngleKeys.GetSize(), has(9) ? 2 : 1) << schema;
        EXPECT_EQ(layer->m_arrForces.GetSize(), has(16) ? 1 : 0) << schema;
        EXPECT_EQ(layer->m_bKeying, 1) << schema;
        EXPECT_EQ(layer->m_nKeyTol[2], 6) << schema;
        EXPECT_EQ(layer->m_nSelEmitter, 0) << schema;
        // Pairs a field with the first layout that stores it. In layout 12 the hold switch comes
        // from the record, being from 12, while the footage switch, from 13, must equal the
        // default.
        const struct
        {
            const char* pszField;
            int nFrom;
            int CLayer::*pField;
        } fields[] = {
            {"stencil", 10, &CLayer::m_bStencil},
            {"start", 11, &CLayer::m_nBgStart},
            {"hold", 12, &CLayer::m_bBgHold},
            {"footage shown", 13, &CLayer::m_bShowBg},
            {"objects shown", 13, &CLayer::m_bShowObjects},
            {"editable", 13, &CLayer::m_bEditable},
            {"spare 1", 14, &CLayer::m_nSpare1},
            {"spare 2", 15, &CLayer::m_nSpare2},
            {"fields", 17, &CLayer::m_nBgFields},
            {"selected deflector", 18, &CLayer::m_nSelDeflector},
            {"selected blocker", 18, &CLayer::m_nSelBlocker},
            {"selected force", 18, &CLayer::m_nSelForce},
            {"in", 19, &CLayer::m_nBgIn},
            {"out", 19, &CLayer::m_nBgOut},
            {"hold frames", 20, &CLayer::m_nBgHoldFrames},
        };
        for (const auto& f : fields)
        {
            // A selection of a kind a layout cannot hold stays "none".
            const int expected = has(f.nFrom) ? src.*f.pField : defaults.*f.pField;
            EXPECT_EQ(layer.get()->*f.pField, expected) << f.pszField << " in layout " << schema;
        }
    }
}

TEST_F(LayerArchiveTest, AnObjectOfTheWrongKindInAListIsRefused)
{
    CLayer src;
    // A list accepts any object when it is filled and stored. The class is examined on loading,
    // where a deflector among the blockers makes the whole layer fail with kBadClass.
    src.m_arrBlockers.Add(new CDeflector(1, 1));
    int cause = 0;
    EXPECT_EQ(LoadSceneObject(StoreSceneObject(&src), &cause), nullptr);
    EXPECT_EQ(cause, CLvArchiveException::kBadClass);
}

TEST_F(LayerArchiveTest, ListsThatReferBackToAnObjectAlreadyReadAreRefused)
{
    // An empty name, then an emitter list of one element that is the layer itself (object
    // index 2 after the class): kept, it would be deleted with the layer it belongs to. It is
    // no emitter, so the list refuses it by its class.
    const SceneBytes bytes = {0xFF, 0xFF, 8,   0,    6,    0,    'C',  'L', 'a',
                              'y',  'e',  'r', 0x00, 0x01, 0x00, 0x02, 0x00};
    int cause = 0;
    EXPECT_EQ(LoadSceneObject(bytes, &cause), nullptr);
    EXPECT_EQ(cause, CLvArchiveException::kBadClass);
}
