/*
 * Keeps the one global pointer through which message boxes, key tests and other host requests
 * reach the installed services, with a console object standing in while it is null.
 */
#include "CHostServices.h"

#include "CConsoleHostServices.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"

namespace
{

CHostServices* gHostServices = nullptr;

CHostServices& ConsoleDefault()
{
    // Built on first use, so its tick count starts then.
    static CConsoleHostServices console;
    return console;
}

} // namespace

float CHostServices::GetFps()
{
    if (!Lv_GlobalExists())
        return 30.0f;
    // Settings of 29 and 97 give 29.97.
    return static_cast<float>(m_appSettings.m_nFps) +
           static_cast<float>(m_appSettings.m_nFpsHundredths) / 100.0f;
}

int Lv_DefaultMessageBoxAnswer(int type)
{
    return type == kMsgBoxYesNo ? kMsgBoxCancel : kMsgBoxOK;
}

CHostServices& Lv_GetHostServices()
{
    return gHostServices ? *gHostServices : ConsoleDefault();
}

void Lv_SetHostServices(CHostServices* services)
{
    gHostServices = services;
}

int AfxMessageBox(const std::string& text, int type)
{
    return Lv_GetHostServices().MessageBox(text, type);
}

bool IsPressed(unsigned short keyCode)
{
    return Lv_GetHostServices().IsPressed(keyCode);
}

StHostServices::StHostServices(CHostServices& services) : m_pPrevious(gHostServices)
{
    gHostServices = &services;
}

StHostServices::~StHostServices()
{
    // Nested scopes must end in reverse order; a null previous pointer brings the console default
    // back.
    gHostServices = m_pPrevious;
}
