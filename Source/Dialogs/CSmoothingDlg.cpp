/*
 * Smooths an emitter's recorded path while a slider moves. SetUp copies the emitter's keys, and
 * each slider message runs Smooth from those untouched copies into the live keys, then calls the
 * redraw callback. Because the source is never the smoothed path, moves of the slider do not add
 * up. The emitter is not owned and must stay alive as long as slider messages can arrive.
 */
#include "CSmoothingDlg.h"

#include <algorithm>
#include <string>

#include "CEmitter.h"
#include "CKey.h"
#include "LControls.h"
#include "LException.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec Layout()
{
    using U = ULayoutSpecs;
    using D = CSmoothingDlg;
    SPaneSpec d = U::Pane(D::class_ID, kPaneIDNone, QRect(0, 0, 380, 130), "Smooth Recorded Path");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 90, 22), "Smoothing:"));
    SPaneSpec slider = U::Pane(LvFourCC("slid"), D::kPaneSlider, QRect(112, 20, 200, 24));
    slider.nMin = D::kMinWindow;
    slider.nMax = D::kMaxWindow;
    // The slider starts at 1, the window that leaves the path as recorded, in step with the text
    // of the number pane.
    slider.nValue = D::kMinWindow;
    d.arrSubPanes.push_back(slider);
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), D::kPaneNumber, QRect(320, 22, 40, 22), "1"));
    SPaneSpec ok = U::Pane(LvFourCC("push"), LvFourCC("okay"), QRect(276, 86, 88, 28), "OK");
    ok.nMessage = msg_OK;
    ok.nFlags = kButtonDefault;
    d.arrSubPanes.push_back(ok);
    return d;
}

CKey* KeyAt(const CLvObArray& keys, int i)
{
    return static_cast<CKey*>(keys[i]);
}
} // namespace

CSmoothingDlg::CSmoothingDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CSmoothingDlg::~CSmoothingDlg()
{
    DeleteRecorded();
}

void CSmoothingDlg::Register()
{
    URegistrar::RegisterClass<CSmoothingDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, Layout);
}

void CSmoothingDlg::Smooth(const CLvObArray& recorded, CLvObArray& path, int n, int startFrame)
{
    const int count = std::min(recorded.GetSize(), path.GetSize());
    // With a window of 0 the average would read one key past the last copy.
    n = std::max(n, 1);
    // All positions go back to the recorded ones first, so keys that the averaging below skips do
    // not keep values from an earlier window.
    for (int i = 0; i < count; ++i)
    {
        KeyAt(path, i)->m_fX = KeyAt(recorded, i)->m_fX;
        KeyAt(path, i)->m_fY = KeyAt(recorded, i)->m_fY;
    }
    if (n == 1)
        return;
    // Only full windows are averaged: with 10 keys and n = 4, i runs from 0 to 6 and keys 7 to 9
    // stay as recorded. With n above count the loop does not run.
    for (int i = 0; i + n <= count; ++i)
    {
        if (KeyAt(recorded, i)->m_nFrame < startFrame)
            continue;
        float x = 0, y = 0;
        for (int k = i; k < i + n; ++k)
        {
            x += KeyAt(recorded, k)->m_fX;
            y += KeyAt(recorded, k)->m_fY;
        }
        KeyAt(path, i)->m_fX = x / static_cast<float>(n);
        KeyAt(path, i)->m_fY = y / static_cast<float>(n);
    }
}

void CSmoothingDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pSlider = FindRequiredPane<LControl>(kPaneSlider);
    m_pSlider->AddListener(this);
}

void CSmoothingDlg::DeleteRecorded()
{
    for (int i = 0; i < m_arrRecorded.GetSize(); ++i)
        delete m_arrRecorded[i];
    m_arrRecorded.RemoveAll();
}

void CSmoothingDlg::SetUp(CEmitter* emitter, int startFrame, std::function<void()> redraw)
{
    if (emitter == nullptr)
        throw LException(err_NilPointer, "the smoothed emitter");
    // Copies from an earlier call are freed, so the array matches this emitter's keys index for
    // index, which is how Smooth pairs them.
    DeleteRecorded();
    m_pEmitter = emitter;
    m_nStartFrame = startFrame;
    m_fnRedraw = std::move(redraw);
    for (int i = 0; i < emitter->m_arrKeys.GetSize(); ++i)
        m_arrRecorded.Add(new CKey(KeyAt(emitter->m_arrKeys, i)));
}

void CSmoothingDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (message == kPaneSlider && m_pEmitter != nullptr)
    {
        const int n = m_pSlider->GetValue();
        FindRequiredPane<LPane>(kPaneNumber)->SetDescriptor(std::to_string(n));
        Smooth(m_arrRecorded, m_pEmitter->m_arrKeys, n, m_nStartFrame);
        if (m_fnRedraw)
            m_fnRedraw();
    }
    LDialogBox::ListenToMessage(message, ioParam);
}
