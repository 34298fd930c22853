// The starter emitter library: a few folders of templates written as short recipes, with
// shapes drawn by code. The application cannot start without a library, so the build makes
// this one and ships it; it is always in the current file format because the current code
// writes it.
#pragma once

#include <string>
#include <vector>

class CEmitterGroup;
class CStarterKit;

// How to look at a template alone: where it sits on a square stage of nStageSize pixels (as
// fractions of the side, 0.5 the centre) and at which frame it shows best.
struct SStarterView
{
    float fX = 0.5f, fY = 0.5f;
    int nStageSize = 300;
    int nBestFrame = 45;
};

struct SStarterTemplate
{
    const char* pszFolder;
    const char* pszName;
    void (*pfnRecipe)(CStarterKit& kit);
    SStarterView view;
};

// Every template in library order, folder by folder.
const std::vector<SStarterTemplate>& Lv_StarterTemplates();
// The view of a template by name; the default view for a name not in the table.
SStarterView Lv_StarterViewOf(const std::string& name);

// Fills the current library of m_app (which must be empty) with the starter shapes and
// templates; their thumbnails are left to the caller. The global generator is reseeded first,
// so every build writes the same bytes.
void Lv_BuildStarterLibrary();

// The library emitter of a template, found by name in the current library; null when absent.
struct SStarterEntry
{
    CEmitterGroup* pFolder = nullptr;
    int nIndex = -1;
};
SStarterEntry Lv_FindStarterTemplate(const std::string& name);
