// The thumbnailer for library and project files: the pictures stored in their thumbnail blocks,
// found by the shared scanner without loading the documents.
#pragma once

#include "LvThumbnailScanner.h"

#include <QImage>

#include <string>

// How much of a file the generators search for the thumbnail block: the first and the last
// 8 MiB. File managers run the thumbnailer on every file of a folder, so a large file that is
// not ours (a movie, a disk image) must be given up on at once, not read to its end. A library
// keeps its icons last, up to 9,216 bytes a template (the tail holds those of about 900), and a
// project keeps its picture and some 80 bytes of settings last.
inline constexpr LvThumbnailSearchBounds kQuickLookSearch{8u << 20, 8u << 20};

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
