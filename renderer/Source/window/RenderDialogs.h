// The options dialog and the about box of LvRender.
#pragma once

#include "CRenderSettings.h"
#include "LDialogBox.h"

#include <string>

// Hardware acceleration (shown, never changed), the append-extension byte (changed at once),
// the image quality 1..5, and the line adjustment of the read-back.
class COptionsDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("opdl");
    explicit COptionsDlg(const SPaneSpec& spec);

    // Shows the settings' values; the dialog then changes the append-extension byte and the
    // line-adjust values in place.
    void SetSettings(CRenderSettings* pSettings, LCommander* pLineAdjustSuper);
    void ListenToMessage(MessageT message, void* ioParam) override;
    int GetQuality() const;

    // " Min.", " Low", " Normal", " High", " Max." for 1..5.
    static const char* QualityName(int nQuality);

private:
    void DoLineAdjust();

    CRenderSettings* m_pSettings = nullptr;
    LCommander* m_pLineAdjustSuper = nullptr;
};

// Runs the options dialog over the settings: OK takes the quality; Cancel puts back the
// hardware and append-extension bytes (line-adjust changes stay).
void DoOptionsDlg(LCommander* super, CRenderSettings& settings);

// "version a.b.c - 14 Dec 2026": a four-part version loses a fourth part of 0, keeps one of
// 1..99 and shows one above 99 as " beta " and d - 100.
std::string RenderVersionText(const std::string& strVersion, const std::string& strBuildDate);
void ShowAboutBox(LCommander* super);
