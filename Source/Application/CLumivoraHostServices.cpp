/*
 * Answers the core's requests by passing them on to the toolkit, the application class and the
 * open project. The class holds no state: the stage queries look up the document's model or the
 * main window afresh on each call, so they follow a project change. With nothing open they return
 * null, -1 or false.
 */
#include "CLumivoraHostServices.h"

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CStageModel.h"
#include "CStageView.h"
#include "LFileDialogs.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvMediaChooser.h"
#include "UTickClock.h"

#include <cstdio>
#include <ctime>

namespace
{
CStageModel* StageModel()
{
    // The global is tested first, so m_appLinks is not read before it exists.
    if (!Lv_GlobalExists() || m_appLinks.m_pDoc == nullptr)
        return nullptr;
    return m_appLinks.m_pDoc->GetModel();
}
} // namespace

int CLumivoraHostServices::MessageBox(const std::string& text, int type)
{
    return ::AfxMessageBox(text.c_str(), type);
}

int CLumivoraHostServices::GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path)
{
    return Lv_ChooseMediaFile(fileTypes, path);
}

bool CLumivoraHostServices::IsPressed(unsigned short keyCode)
{
    return CGlowmoteApp::IsPressed(keyCode);
}

uint32_t CLumivoraHostServices::TickCount()
{
    return UTickClock::TickCount();
}

int64_t CLumivoraHostServices::Time()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void CLumivoraHostServices::Log(LvLogLevel level, const std::string& text)
{
    // Only kInfo goes to stderr; every other level interrupts the user with a message box.
    if (level == LvLogLevel::kInfo)
    {
        std::fprintf(stderr, "Lumivora: %s\n", text.c_str());
        return;
    }
    ::AfxMessageBox(text.c_str(), 0);
}

// Points at the model's own array, not a copy, so it must not outlive the model.
CLvObArray* CLumivoraHostServices::GetStageLayers()
{
    CStageModel* model = StageModel();
    return model != nullptr ? &model->m_layers : nullptr;
}

int CLumivoraHostServices::GetCurrentLayerIndex()
{
    CStageModel* model = StageModel();
    return model != nullptr ? model->m_nCurLayer : -1;
}

bool CLumivoraHostServices::IsShowingAlphaView()
{
    // An output draws its own frames on the stage, footage and all, whichever view the stage
    // goes back to once it is written.
    const CStageView* stage = mainWindow != nullptr ? mainWindow->GetStage() : nullptr;
    // Alpha view 1 with outputting 1 gives false.
    return stage != nullptr && stage->m_bAlphaView != 0 && stage->m_bOutputting == 0;
}
