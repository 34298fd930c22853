// The keyframe text round trip as a person does it on the display: a path exported to the
// clipboard, pasted into a text editor, a value changed there, copied back and imported onto
// another emitter. The editor is rendered to a picture.
#include "CKeyframeTransfer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "CEmitter.h"
#include "CEmitterType.h"
#include "CExportDlg.h"
#include "CImportDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"

namespace
{
// Picks a popup item and leaves the layer boxes off, then OK.
SModalAnswer Options(ResIDT resID, int item)
{
    SModalAnswer a;
    a.nResID = resID;
    SModalStep s;
    s.action = [item](LDialogBox& dlg) {
        LvPickPopupItem(dlg, LvFourCC("list"), item);
        for (PaneIDT box : {CImportDlg::kPaneAngle, CImportDlg::kPaneOffset, CExportDlg::kPaneOffset})
        {
            if (auto* c = dynamic_cast<LControl*>(dlg.FindPaneByID(box)); c != nullptr && c->GetValue() != 0)
                LvClickPane(dlg, box);
        }
    };
    a.arrSteps.push_back(s);
    SModalStep ok;
    ok.nClickPane = LvFourCC("okay");
    a.arrSteps.push_back(ok);
    return a;
}
} // namespace

TEST(KeyframeRoundTrip, PathEditedInATextEditorImportsOntoAnotherEmitter)
{
    if (!LvHasQtApp())
        GTEST_SKIP() << "needs a display";
    LvRegisterAppDialogs();
    const int savedFps = m_app.m_nFps;
    m_app.m_nFps = 30;
    const int savedFrame = m_app.m_nCurrentFrame, savedExport = m_app.m_nExportMode,
              savedImport = m_app.m_nImportMode;
    const unsigned char savedCurved = m_app.m_bPathKeysCurved;
    m_app.m_nCurrentFrame = 0;
    m_app.m_bPathKeysCurved = 0;

    CStageModel model;
    model.m_nStageWidth = 640;
    model.m_nStageHeight = 480;
    auto* layer = new CLayer;
    model.m_layers.Add(layer);
    CEmitterType type;
    for (int i = 0; i < 2; ++i)
    {
        auto* e = new CEmitter(0, 0);
        e->m_pEmitterType = &type;
        e->m_pLayer = layer;
        layer->m_arrEmitters.Add(e);
    }
    auto* source = static_cast<CEmitter*>(layer->m_arrEmitters[0]);
    auto* other = static_cast<CEmitter*>(layer->m_arrEmitters[1]);
    source->AddKey(0, -20, 10);
    source->AddKey(15, 100, -100);
    source->AddKey(30, 200.5f, 50.25f);

    LCommander commander;
    SKeyTransferHost host;
    host.pCommander = &commander;
    StModalScript script;

    // Export as 4.0 keyframe data.
    model.SetCurEmitter(0);
    UModalScript::PushAnswer(Options(CExportDlg::kResID, 3));
    CKeyframeTransfer::Export(model, CKeyframeTransfer::FindTarget(model, false, false), host);

    // Paste into an editor, move the middle key, copy everything back.
    QPlainTextEdit editor;
    editor.resize(520, 340);
    editor.setWindowTitle("Keyframe text");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.paste();
    QTextCursor found = editor.document()->find("420.000");
    ASSERT_FALSE(found.isNull()) << editor.toPlainText().toStdString();
    found.insertText("400.000");
    editor.selectAll();
    editor.copy();
    QTest::qWait(100);
    const QImage shot = editor.grab().toImage();
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        shot.save(QString(dir) + "/keyframe_text_editor.png");

    // Import onto the other emitter, clipboard data without a Z column.
    model.SetCurEmitter(1);
    UModalScript::PushAnswer(Options(CImportDlg::kResID, 2));
    CKeyframeTransfer::Import(model, CKeyframeTransfer::FindTarget(model, false, false), host);

    ASSERT_EQ(other->m_arrKeys.GetSize(), 3);
    const float expected[3][3] = {{0, -20, 10}, {15, 80, -100}, {30, 200.5f, 50.25f}};
    for (int i = 0; i < 3; ++i)
    {
        const auto* k = static_cast<CKey*>(other->m_arrKeys[i]);
        EXPECT_EQ(k->m_nFrame, static_cast<int>(expected[i][0]));
        EXPECT_FLOAT_EQ(k->m_fX, expected[i][1]);
        EXPECT_FLOAT_EQ(k->m_fY, expected[i][2]);
    }

    model.DeleteLayers();
    m_app.m_nCurrentFrame = savedFrame;
    m_app.m_nExportMode = savedExport;
    m_app.m_nImportMode = savedImport;
    m_app.m_bPathKeysCurved = savedCurved;
    m_app.m_nFps = savedFps;
}
