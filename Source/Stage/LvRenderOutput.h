// The rules of a render output that need no window: which output types there are and what
// each can carry, how the output file's name becomes the names of the frames, and the command
// line a render handed to LvRender gets.
#pragma once

#include "LvUiTypes.h"
#include "MediaTypes.h"
#include "NumberedFiles.h"

#include <optional>
#include <string>
#include <vector>

struct SOutputTypeInfo
{
    FourCharCode nFileType; // the output-type dialog's answer ("PNGf")
    lvmedia::OutputType eType;
    const char* pszExtension; // ".png", always lower case
    bool bAlpha;              // images: an alpha channel can be written
    bool bCompress;           // the compress box applies (Targa, TIFF, SGI)
    bool bQuality;            // the JPEG quality slider applies
};

// Null for a type outside the nine output types.
const SOutputTypeInfo* Lv_FindOutputType(FourCharCode fileType);

// The output path of a render handed to LvRender, which tells the type by the extension as it
// is written: the extension is appended, or when it is there in another case replaced by the
// lower-case one.
std::string Lv_HandOffOutputPath(const std::string& path, const std::string& extension);

// A sequence's file name split as LvRender splits it, so that the question, the files written and
// the notice of names agree whichever program writes: the extension is what follows the last dot
// of the chosen name, dot included, and the base everything before it ("shot.v2.tga":
// "shot.v2", ".tga"). A dot that starts the name does not count (".hidden" has no extension).
struct SOutputName
{
    std::string strBase;
    std::string strExt;
};
SOutputName Lv_SplitOutputName(const std::string& fileName);
// The name the file dialog proposes for an output of the type with this extension, from the
// last output's name: an extension of one of the output types there gives way to this one
// ("rwl.png" as TIFF: "rwl.tif"), any other name gets it after its own ("shot.v2": "shot.v2.tif");
// no last name, no name.
std::string Lv_OutputNameForType(const std::string& lastName, const std::string& extension);
// "shot0001.tga"; a single image has no number.
std::string Lv_OutputFrameName(const SOutputName& name, int number, bool single);

// Why the frames cannot be written under these names (the longest name a frame up to
// lastNumber gets is longer than the folder's file system allows, or its path longer than a
// path can be); nothing when they can.
std::optional<std::string> Lv_CheckOutputNames(const std::string& folder, const SOutputName& name,
                                               int lastNumber, bool single);

// The files of the output that exist, of the frames numbered first to last (1-based): what
// the output would replace.
std::vector<SNumberedFile> Lv_ExistingOutputFiles(const std::string& folder, const SOutputName& name,
                                                  int first, int last, bool single);

// What a render handed to LvRender is told. Frames are 0-based here and 1-based on the
// command line.
struct SHandOffRequest
{
    std::string strProject;
    std::string strOutput;
    int nStart = 0, nEnd = 0;
    bool bSaveAlpha = false;
    int nAlphaStep = 0; // the output dialog's threshold step, 0..20
    bool bKeepBlack = false;
    bool bAdditiveAlpha = false;
    bool bFields = false;
    bool bUpperFieldFirst = false;
    bool bBlur = false;
    bool bHQBlur = false;
    bool bSingle = false;          // "Current frame only": the still takes the output's name, no number
    std::string strCompressorFile; // a movie's codec; empty for images
};

// One argument each, never a line for a shell: a path with quotes, blanks or "$(...)" stays
// one argument and is only ever a path to LvRender.
std::vector<std::string> Lv_HandOffArguments(const SHandOffRequest& request);
