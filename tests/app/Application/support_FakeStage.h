// A stand-in for the stage view as the project settings dialog sees it.
#pragma once

#include "CProjectSettings.h"
#include "CStageModel.h"

class FakeSettingsStage : public IProjectSettingsStage
{
public:
    CStageModel& GetStageModel() override { return m_model; }
    SStageGuides GetGuides() const override { return m_guides; }
    void SetGuides(const SStageGuides& guides) override
    {
        m_guides = guides;
        ++m_nGuidesSet;
    }
    bool IsAccumWeak() const override { return m_bAccumWeak; }

    CStageModel m_model;
    SStageGuides m_guides;
    bool m_bAccumWeak = false;
    int m_nGuidesSet = 0;
};
