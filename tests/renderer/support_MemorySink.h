// A frame sink that keeps every written frame in memory, top row first, by its number.
#pragma once

#include "IFrameSink.h"

#include <cstdint>
#include <map>
#include <vector>

struct SFrame
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> arrPixels; // top row first

    const uint8_t* At(int x, int y) const { return arrPixels.data() + (size_t(y) * nWidth + x) * 4; }
    std::vector<uint8_t> Pixel(int x, int y) const { return std::vector<uint8_t>(At(x, y), At(x, y) + 4); }
};

class CMemorySink : public IFrameSink
{
public:
    void WriteFrame(const lvmedia::RgbaView& view, int nNumber) override
    {
        SFrame frame{view.m_nWidth, view.m_nHeight, {}};
        for (int y = 0; y < view.m_nHeight; ++y)
        {
            const uint8_t* pRow = view.m_pPixels + view.m_nStride * y;
            frame.arrPixels.insert(frame.arrPixels.end(), pRow, pRow + view.m_nWidth * 4);
        }
        m_mapFrames[nNumber] = std::move(frame);
    }
    void Finish() override { m_bFinished = true; }

    std::map<int, SFrame> m_mapFrames;
    bool m_bFinished = false;
};
