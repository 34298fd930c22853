// The layers panel on a stage model of its own, off screen: its rows painted and sampled,
// clicks on rows and switches, the commands of its contextual menu and the drops that
// reorder layers.
#include <gtest/gtest.h>

#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

#include "CDialog.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LControls.h"
#include "MediaTypes.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_app.h"

namespace
{
constexpr int kWidth = 240;
constexpr CommandT Item(int item)
{
    return CLayerTable::kMenuID * 65536 + item;
}
constexpr CommandT ColorItem(int item)
{
    return CLayerTable::kColorMenuID * 65536 + item;
}
FourCharCode Code(const std::string& code)
{
    return static_cast<FourCharCode>(code[0]) << 24 | static_cast<FourCharCode>(code[1]) << 16 |
           static_cast<FourCharCode>(code[2]) << 8 | static_cast<FourCharCode>(code[3]);
}

class LayerTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!LvHasQtApp())
            GTEST_SKIP() << "needs Qt's off-screen platform or a display";
        static bool registered = false;
        if (!registered)
        {
            CLayerPropsDlg::Register();
            registered = true;
        }
        m_pDoc = std::make_unique<CGlowmoteDoc>();
        m_app.m_pDoc = m_pDoc.get();
        m_app.m_bPlaying = 0;
        m_stage.m_nStageWidth = 640;
        m_stage.m_nStageHeight = 480;
        m_pTable = std::make_unique<CLayerTable>(
            LvMakePaneSpec(CLayerTable::class_ID, LvFourCC("LAYZ"), QRect(0, 0, kWidth, 300)), nullptr,
            nullptr);
        m_pTable->SetStageModel(&m_stage);
        Layers(3);
        m_pTable->UpdateThumb();
        UModalScript::Begin();
    }
    void TearDown() override
    {
        UModalScript::End();
        m_pTable.reset();
        m_app.m_pDoc = nullptr;
        m_app.ClearUndoArrays();
    }

    // count layers named A, B, C...
    void Layers(int count)
    {
        for (int i = m_stage.m_layers.GetSize() - 1; i >= 0; --i)
        {
            delete m_stage.m_layers[i];
            m_stage.m_layers.RemoveAt(i);
        }
        for (int i = 0; i < count; ++i)
        {
            auto* layer = new CLayer;
            layer->m_pApp = &m_app;
            layer->m_strName = std::string(1, static_cast<char>('A' + i)).c_str();
            m_stage.m_layers.Add(layer);
        }
        m_stage.SetCurLayer(0);
    }
    CLayer& Layer(int i) { return *static_cast<CLayer*>(m_stage.m_layers[i]); }
    std::string Order()
    {
        std::string s;
        for (int i = 0; i < m_stage.m_layers.GetSize(); ++i)
            s += static_cast<const char*>(Layer(i).m_strName);
        return s;
    }
    void AddUndoRecord() { m_app.m_arrUndoAction.Add(23); }
    int UndoRecords() const { return m_app.m_arrUndoAction.GetSize(); }
    QRgb Background(const QImage& image, int layer)
    {
        return image.pixel(kWidth - 30, m_pTable->RowTop(layer) + 30) & 0xffffff;
    }
    bool Drop(int line, QByteArray data, QObject* source)
    {
        QMimeData mime;
        mime.setData(LDragAndDrop::MimeTypeOf(CLayerTable::kDragFlavor), data);
        return m_pTable->HandleDrop(&mime, source, QPoint(10, CLayerTable::kRowHeight * line));
    }

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteDoc> m_pDoc;
    CStageModel m_stage;
    std::unique_ptr<CLayerTable> m_pTable;
};

QRgb Rgb(int r, int g, int b)
{
    return static_cast<QRgb>((r << 16) | (g << 8) | b);
}
} // namespace

