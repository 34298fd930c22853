/*
 * Estimates how much memory the project's and the library's textures take and shows the figures in
 * kilobytes and megabytes. Run registers the layout if needed and opens the dialog; DoInit then
 * adds up ShapeKilobytes over both stores and writes the sums into the text panes. The figures are
 * computed once at opening, and nothing is read back on closing.
 */
#include "CMemDlg.h"

#include "CDialog.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LControls.h"
#include "LvLibraryStore.h"
#include "LvProjectStore.h"
#include "ULayoutSpecs.h"
#include "UModalScript.h"
#include "UReanimator.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
SPaneSpec MemoryLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 320, 210), "Texture Memory");
    const std::pair<const char*, PaneIDT> rows[] = {{"Project shapes:", CMemDlg::kPaneProjectShapes},
                                                    {"Project total:", CMemDlg::kPaneProjectTotal},
                                                    {"Library shapes:", CMemDlg::kPaneLibraryShapes},
                                                    {"Total:", CMemDlg::kPaneTotal}};
    int y = 16;
    for (const auto& [label, id] : rows)
    {
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, y, 120, 22), label));
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), id, QRect(150, y, 150, 22)));
        y += 28;
    }
    // y is now one row below the last label, so the megabytes stand alone under the total.
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), CMemDlg::kPaneMegabytes, QRect(150, y, 150, 22)));
    U::AddOkCancel(d);
    return d;
}

std::string Kilobytes(std::int64_t kb)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRId64 " KB", kb);
    return text;
}
} // namespace

void CMemDlg::Register()
{
    // Asking the registry first makes repeated calls harmless.
    if (!UReanimator::HasLayout(kResID))
        UReanimator::RegisterLayout(kResID, MemoryLayout);
}

std::int64_t CMemDlg::ShapeKilobytes(const CMultiTexture& shape)
{
    // The first frame's size and depth stand for all frames; a shape with no frames counts as 0.
    const CTexture* first = shape.GetFrameCount() > 0 ? shape.GetFrame(0) : nullptr;
    if (first == nullptr)
        return 0;
    // In 64 bits: 64 frames of 1024 x 1024 at 32 bits already pass 2^31.
    const std::int64_t pixels = std::int64_t(shape.GetFrameCount()) * first->m_nWidth * first->m_nHeight;
    // Bits divided by 8192 are kilobytes, and the second term adds one byte per pixel. Four 256 x
    // 256 frames at 32 bits are 262144 pixels: 1024 + 256 = 1280 KB, or 1536 KB with m_bColor set.
    // Each division drops its remainder, so a small shape can lose a term: one 16 x 16 frame at 32
    // bits gives 1 + 0.
    std::int64_t kb = pixels * first->m_nDepth / 8192 + pixels / 1024;
    if (first->m_bColor)
        kb += pixels / 1024;
    return kb;
}

std::int64_t CMemDlg::CalcProjectTextureSize()
{
    std::int64_t kb = 0;
    // The array holds untyped entries, so each must be a non-null CMultiTexture for the cast and
    // the dereference to hold.
    for (int i = 0; i < m_appProject.m_arrProjShapes.GetSize(); ++i)
        kb += ShapeKilobytes(*static_cast<const CMultiTexture*>(m_appProject.m_arrProjShapes[i]));
    return kb;
}

std::int64_t CMemDlg::CalcLibraryTextureSize()
{
    std::int64_t kb = 0;
    for (int g = 0; g < m_appLibrary.m_arrTextureGroups.GetSize(); ++g)
    {
        const auto* group = static_cast<const CTextureGroup*>(m_appLibrary.m_arrTextureGroups[g]);
        // Shapes are rounded down one by one before they are added, so many tiny ones can sum to
        // less than their real size.
        for (int i = 0; i < group->m_arrShapes.GetSize(); ++i)
            kb += ShapeKilobytes(*static_cast<const CMultiTexture*>(group->m_arrShapes[i]));
    }
    return kb;
}

void CMemDlg::DoInit(LDialogBox& dialog)
{
    const std::int64_t project = CalcProjectTextureSize();
    const std::int64_t library = CalcLibraryTextureSize();
    dialog.FindRequiredPane(kPaneProjectShapes)->SetDescriptor(Kilobytes(project));
    dialog.FindRequiredPane(kPaneProjectTotal)->SetDescriptor(Kilobytes(project));
    dialog.FindRequiredPane(kPaneLibraryShapes)->SetDescriptor(Kilobytes(library));
    // A plain sum: a shape held in both the project and the library is counted twice.
    dialog.FindRequiredPane(kPaneTotal)->SetDescriptor(Kilobytes(project + library));
    char mb[48];
    // 1536 KB reads as "(1.5 MB)".
    std::snprintf(mb, sizeof mb, "(%3.1f MB)", static_cast<double>(project + library) / 1024.0);
    dialog.FindRequiredPane(kPaneMegabytes)->SetDescriptor(mb);
}

void CMemDlg::Run(LCommander* commander)
{
    Register();
    class CRun : public CDialog
    {
        void InitDialog() override { CMemDlg::DoInit(*m_pDialog); }
    } run;
    // The result is ignored because OK and Cancel both just close the dialog.
    run.DoModal(commander, kResID);
}
