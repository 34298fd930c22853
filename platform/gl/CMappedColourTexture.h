#pragma once
// Memory for an RGBA8 texture that this process maps itself, for the software
// rasterizer: once a fence placed after the drawing has passed, the picture is read straight
// from that memory, without asking the GL. A read through the GL waits until the rasterizer
// has finished everything queued by any context, the next pictures included, whenever the
// texture was drawn into lately; a render that reads every picture waited there most of the
// time. The rasterizer takes the memory only if it recognises it as memory of its own kind;
// where it does not, Make returns nothing and the caller gives the texture ordinary storage.
//
// Construct, use and destroy it with a context of the share group current; delete the texture
// first.
#include "LvGL.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CMappedColourTexture
{
public:
    // Gives the texture (one without storage yet) width x height RGBA8 storage in the memory.
    // Null when the GL cannot take memory from this process: the texture is left without
    // storage, and GL errors are drained.
    static std::unique_ptr<CMappedColourTexture> Make(GLuint nTexture, int width, int height);
    ~CMappedColourTexture();
    CMappedColourTexture(const CMappedColourTexture&) = delete;
    CMappedColourTexture& operator=(const CMappedColourTexture&) = delete;

    // The pixels, bottom row first as the GL counts rows, RowBytes() apart: the rasterizer's
    // own layout, which the drawable checks before anything is read this way.
    const std::uint8_t* Pixels() const { return m_pPixels; }
    std::size_t RowBytes() const { return m_nRowBytes; }

private:
    CMappedColourTexture() = default;

    void* m_pMapping = nullptr;
    std::size_t m_nMappingBytes = 0;
    const std::uint8_t* m_pPixels = nullptr;
    std::size_t m_nRowBytes = 0;
    GLuint m_nMemory = 0;
};