TEST_F(LayerTable, RowsArePaintedTopLayerFirstWithTheCurrentRowMarked)
{
    Layer(1).m_nBgFileCount = 12;
    Layer(1).m_arrBgFiles.Add("sky_0001.png");
    Layer(1).m_nBgStart = 4;
    m_stage.SetCurLayer(1);
    QImage image = m_pTable->RenderImage(kWidth);
    ASSERT_EQ(image.height(), 3 * CLayerTable::kRowHeight);
    EXPECT_EQ(m_pTable->RowTop(2), 0) << "the top layer first";
    EXPECT_EQ(Background(image, 1), Rgb(255, 210, 210)) << "pink current row while no layer has a colour";
    EXPECT_EQ(Background(image, 0), Rgb(255, 255, 255));
    // The sunken frame of the current row: dark on the left, light inside the right edge.
    EXPECT_EQ(image.pixel(0, m_pTable->RowTop(1) + 30) & 0xffffff, Rgb(128, 128, 128));
    EXPECT_EQ(image.pixel(kWidth - 2, m_pTable->RowTop(1) + 30) & 0xffffff, Rgb(200, 200, 200));
    // No thumbnail: a grey rectangle of the 640 x 480 stage's 56 x 42.
    EXPECT_EQ(m_pTable->ThumbSize(), QSize(56, 42));
    EXPECT_EQ(image.pixel(6 + 55, m_pTable->RowTop(0) + 6 + 41) & 0xffffff, Rgb(96, 96, 96));
    EXPECT_EQ(image.pixel(6 + 57, m_pTable->RowTop(0) + 6 + 20) & 0xffffff, Rgb(255, 255, 255));

    // A thumbnail is drawn into the rectangle.
    Layer(2).m_pThumbGWorld = std::make_unique<lvmedia::RgbaImage>();
    Layer(2).m_pThumbGWorld->m_nWidth = 56;
    Layer(2).m_pThumbGWorld->m_nHeight = 42;
    Layer(2).m_pThumbGWorld->m_arrPixels.assign(56 * 42 * 4, 0);
    for (size_t p = 0; p < 56 * 42; ++p)
        Layer(2).m_pThumbGWorld->m_arrPixels[p * 4 + 2] = 200;
    image = m_pTable->RenderImage(kWidth);
    EXPECT_EQ(image.pixel(30, m_pTable->RowTop(2) + 20) & 0xffffff, Rgb(0, 0, 200));

    // Once any layer has a colour, the current row keeps only its frame.
    Layer(0).SetColorIndex(2);
    image = m_pTable->RenderImage(kWidth);
    EXPECT_EQ(Background(image, 1), Rgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, m_pTable->RowTop(1) + 30) & 0xffffff, Rgb(128, 128, 128));
    EXPECT_EQ(Background(image, 0), Rgb(220, 220, 255));
}

TEST_F(LayerTable, EveryRowColourIsPaintedFromTheTable)
{
    const QRgb expected[8] = {Rgb(255, 255, 255), Rgb(255, 220, 220), Rgb(220, 220, 255), Rgb(220, 255, 220),
                              Rgb(255, 255, 220), Rgb(255, 220, 255), Rgb(220, 220, 220), Rgb(255, 240, 220)};
    for (int index = 0; index < 8; ++index)
    {
        Layer(2).SetColorIndex(index);
        EXPECT_EQ(Background(m_pTable->RenderImage(kWidth), 2), expected[index]) << "colour " << index;
    }
}

TEST_F(LayerTable, AVeryWideStageStillHasAThumbnailRow)
{
    m_stage.m_nStageWidth = 8192;
    m_stage.m_nStageHeight = 2;
    m_pTable->UpdateThumb();
    EXPECT_EQ(m_pTable->ThumbSize(), QSize(56, 1));
    const QImage image = m_pTable->RenderImage(kWidth);
    EXPECT_EQ(image.pixel(20, m_pTable->RowTop(0) + 6) & 0xffffff, Rgb(96, 96, 96));
    EXPECT_EQ(image.pixel(20, m_pTable->RowTop(0) + 7) & 0xffffff, Rgb(255, 210, 210));
}

TEST_F(LayerTable, ClicksMakeRowsCurrentAndFlipSwitches)
{
    // With three layers a click at v = 70 is in the second row: layer 1.
    EXPECT_TRUE(m_pTable->ClickAt(QPoint(30, 70), 1));
    EXPECT_EQ(m_stage.m_nCurLayer, 1);
    // 'curo' is on from the start: only the current layer shows its objects.
    EXPECT_EQ(m_pTable->m_bCurrentOnlyObjects, 1);
    EXPECT_EQ(Layer(0).m_bEditable, 0);
    EXPECT_EQ(Layer(1).m_bEditable, 1);
    EXPECT_EQ(Layer(2).m_bEditable, 0);
    // The shared boundary pixel belongs to the lower row.
    m_pTable->ClickAt(QPoint(30, 126), 1);
    EXPECT_EQ(m_stage.m_nCurLayer, 0);

    // Icon 1 of a layer without footage flips nothing and makes the layer current.
    const QPoint alphaIcon(70, m_pTable->RowTop(2) + 30);
    EXPECT_TRUE(m_pTable->ClickAt(alphaIcon, 1));
    EXPECT_EQ(m_stage.m_nCurLayer, 2);
    EXPECT_EQ(Layer(2).m_bKeying, 0);
    // With footage it flips use alpha and leaves the current layer alone.
    Layer(0).m_bBgLoaded = 1;
    m_pDoc->SetModifiedFlag(0);
    EXPECT_FALSE(m_pTable->ClickAt(QPoint(70, m_pTable->RowTop(0) + 30), 1));
    EXPECT_EQ(Layer(0).m_bKeying, 1);
    EXPECT_EQ(m_stage.m_nCurLayer, 2);
    EXPECT_EQ(m_pDoc->m_bModified, 1);

    // Icons 2 and 3 flip objects and visibility of their own row; icon 4 needs footage.
    struct Case
    {
        int layer, x;
        int CLayer::*member;
        int expected;
    };
    const Case cases[] = {{1, 100, &CLayer::m_bEditable, 1},
                          {1, 120, &CLayer::m_bShowObjects, 0},
                          {1, 140, &CLayer::m_bShowBg, 0},
                          {0, 140, &CLayer::m_bShowBg, 1}};
    for (const Case& c : cases)
    {
        m_pTable->ClickAt(QPoint(c.x, m_pTable->RowTop(c.layer) + 23), 1);
        EXPECT_EQ(Layer(c.layer).*c.member, c.expected) << "layer " << c.layer << " x " << c.x;
    }
    EXPECT_EQ(m_stage.m_nCurLayer, 1) << "icon 4 without footage made its row current";
}

