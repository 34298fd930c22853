// What the editors keep between uses: the graph editor's selected row and reference curves,
// and the copy buffers of the colour widgets. Part of m_app, reached through m_appEdit.
#pragma once

#include "CLvObArray.h"

class CLvObject;

class CLvEditBuffers
{
public:
    CLvEditBuffers(const CLvEditBuffers&) = delete;
    CLvEditBuffers& operator=(const CLvEditBuffers&) = delete;

    // Graph editor: the selected row's property code and keys, and the reference curves.
    int m_nGraphProperty = -1;
    int m_nRefCodeA = -1;
    int m_nRefCodeB = -1;
    int m_nRefCodeLifeA = -1;
    int m_nRefCodeLifeB = -1;
    CLvObArray* m_pGraphKeys = nullptr; // not owned
    CLvObArray m_arrRefCurveA;          // reference curves own their keys
    CLvObArray m_arrRefCurveB;
    CLvObArray m_arrRefCurveLifeA;
    CLvObArray m_arrRefCurveLifeB;
    // Copy buffers of the colour widgets (owned).
    CLvObArray m_arrGradientCopy;
    CLvObject* m_pColorCopy = nullptr;
    unsigned char m_bCopyIsAlpha = 0;

protected:
    // Only the one global state object holds this part.
    CLvEditBuffers() = default;
    ~CLvEditBuffers() = default;
};

// The editors' part of m_app; usable once CLvGlobal::Create has run.
extern CLvEditBuffers& m_appEdit;
