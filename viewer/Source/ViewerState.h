// Everything Lumiscope knows about what it shows: the one layer with its emitter and test
// deflector, the zoom, repeat, blur and pause settings, the open library and the shown
// emitter's place in it, the background picture and the capture buffer. The pane, the
// commands and the capture all read and write this one object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CLvString.h"

class CLayer;
class CEmitter;
class CDeflector;

constexpr float ZOOMVALS[] = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
constexpr int REPEATVALS[] = {1, 2, 4, 6, 8};           // seconds of pause before an emitter restarts
constexpr float fDefY[] = {0.0f, 10.0f, 50.0f, 100.0f}; // end heights of the test deflector

constexpr int kZoomCount = static_cast<int>(sizeof(ZOOMVALS) / sizeof(ZOOMVALS[0]));
constexpr int kRepeatCount = static_cast<int>(sizeof(REPEATVALS) / sizeof(REPEATVALS[0]));
constexpr int kDeflectorCount = static_cast<int>(sizeof(fDefY) / sizeof(fDefY[0]));

// The background picture: 400 x 400 pixels of R, G, B bytes, bottom row first.
constexpr int kPictureSide = 400;
constexpr std::size_t kPictureBytes = static_cast<std::size_t>(kPictureSide) * kPictureSide * 3;

// The title is a fixed 256-byte buffer in every build of the viewer.
constexpr std::size_t kMaxTitleChars = 255;

struct CViewerState
{
    CLayer* m_pLayer = nullptr;         // owned
    CEmitter* m_pEmitter = nullptr;     // owned, also in the layer's emitters
    CDeflector* m_pDeflector = nullptr; // owned, also in the layer's deflectors
    float m_fZoom = 1.0f;
    int m_nCurrZoomIndex = 2;
    int m_nRepeat = 2;
    int m_nCurrRepeatIndex = 1;
    int m_bBlur = 0;
    int m_bDeflect = 0;
    int m_bNoErase = 0;
    int bPaused = 0;
    int bFullScreen = 0;
    int bCursorVisible = 1;
    int m_SearchVisible = 0;
    int mHaveOpenLib = 0;
    float mColor = 0.0f; // background grey level last chosen
    int m_nWidth = 600, m_nHeight = 600;
    int m_nDefIndex = -1;
    std::string lastOpenFile;
    int lastEmitterGroup = 0, lastEmitterType = 0;
    CLvString m_strEmitterName;
    CLvString m_strLibraryName; // the display name: the file name of the open library
    int m_nIndex = 0, m_nTotal = 0;
    std::string strWindowTitle;
    std::vector<uint8_t> pBits = std::vector<uint8_t>(kPictureBytes, 0);

    // Capture.
    int m_nCaptureWidth = 600;
    int m_nCaptureFrame = 0;
    std::vector<uint8_t> m_pFrame; // m_nCaptureWidth x m_nHeight x 3, bottom row first
    int nStartPos = 0;
};
