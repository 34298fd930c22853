// What the core asks of Lumivora: message boxes and the open dialog of the toolkit, the
// keyboard's modifier keys, the toolkit's tick clock, warnings shown to the user and the
// stage's layers (the project document's model, which the stage pane owns).
#pragma once

#include "CHostServices.h"

class CLumivoraHostServices : public CHostServices
{
public:
    int MessageBox(const std::string& text, int type) override;
    int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) override;
    bool IsPressed(unsigned short keyCode) override;
    uint32_t TickCount() override;
    int64_t Time() override;
    void Log(LvLogLevel level, const std::string& text) override;

    CLvObArray* GetStageLayers() override;
    int GetCurrentLayerIndex() override;
    bool IsShowingAlphaView() override;
};
