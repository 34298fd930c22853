/*
 * Turns templates of the current library into pictures: single frames, thumbnails and a contact
 * sheet. Lv_RenderStarterTemplate does the drawing, on a new stage for each call, and the
 * thumbnail and sheet functions call it for one best frame per template. Pixels travel as RGBA
 * with the bottom row first, up to the conversion for thumbnails. The library must be filled
 * beforehand, as templates are found through it by name.
 */
#include "StarterRender.h"

#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CStarterStage.h"
#include "LvLibraryStore.h"
#include "StarterLibrary.h"

#include <algorithm>
#include <cstring>

namespace
{
// Visits templates folder by folder, in library order. fn may change a template but must not add
// or remove any, since the loops walk the live arrays.
template <class TFn>
void ForEachLibraryTemplate(TFn fn)
{
    for (int f = 0; f < m_appLibrary.m_arrEmitterGroups.GetSize(); ++f)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[f]);
        for (int i = 0; i < folder->m_arrEmitterTypes.GetSize(); ++i)
            fn(*folder->GetEmitterType(i));
    }
}
} // namespace

std::vector<SStarterPicture> Lv_RenderStarterTemplate(const std::string& name, const std::vector<int>& frames)
{
    const SStarterView view = Lv_StarterViewOf(name);
    const int side = view.nStageSize;
    CStarterStage stage(side, side);
    CLayer& layer = stage.AddLayer("Preview");
    // Place counts from the centre of the stage, so 0.5 becomes 0. Campfire's 0.85 on a side of
    // 300 becomes 105.
    stage.Place(layer, name, (view.fX - 0.5f) * static_cast<float>(side),
                (view.fY - 0.5f) * static_cast<float>(side));
    std::vector<SStarterPicture> pictures;
    // An empty list gives -1, so nothing is rendered and the result is empty.
    const int last = frames.empty() ? -1 : frames.back();
    size_t next = 0;
    for (int frame = 0; frame <= last; ++frame)
    {
        // Rendered even when the frame is not asked for, because each frame of the simulation
        // builds on the one before.
        std::vector<uint8_t> rgba = stage.Render(frame);
        // One pass over both sequences, so frames must rise strictly: a repeated or smaller number
        // would never match and would block those after it.
        if (next < frames.size() && frames[next] == frame)
        {
            pictures.push_back({side, side, std::move(rgba)});
            ++next;
        }
    }
    return pictures;
}

void Lv_RenderStarterThumbnails()
{
    ForEachLibraryTemplate([](CEmitterType& type) {
        const std::string name(type.m_strName);
        // front() is valid because one frame number from 0 up yields exactly one picture.
        const SStarterPicture picture =
            Lv_RenderStarterTemplate(name, {Lv_StarterViewOf(name).nBestFrame}).front();
        const std::vector<uint8_t> bgra =
            Lv_ThumbnailFromFrame(picture.rgba, picture.nWidth, picture.nHeight);
        // A second run reuses the buffer already there. The converted picture must fit into
        // kThumbnailBytes.
        if (type.m_pThumbnail == nullptr)
            type.m_pThumbnail = new unsigned char[CEmitterType::kThumbnailBytes];
        std::memcpy(type.m_pThumbnail, bgra.data(), bgra.size());
    });
}

SStarterPicture Lv_PictureGrid(const std::vector<SStarterPicture>& cells, int columns, int cellWidth,
                               int cellHeight)
{
    // Rounds up so that a last, partly filled row counts: 21 cells in 5 columns need 5 rows.
    // columns must be at least 1.
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    SStarterPicture sheet{columns * cellWidth, rows * cellHeight, {}};
    sheet.rgba.assign(static_cast<size_t>(sheet.nWidth) * static_cast<size_t>(sheet.nHeight) * 4, 40);
    for (size_t k = 0; k < cells.size(); ++k)
    {
        const SStarterPicture& c = cells[k];
        const int cx = static_cast<int>(k) % columns, cy = static_cast<int>(k) / columns;
        // Nearest-pixel scaling into the cell, a one-pixel grey line between cells; the
        // sheet's rows run from the bottom like the frames'.
        for (int y = 1; y < cellHeight; ++y)
        {
            // Turns the row over: with a frame 300 high and cells of 100, y = 1 reads row 296 and
            // y = 99 reads row 2.
            const int sy = c.nHeight - 1 - y * c.nHeight / cellHeight; // from the top of the frame
            const int outY = sheet.nHeight - 1 - (cy * cellHeight + y);
            for (int x = 1; x < cellWidth; ++x)
            {
                const int sx = x * c.nWidth / cellWidth;
                const size_t from =
                    static_cast<size_t>(sy) * static_cast<size_t>(c.nWidth) + static_cast<size_t>(sx);
                const size_t to = static_cast<size_t>(outY) * static_cast<size_t>(sheet.nWidth) +
                                  static_cast<size_t>(cx * cellWidth + x);
                // Copies colour only; alpha is then set to opaque, whatever the frame held.
                std::memcpy(&sheet.rgba[to * 4], &c.rgba[from * 4], 3);
                sheet.rgba[to * 4 + 3] = 255;
            }
        }
    }
    return sheet;
}

SStarterPicture Lv_StarterContactSheet(int columns, int cell)
{
    std::vector<SStarterPicture> cells;
    ForEachLibraryTemplate([&](CEmitterType& type) {
        const std::string name(type.m_strName);
        cells.push_back(Lv_RenderStarterTemplate(name, {Lv_StarterViewOf(name).nBestFrame}).front());
    });
    return Lv_PictureGrid(cells, columns, cell, cell);
}
