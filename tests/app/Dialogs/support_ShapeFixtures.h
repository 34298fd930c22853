// Pictures, sequences and movies the shape import tests read, made by code in a scratch folder.
#pragma once

#include <cstdint>
#include <string>

#include "MediaTypes.h"

class StShapeFixtureDir
{
public:
    StShapeFixtureDir();
    ~StShapeFixtureDir();
    StShapeFixtureDir(const StShapeFixtureDir&) = delete;
    StShapeFixtureDir& operator=(const StShapeFixtureDir&) = delete;
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// A w x h picture: a colour gradient whose alpha falls from 255 at the left to 0 at the right
// when alpha is set, over a background of bg (the bottom-left pixel is bg).
lvmedia::RgbaImage LvShapeTestPicture(int w, int h, bool alpha, std::uint8_t bg = 0);
// A flat picture of one colour.
lvmedia::RgbaImage LvFlatPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 std::uint8_t a = 255);
void LvWritePng(const std::string& path, const lvmedia::RgbaImage& picture);
// A movie (lossless, 30 fps) whose frame n is flat grey 10 + 20 n.
void LvWriteGreyMovie(const std::string& path, int frames, int w, int h);
std::uint8_t LvGreyOfMovieFrame(int n);
// A PNG of a header alone that claims w x h pixels (valid signature and checksum).
void LvWritePngHeaderOnly(const std::string& path, std::uint32_t w, std::uint32_t h);
// A TIFF whose directory claims w x h grey pixels and whose strip holds a few bytes.
void LvWriteTiffHeaderOnly(const std::string& path, std::uint32_t w, std::uint32_t h);
// Bytes written as they stand.
void LvWriteBytes(const std::string& path, const std::string& bytes);
