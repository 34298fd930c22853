// The renderer's output files: the names of numbered stills and of the movie, and the sinks
// that write them through the media layer.
#pragma once

#include "IFrameSink.h"
#include "NumberedFiles.h"
#include "PathForms.h" // AddExtension

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SOutputSpec
{
    std::string strPath;    // the output path as chosen
    uint32_t nFileType = 0; // four-character type actually written
    bool bAppendExtension = true;
    bool bSingle = false;  // one still, named without a number (-single)
    bool bAlpha = false;   // keep the alpha channel (where the type carries one)
    int nImageQuality = 4; // 1..5, JPEG only
    int nWidth = 0;        // the stage size
    int nHeight = 0;
    int nFps = 30;
    int nHundredths = 0;
    std::vector<uint8_t> arrCompressor; // kept compressor settings; empty: the defaults
};

// A still's path: the output path cut at the last '.' of its file name (a dot in a folder
// name does not count), the 1-based frame number as "%04d", and with the append byte set the
// type's extension. Throws std::runtime_error when the name is longer than a file name can be.
std::string StillFramePath(const std::string& strOutputPath, int nNumber, uint32_t nFileType,
                           bool bAppendExtension);
// A still written alone (-single): the name StillFramePath gives without its number, or with
// the append byte clear the output path itself. Throws as StillFramePath does.
std::string SingleStillPath(const std::string& strOutputPath, uint32_t nFileType, bool bAppendExtension);
// The movie's path: the output path, with ".mov" appended when the append byte is set.
std::string MoviePath(const std::string& strOutputPath, bool bAppendExtension);

// The files of the output that exist already, of the frames numbered nFirst to nLast (1-based):
// the numbered stills of that range, or the movie. In the order of their numbers.
std::vector<SNumberedFile> ExistingOutputFiles(const SOutputSpec& spec, long long nFirst, long long nLast);
// Why the output's names cannot be made: a name too long to take its number or its extension
// (PathForms.h's WhyNoRoomForExtension); "" when they can.
std::string OutputNameTooLong(const SOutputSpec& spec, long long nLast);
// Why the output may not be written over what is there, in the writers' words; "" when it
// may. Asked before anything is rendered, as the names are known then.
std::string RefusedOutputFiles(const SOutputSpec& spec, long long nFirst, long long nLast);

// The media layer's output type of a four-character file type; a type it does not know is
// taken for the movie, as OpenFrameSink takes it.
lvmedia::OutputType RenderOutputType(uint32_t nFileType);

// Opens the output before the first frame (a movie file is created at once). Throws
// lvmedia::MediaError or std::runtime_error with the reason.
std::unique_ptr<IFrameSink> OpenFrameSink(const SOutputSpec& spec);
