// The preview of a project file in the open dialogs of the renderer and the batch front end:
// the thumbnail stored in the project, found by scanning the file, turned upright, fitted into
// the dialog's preview area, with the file's dates below it. The dialogs draw what this gives.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct SPreviewPicture
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> arrRgba; // R, G, B, 255; top row first
};

struct SPreviewRect
{
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// False when the file cannot be read, has no project thumbnail, or its thumbnail is empty.
bool ReadProjectPreview(const std::string& strPath, SPreviewPicture& picture);

// Where the picture goes in the preview area: a wide picture keeps the area's width; any
// other keeps the area's height less 50 pixels (room for the dates) and its aspect.
SPreviewRect FitProjectPreview(int nWidth, int nHeight, const SPreviewRect& area);

// "Created: mm/dd/yyyy" (only when the creation date is known, non-zero) and
// "Modified: mm/dd/yyyy", in local time.
std::vector<std::string> ProjectPreviewDates(std::time_t tCreated, std::time_t tModified);

// Everything an open dialog shows for a project file: the picture, where it goes in the area,
// and the file's dates. False when the file shows no picture.
struct SProjectFilePreview
{
    SPreviewPicture picture;
    SPreviewRect fit;
    std::vector<std::string> arrDates;
};
bool ReadProjectFilePreview(const std::string& strPath, const SPreviewRect& area,
                            SProjectFilePreview& preview);

// The range of frames a project plays and renders by default (its play range), counted from 1,
// read without loading the project: the two numbers stored just before its picture block.
// False for a file that is not a project, one older than the range (version 11), or one whose
// numbers are no range.
struct SProjectFrameRange
{
    int nFirst = 1;
    int nLast = 1;
};
bool ReadProjectFrameRange(const std::string& strPath, SProjectFrameRange& range);
