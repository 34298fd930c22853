// Starts Lumiscope the way a returning user does: preferences naming the starter library,
// the search index and those preferences in a scratch folder. The first start's "Rebuild
// Index" alert is answered by the modal script.
#pragma once

#include "CBasicApp.h"
#include "CViewerPrefs.h"
#include "UModalScript.h"
#include "support_viewer.h"

#include <string>

// Returns whether the "Rebuild Index" alert came up; indexState "YES" skips it.
inline bool StartOnStarter(CBasicApp& app, const StScratchFolder& files, const std::string& indexState = {})
{
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = true;
    prefs.m_strLastLibrary = LV_STARTER_LIBRARY;
    prefs.m_strIndexState = indexState;
    std::string error;
    prefs.Write(files.File("Lumiscope.prefs"), error);
    app.m_strIndexFolder = files.File("index/");
    StModalScript script;
    app.StartUp(files.File("Lumiscope.prefs"), LV_VIEWER_PICTURE);
    bool alert = false;
    for (const SShownDialog& shown : UModalScript::Shown())
        for (const auto& [pane, text] : shown.mapTexts)
            alert = alert || text.find("Rebuild Index") != std::string::npos;
    return alert;
}
