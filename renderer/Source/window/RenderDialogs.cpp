/*
 * Runs the options and about dialogs and builds the version line the latter shows. The options
 * dialog edits the caller's CRenderSettings through a pointer: some controls write to it while the
 * dialog is open, whereas the quality is stored only on OK. DoOptionsDlg therefore keeps copies of
 * two flags to put back on Cancel. SetSettings must run before the controls have any effect, since
 * messages are only passed to the base class until then.
 */
#include "RenderDialogs.h"

#include "BuildInfo.h"
#include "CDialog.h"
#include "CLineAdjDlg.h"
#include "LControls.h"
#include "RenderLayouts.h"
#include "UReanimator.h"

#include <algorithm>
#include <cstdio>
#include <vector>

COptionsDlg::COptionsDlg(const SPaneSpec& spec) : LDialogBox(spec) {}

// A quality outside 1 to 5 takes the nearest name, so 0 gives the first and 9 the last, and the
// index stays within the table.
const char* COptionsDlg::QualityName(int nQuality)
{
    static const char* const NAMES[] = {" Min.", " Low", " Normal", " High", " Max."};
    return NAMES[std::clamp(nQuality, 1, 5) - 1];
}

int COptionsDlg::GetQuality() const
{
    return const_cast<COptionsDlg*>(this)->FindRequiredPane<LControl>(kQualitySlider)->GetValue();
}

void COptionsDlg::SetSettings(CRenderSettings* pSettings, LCommander* pLineAdjustSuper)
{
    m_pSettings = pSettings;
    m_pLineAdjustSuper = pLineAdjustSuper;
    // Filling the controls must not come back through ListenToMessage as if the user had changed
    // them; m_pSettings is already set, so those messages would be acted on.
    StStopListening quiet(this);
    FindRequiredPane<LControl>(kHardwareBox)->SetValue(pSettings->m_bHardwareGL ? 1 : 0);
    FindRequiredPane<LControl>(kAppendExtensionBox)->SetValue(pSettings->m_bAppendExtension ? 1 : 0);
    FindRequiredPane<LControl>(kQualitySlider)->SetValue(pSettings->m_nImageQuality);
    FindRequiredPane(kQualityValue)->SetDescriptor(QualityName(pSettings->m_nImageQuality));
    // The line adjustment opens only once its dialog is there to open.
    LPane* lineAdjust = FindRequiredPane(kLineAdjustButton);
    UReanimator::HasLayout(CLineAdjDlg::kResID) ? lineAdjust->Enable() : lineAdjust->Disable();
}

void COptionsDlg::DoLineAdjust()
{
    // The dialog works on copies of the four values, so leaving it with anything but OK changes no
    // setting.
    CLineAdjDlg dlg;
    dlg.m_nHorizontal = m_pSettings->m_nReadOffsetX;
    dlg.m_nVertical = m_pSettings->m_nReadOffsetY;
    dlg.m_bHorizontalOn = m_pSettings->m_bLineAdjustA ? 1 : 0;
    dlg.m_bVerticalOn = m_pSettings->m_bLineAdjustB ? 1 : 0;
    if (dlg.DoModal(m_pLineAdjustSuper, CLineAdjDlg::kResID) != kDialogOK)
        return;
    m_pSettings->m_nReadOffsetX = dlg.m_nHorizontal;
    m_pSettings->m_nReadOffsetY = dlg.m_nVertical;
    m_pSettings->m_bLineAdjustA = dlg.m_bHorizontalOn != 0;
    m_pSettings->m_bLineAdjustB = dlg.m_bVerticalOn != 0;
}

void COptionsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (m_pSettings)
    {
        if (message == kAppendExtensionBox)
            m_pSettings->m_bAppendExtension =
                FindRequiredPane<LControl>(kAppendExtensionBox)->GetValue() != 0;
        else if (message == kQualitySlider)
            FindRequiredPane(kQualityValue)->SetDescriptor(QualityName(GetQuality()));
        else if (message == kLineAdjustButton)
            DoLineAdjust();
    }
    LDialogBox::ListenToMessage(message, ioParam);
}

void DoOptionsDlg(LCommander* super, CRenderSettings& settings)
{
    // Kept for Cancel, because the append box writes its setting as soon as it is clicked.
    const bool bHardware = settings.m_bHardwareGL;
    const bool bAppend = settings.m_bAppendExtension;
    StDialogHandler handler(kOptionsDialogID, super);
    auto* dialog = dynamic_cast<COptionsDlg*>(handler.GetDialog());
    if (!dialog)
        return;
    dialog->SetSettings(&settings, &handler);
    dialog->Select();
    for (;;)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_OK)
        {
            // The slider has only updated its label until now, so Cancel has no quality to
            // restore.
            settings.m_nImageQuality = dialog->GetQuality();
            return;
        }
        if (message == msg_Cancel)
        {
            settings.m_bHardwareGL = bHardware;
            settings.m_bAppendExtension = bAppend;
            return;
        }
    }
}

std::string RenderVersionText(const std::string& strVersion, const std::string& strBuildDate)
{
    std::vector<std::string> parts;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nDot = strVersion.find('.', nStart);
        parts.push_back(strVersion.substr(nStart, nDot - nStart));
        if (nDot == std::string::npos)
            break;
        nStart = nDot + 1;
    }
    std::string strShown = strVersion.empty() ? "1.0.0.0" : strVersion;
    if (parts.size() == 4)
    {
        const std::string strHead = parts[0] + "." + parts[1] + "." + parts[2];
        const int d = std::atoi(parts[3].c_str());
        strShown = d == 0    ? strHead
                   : d <= 99 ? strHead + "." + std::to_string(d)
                             : strHead + " beta " + std::to_string(d - 100);
    }
    const std::string strDate = strBuildDate.empty() ? std::string() : " - " + strBuildDate;
    char text[256];
    // Text beyond 255 characters is cut off, and the result is still terminated.
    std::snprintf(text, sizeof text, "version %s %s", strShown.c_str(), strDate.c_str());
    return text;
}

namespace
{
class CAboutBox : public CDialog
{
public:
    void InitDialog() override
    {
        m_pDialog->FindRequiredPane(kVersionText)
            ->SetDescriptor(RenderVersionText(LvBuildVersion(), LvBuildDate()));
    }
};
} // namespace

void ShowAboutBox(LCommander* super)
{
    CAboutBox box;
    box.DoModal(super, kAboutBoxID);
}
