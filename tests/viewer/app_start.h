// Starts Lumiscope the way a returning user does: preferences naming the starter library,
// the search index and those preferences in a scratch folder. The first start's "Rebuild
// Index" alert is answered by the modal script.
#pragma once

#include "CBasicApp.h"
#include "CMessageDlg.h"
#include "CViewerPrefs.h"
#include "LDialogBox.h"
#include "UModalScript.h"
#include "support_viewer.h"

#include <string>

// What the alert showed: its title, its buttons' labels and whether Cancel could be seen.
struct SAlertSeen
{
    std::string strTitle, strOK, strText;
    bool bCancelVisible = false;
    bool bSeen = false;
};

// Returns whether the "Rebuild Index" alert came up; indexState "YES" skips it.
inline bool StartOnStarter(CBasicApp& app, const StScratchFolder& files, const std::string& indexState = {},
                           SAlertSeen* seen = nullptr)
{
    CViewerPrefs prefs;
    prefs.m_bHasLibrary = true;
    prefs.m_strLastLibrary = LV_STARTER_LIBRARY;
    prefs.m_strIndexState = indexState;
    std::string error;
    prefs.Write(files.File("Lumiscope.prefs"), error);
    app.m_strIndexFolder = files.File("index/");
    StModalScript script;
    if (seen != nullptr)
    {
        SModalAnswer alert;
        alert.nResID = kMessageDialogID;
        SModalStep look;
        look.action = [seen](LDialogBox& d) {
            seen->bSeen = true;
            seen->strTitle = d.GetTitle();
            seen->strText = d.FindRequiredPane<LPane>(LvFourCC("mesg"))->GetDescriptor();
            seen->strOK = d.FindRequiredPane<LPane>(LvFourCC("okay"))->GetDescriptor();
            seen->bCancelVisible = d.FindRequiredPane<LPane>(LvFourCC("canc"))->IsVisible();
        };
        alert.arrSteps.push_back(look);
        SModalStep click;
        click.nClickPane = LvFourCC("okay");
        alert.arrSteps.push_back(click);
        UModalScript::PushAnswer(alert);
    }
    app.StartUp(files.File("Lumiscope.prefs"), LV_VIEWER_PICTURE);
    bool alert = false;
    for (const SShownDialog& shown : UModalScript::Shown())
        for (const auto& [pane, text] : shown.mapTexts)
            alert = alert || text.find("Rebuild Index") != std::string::npos;
    return alert;
}