TEST_F(LayerTable, CommandsFollowTheirRules)
{
    // Delete: the layer below becomes current, or layer 0 stays; undo is cleared.
    struct DeleteCase
    {
        int count, current, expectedCurrent;
        const char* expectedOrder;
    };
    for (const DeleteCase& c : {DeleteCase{3, 0, 0, "BC"}, DeleteCase{5, 3, 2, "ABCE"}})
    {
        Layers(c.count);
        m_stage.SetCurLayer(c.current);
        AddUndoRecord();
        UModalScript::PushResult(kDialogOK);
        m_pTable->ObeyCommand(Item(5), nullptr);
        EXPECT_EQ(Order(), c.expectedOrder);
        EXPECT_EQ(m_stage.m_nCurLayer, c.expectedCurrent);
        EXPECT_EQ(UndoRecords(), 0);
    }
    // Answering No keeps everything.
    AddUndoRecord();
    UModalScript::PushResult(kDialogCancel);
    m_pTable->ObeyCommand(Item(5), nullptr);
    EXPECT_EQ(Order(), "ABCE");
    EXPECT_EQ(UndoRecords(), 1);

    // Duplicate appends a copy, keeps undo; its rename is cancelled.
    UModalScript::PushResult(kDialogCancel);
    m_pTable->ObeyCommand(Item(4), nullptr);
    EXPECT_EQ(m_stage.m_layers.GetSize(), 5);
    EXPECT_EQ(m_stage.m_nCurLayer, 4);
    EXPECT_EQ(std::string(static_cast<const char*>(Layer(4).m_strName)), "Copy of C");
    EXPECT_EQ(UndoRecords(), 1);

    // New layer: named by its index, then renamed in the dialog; OK takes the typed name,
    // cut at 128 bytes between characters.
    std::string typed(127, 'x');
    typed += "\xc3\xa9"; // e acute across the 128th byte
    UModalScript::PushAnswer(
        {CLayerPropsDlg::kResID,
         {LvAct([&](LDialogBox& dlg) {
              EXPECT_EQ(dlg.FindRequiredPane<LEditText>(CLayerPropsDlg::kPaneName)->GetText(), "Layer 5");
              dlg.FindRequiredPane<LEditText>(CLayerPropsDlg::kPaneName)->SetText(typed);
          }),
          LvPress(true)}});
    m_pTable->ObeyCommand(Item(3), nullptr);
    ASSERT_EQ(m_stage.m_layers.GetSize(), 6);
    EXPECT_EQ(m_stage.m_nCurLayer, 5);
    EXPECT_EQ(std::string(static_cast<const char*>(Layer(5).m_strName)), std::string(127, 'x'));
    // Rename Cancel keeps the name.
    UModalScript::PushAnswer(
        {CLayerPropsDlg::kResID,
         {LvAct([](LDialogBox& dlg) {
              dlg.FindRequiredPane<LEditText>(CLayerPropsDlg::kPaneName)->SetText("Dropped");
          }),
          LvPress(false)}});
    m_pTable->ObeyCommand(Item(17), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(Layer(5).m_strName)), std::string(127, 'x'));
    EXPECT_FALSE(gFocusLocked);

    // Colours and their marks.
    const auto marked = [&](const char* code) {
        SCommandStatus status;
        m_pTable->FindCommandStatus(Code(code), status);
        return status.bEnabled && status.bUsesMark && status.nMark == kCheckMarkChar;
    };
    EXPECT_TRUE(marked("col0"));
    m_pTable->ObeyCommand(ColorItem(5), nullptr);
    EXPECT_EQ(Layer(5).GetColorIndex(), 2);
    EXPECT_TRUE(marked("col3"));
    EXPECT_FALSE(marked("col0"));
    m_pTable->ObeyCommand(ColorItem(1), nullptr);
    EXPECT_EQ(Layer(5).GetColorIndex(), -1);
    EXPECT_TRUE(marked("col0"));
    EXPECT_TRUE(marked("curo"));
    EXPECT_TRUE(marked("atop"));

    // Enabling while playing, and delete with a single layer.
    const auto enabled = [&](const char* code) {
        SCommandStatus status;
        m_pTable->FindCommandStatus(Code(code), status);
        return status.bEnabled;
    };
    EXPECT_TRUE(enabled("dell"));
    EXPECT_FALSE(enabled("tran")) << "no footage";
    m_app.m_bPlaying = 1;
    for (const char* code : {"newl", "dupl", "dell", "bgim", "curo", "curp", "curb", "atop", "rena", "colr"})
        EXPECT_FALSE(enabled(code)) << code;
    EXPECT_TRUE(enabled("col4")) << "colours stay on while playing";
    m_app.m_bPlaying = 0;
    Layers(1);
    EXPECT_FALSE(enabled("dell"));
    EXPECT_TRUE(enabled("newl"));
}

