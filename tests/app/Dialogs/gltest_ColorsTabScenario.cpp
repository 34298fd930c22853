// The colour tab on a starter-library emitter's particle type, in a stand-in for the emitter
// dialog with a real preview and hierarchy tree, driven with the mouse and keyboard: a colour
// stop added and dragged, its colour picked in the field and the bar, H, S, V typed, the alpha
// switched to its own gradient and a stop of it edited, mirror, copy and paste through the
// contextual menu; the type holds what the strips show, also after the library is saved and
// read back; the preview draws the colour. A picture of the tab is saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QTest>

#include "CColorPickerPanes.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CGradientWnd.h"
#include "CLvGlobal.h"
#include "CPreviewView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LWindow.h"
#include "LvGradientStops.h"
#include "UModalScript.h"
#include "support_ColorsTab.h"
#include "support_app.h"

namespace fs = std::filesystem;

namespace
{
using Stops = std::vector<std::vector<int>>;

CEmParticleType* FirstType()
{
    auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[m_app.m_nSelGroup]);
    CEmitterType* t = folder->GetEmitterType(m_app.m_nSelEmitter);
    return t->m_arrParticleTypes.GetSize() > 0 ? static_cast<CEmParticleType*>(t->m_arrParticleTypes[0])
                                               : nullptr;
}

void Press(QWidget* w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

void Menu(CGradientWnd* strip, int item)
{
    UModalScript::PushMenuChoice(kGradientMenuID, item);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(4, 4),
                         strip->GetWidget()->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(strip->GetWidget(), &ev);
}

// Pixels of the preview whose colour is plainly the given primary (0 red, 1 green, 2 blue).
int DominantPixels(const QImage& image, int channel)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            bool dominant = c[channel] > 90;
            for (int k = 0; k < 3; ++k)
                dominant = dominant && (k == channel || c[k] * 2 < c[channel]);
            n += dominant ? 1 : 0;
        }
    return n;
}
} // namespace

