// The thumbnailer for library and project files: the pictures stored in their thumbnail blocks,
// found by the shared scanner without loading the documents.
#pragma once

#include <QImage>

#include <string>

// Sizes above this are served by the preview generator; the freedesktop "normal" and "large"
// sizes (128 and 256) by the thumbnail generator.
inline constexpr int kQuickLookPreviewAbove = 256;

// Upper bound on the requested size; a larger request is a mistake, not a wish for a bigger image.
inline constexpr int kQuickLookMaxSize = 16384;

// The picture of the file's thumbnail block at its natural size, or a null image when the file
// has nothing to draw (cannot be opened, no block, a truncated block, a project block without a
// picture, a library without templates).
//
// The two are twins that build the same picture along different paths:
//
// | point               | thumbnail                                | preview                       |
// |---------------------|------------------------------------------|-------------------------------|
// | library icon image  | pixels taken as bytes R, G, B, X         | pixels taken as big-endian    |
// |                     |                                          | 32-bit words 0xRRGGBBXX       |
// | project picture     | rows copied bottom-up into a new buffer  | stored rows, then mirrored    |
// |                     |                                          | vertically                    |
//
// Both first exchange bytes 0 and 2 of every stored pixel (stored order is B, G, R).
QImage GenerateThumbnailForURL(const std::string& path);
QImage GeneratePreviewForURL(const std::string& path);

// Scaled down, keeping the aspect ratio, to fit within size x size; a smaller image is kept as is.
QImage FitWithin(const QImage& image, int size);

// The program: "LumivoraQuickLook -s SIZE INPUT OUTPUT.png". Returns the exit status: 0 written,
// 1 nothing to draw or the PNG could not be written (no output file is left), 2 bad arguments.
int RunQuickLook(int argc, const char* const argv[]);
