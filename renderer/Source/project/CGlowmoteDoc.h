// The renderer's project document: it reads project files and never writes them. A read
// takes the project's scene (shapes, emitter templates, layers) and its settings, and then
// lets every choice made on the command line, in the window or in a settings file win
// through the override bytes.
#pragma once

#include "CLvObArray.h"
#include "CLvString.h"
#include "CRenderSettings.h"

#include <string>

class CLvArchive;

// The project's values that the render settings do not hold.
struct SProjectValues
{
    int nVersion = 0; // 9..16
    int nBgRed = 0, nBgGreen = 0, nBgBlue = 0;
    int nFps = 30;
    int nFpsHundredths = 0;
    float fBlurLength = 0.0f;
    float fBlurAlpha = 0.0f;
    int nStageBlur = 0;
    int nNoErase = 0; // trails: frames are drawn over the previous one
    int nThumbWidth = 0;
    int nThumbHeight = 0;
};

enum class EProjectRead
{
    kRead,
    kCannotOpen,
    kNotProject, // "Not a valid Lumivora Project file!"
    kDamaged,    // the archive failed part-way (cut short, unknown class, bad layout)
};

class CGlowmoteDoc
{
public:
    CGlowmoteDoc() = default;
    virtual ~CGlowmoteDoc();
    CGlowmoteDoc(const CGlowmoteDoc&) = delete;
    CGlowmoteDoc& operator=(const CGlowmoteDoc&) = delete;

    // Reads the project file into the document, the global state's project arrays and the
    // settings, then applies the settings' override bytes. A file that cannot be opened or is
    // not a project changes nothing; a damaged one leaves the scene empty and the settings as
    // they were. strError gets the reason for every result but kRead.
    EProjectRead Load(const std::string& strPath, CRenderSettings& settings, std::string& strError);

    // Deletes the project's layers, shapes and emitter templates (their owners delete them).
    void DeleteContents();

    const SProjectValues& Values() const { return m_values; }

    CLvString m_strNotes;
    unsigned char m_bModified = 0;
    CLvObArray m_arrLayers; // CLayer, owned

private:
    void Serialize(CLvArchive& ar, CRenderSettings& settings);
    void LoadThumbnail(CLvArchive& ar);

    SProjectValues m_values;
};

// The version a project file's first string stands for; 0 for any other text.
int ProjectVersionOf(const std::string& strMagic);