TEST_F(LayerTable, CurrentOnlyModesTakeTheCurrentLayer)
{
    Layer(0).m_bBgLoaded = 1;
    Layer(2).m_bBgLoaded = 1;
    m_stage.SetCurLayer(1);
    // 'curp' on: only the current layer visible; 'curb' on: footage only on a current layer
    // with footage, here none.
    m_pTable->ObeyCommand(Item(11), nullptr);
    EXPECT_EQ(Layer(0).m_bShowObjects + Layer(1).m_bShowObjects * 2 + Layer(2).m_bShowObjects * 4, 2);
    Layer(0).m_bShowBg = Layer(2).m_bShowBg = 1;
    m_pTable->ObeyCommand(Item(12), nullptr);
    EXPECT_EQ(Layer(0).m_bShowBg + Layer(1).m_bShowBg + Layer(2).m_bShowBg, 0);
    m_pTable->ClickAt(QPoint(30, m_pTable->RowTop(2) + 50), 1);
    EXPECT_EQ(Layer(2).m_bShowBg, 1);
    EXPECT_EQ(Layer(2).m_bShowObjects, 1);
    EXPECT_EQ(Layer(1).m_bShowObjects, 0);
    // Switching a mode off restores nothing.
    m_pTable->ObeyCommand(Item(11), nullptr);
    EXPECT_EQ(Layer(1).m_bShowObjects, 0);
}

TEST_F(LayerTable, DropsMoveTheDraggedLayerToTheLine)
{
    // Layers A (0), B (1), C (2): C is the top row. Line 0 is above C, line 3 below A.
    struct Case
    {
        int source, line;
        const char* order;
        int current;
    };
    const Case cases[] = {
        {0, 0, "BCA", 2}, {0, 1, "BAC", 1}, {0, 2, "ABC", 0}, {0, 3, "ABC", 0},
        {1, 0, "ACB", 2}, {1, 1, "ABC", 1}, {1, 2, "ABC", 1}, {1, 3, "BAC", 0},
        {2, 0, "ABC", 2}, {2, 1, "ABC", 2}, {2, 2, "ACB", 1}, {2, 3, "CAB", 0},
    };
    for (const Case& c : cases)
    {
        Layers(3);
        m_stage.SetCurLayer(c.source);
        AddUndoRecord();
        EXPECT_TRUE(Drop(c.line, CLayerTable::DragData(c.source), m_pTable->GetViewport()));
        EXPECT_EQ(Order(), c.order) << c.source << " to line " << c.line;
        EXPECT_EQ(m_stage.m_nCurLayer, c.current) << c.source << " to line " << c.line;
        // A move keeps the history: the record follows its layer.
        EXPECT_EQ(UndoRecords(), 1) << c.source << " to line " << c.line;
        EXPECT_EQ(m_pTable->GetDropLine(), -1);
        m_app.ClearUndoArrays();
    }

    // A drag from elsewhere, or naming another layer than the current one, moves nothing.
    Layers(3);
    QObject stranger;
    EXPECT_FALSE(Drop(0, CLayerTable::DragData(0), &stranger));
    EXPECT_TRUE(Drop(0, CLayerTable::DragData(7), m_pTable->GetViewport()));
    EXPECT_TRUE(Drop(0, QByteArray("x"), m_pTable->GetViewport()));
    EXPECT_EQ(Order(), "ABC");
}

TEST_F(LayerTable, TheDropLineFollowsTheMiddleOfRows)
{
    struct Case
    {
        int y, line;
    };
    for (const Case& c :
         {Case{-5, 0}, Case{0, 0}, Case{30, 0}, Case{31, 1}, Case{93, 1}, Case{94, 2}, Case{400, 3}})
        EXPECT_EQ(CLayerTable::DividingLineAt(c.y, 3), c.line) << "y " << c.y;
}