TEST(ColorsTabScenario, EditsAStarterTypeAndTheLibraryKeepsWhatTheStripsShow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    CAppTestState state;
    StModalScript script;
    ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
    m_app.SelectFirstEmitter();
    m_app.m_bNoDeleteConfirm = 1;
    CEmParticleType* type = FirstType();
    ASSERT_NE(type, nullptr);

    SColorsTabWindow w = LvMakeColorsTabWindow(true);
    CColorsTabTestHost* host = w.pHost;
    CColorsTab* tab = w.pTab;
    w.pWindow->Show();
    QApplication::processEvents();
    host->m_pTree->RebuildTree();
    host->m_pPreview->StopAnimating();
    host->m_pPreview->UpdateEmitter();
    host->m_pEmitter = host->m_pPreview->GetEmitter();
    ASSERT_NE(host->m_pEmitter, nullptr);
    tab->LoadParticleType(type, host->m_pEmitter);
    ASSERT_EQ(LvStripStops(*tab->m_pColorGrad), LvTypeColorStops(*type));
    const auto ctl = [&](const char* id) { return tab->FindRequiredPane<LControl>(LvFourCCFromString(id)); };
    const auto click = [&](const char* id) {
        qobject_cast<QAbstractButton*>(tab->FindRequiredPane(LvFourCCFromString(id))->GetWidget())->click();
    };
    const auto type3 = [&](const char* id, const char* text) {
        auto* field = tab->FindRequiredPane<LEditText>(LvFourCCFromString(id));
        field->SelectAll();
        QTest::keyClicks(field->GetWidget(), text);
    };

    // Add a colour stop in the middle of the strip and drag it right.
    CGradientWnd* colors = tab->m_pColorGrad;
    QWidget* strip = colors->GetWidget();
    const int before = colors->Count();
    const int sw = strip->width();
    int x = sw / 2;
    while (colors->Count() == before && x < sw - 10)
    {
        // A free place: not on a marker.
        Press(strip, QPoint(x, 6), QPoint(x + 15, 6));
        if (colors->Count() == before)
            x += 11;
    }
    ASSERT_EQ(colors->Count(), before + 1);
    const int added = colors->m_nSel;
    ASSERT_GT(added, 0);
    EXPECT_EQ(LvTypeColorStops(*type), LvStripStops(*colors));

    // Its colour from the field and the bar, then H, S, V typed.
    QWidget* field = tab->m_pHSWnd->GetWidget();
    Press(field, QPoint(field->width() / 3, 10), QPoint(field->width() / 3, 20));
    QWidget* bar = tab->m_pVWnd->GetWidget();
    Press(bar, QPoint(5, 10), QPoint(5, 12));
    EXPECT_EQ(ctl("arv ")->GetValue(), tab->m_pVWnd->m_nValue);
    type3("edh ", "120");
    type3("eds ", "200");
    type3("edv ", "230");
    int r, g, b;
    colors->GetRGB(added, r, g, b);
    EXPECT_EQ(ctl("arr ")->GetValue(), r);
    EXPECT_EQ(ctl("arg ")->GetValue(), g);
    EXPECT_GT(g, r) << "hue 120 is green";
    EXPECT_EQ(LvTypeColorStops(*type)[static_cast<size_t>(added)],
              (std::vector<int>{r, g, b, LvStripStops(*colors)[static_cast<size_t>(added)][3]}));

    // Own alpha, and an alpha stop added and set from the bar.
    click("rdtf");
    ASSERT_EQ(type->m_bLinkAlpha, 0);
    CGradientWnd* alphas = tab->m_pAlphaGrad;
    QWidget* astrip = alphas->GetWidget();
    const int alphaBefore = alphas->Count();
    int ax = astrip->width() / 3;
    while (alphas->Count() == alphaBefore && ax < astrip->width() - 10)
    {
        Press(astrip, QPoint(ax, 6), QPoint(ax, 6));
        if (alphas->Count() == alphaBefore)
            ax += 11;
    }
    ASSERT_EQ(alphas->Count(), alphaBefore + 1);
    EXPECT_EQ(ctl("rdTR")->GetValue(), 1);
    Press(bar, QPoint(5, bar->height() / 2), QPoint(5, bar->height() / 2));
    EXPECT_EQ(LvTypeAlphaStops(*type)[static_cast<size_t>(alphas->m_nSel)][0], tab->m_pVWnd->m_nValue);

    // Mirror, then copy the gradient, reset it and paste it back through the menu.
    const Stops unmirrored = LvTypeColorStops(*type);
    Menu(colors, 7);
    const Stops mirrored = LvTypeColorStops(*type);
    EXPECT_EQ(mirrored.front()[0], unmirrored.back()[0]);
    EXPECT_EQ(mirrored.back()[1], unmirrored.front()[1]);
    Menu(colors, 4);
    Menu(colors, 9);
    EXPECT_EQ(LvTypeColorStops(*type).size(), 1u);
    Menu(colors, 5);
    EXPECT_EQ(LvTypeColorStops(*type), mirrored);
    EXPECT_EQ(LvStripStops(*colors), LvTypeColorStops(*type));
    EXPECT_EQ(LvStripStops(*alphas), LvTypeAlphaStops(*type));
    const Stops alphaStops = LvTypeAlphaStops(*type);
    click("rdcg"); // colour from the layer: the tree is rebuilt
    EXPECT_GT(host->m_pTree->Rows().CountAllRows(), 0);
    click("rdcf");

    // The picture of the tab.
    QApplication::processEvents();
    const QImage shot = w.pWindow->GetWidget()->grab().toImage();
    LvSaveScreenshot(shot, "colors_tab.png");

    // The preview draws particles in the type's colour: one pure blue stop.
    Menu(colors, 9);
    type3("edr ", "0");
    type3("edg ", "0");
    type3("edb ", "255");
    ASSERT_EQ(LvTypeColorStops(*type)[0], (std::vector<int>{0, 0, 255, 0}));
    Lv_DeleteObjects(type->m_arrAlphaPoints);
    {
        CGradientStops full(true);
        full.AppendStop(255, 255, 255, 0.0f);
        full.StoreInto(*type);
    }
    host->m_pPreview->m_bAnimating = 1;
    for (int i = 0; i < 40; ++i)
    {
        host->m_pPreview->m_bForceDraw = 1;
        host->m_pPreview->DrawNow();
    }
    const QImage preview = host->m_pPreview->ReadPixels();
    EXPECT_GT(DominantPixels(preview, 2), 0) << "blue particles";
    EXPECT_EQ(DominantPixels(preview, 1), 0) << "no green ones";
    LvSaveScreenshot(preview, "colors_tab_preview.png");

    // Saved and read back, the type holds the same stops.
    const Stops savedColors = LvTypeColorStops(*type);
    const Stops savedAlphas = LvTypeAlphaStops(*type);
    const fs::path file = fs::path(state.DataHome()) / "colors.lib";
    w.pWindow.reset();
    m_app.SaveLibrary(file.string().c_str());
    ASSERT_EQ(m_app.LoadLibrary(file.string().c_str()), 1);
    m_app.SelectFirstEmitter();
    CEmParticleType* reread = FirstType();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(LvTypeColorStops(*reread), savedColors);
    EXPECT_EQ(LvTypeAlphaStops(*reread), savedAlphas);
    (void)alphaStops;
    m_app.m_bNoDeleteConfirm = 0;
}
