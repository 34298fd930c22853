#pragma once
// The demo project on the shown main window, with the window's graph editor.

#include "CGraphView.h"
#include "CMainFrame.h"
#include "support_DemoWindow.h"

class GraphWindowTest : public DemoWindowTest
{
protected:
    GraphWindowTest() : DemoWindowTest({.bShow = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
        {
            m_pGraph = mainWindow->GetGraph();
            ASSERT_NE(m_pGraph, nullptr);
        }
    }

    CGraphView* m_pGraph = nullptr;
};
