// The selected object's properties dialog opened from the stage: the steps around every
// dialog, and the emitter's, which edits the project in place and so is undone on Cancel by
// reading back a snapshot of the whole project.
#include "CStageView.h"

#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CStageMouse.h"
#include "CTreeTable.h"
#include "CUndoBuffer.h"
#include "LvAppLinks.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvSettings.h"
#include "LvTextureNames.h"

#include <exception>
#include <vector>

namespace
{
void EnableEmission(CEmitterType* type)
{
    if (type == nullptr)
        return;
    for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
        type->GetParticleType(p)->m_bEnabled = 1;
}
} // namespace

std::vector<uint8_t> CStageView::ProjectSnapshot(CGlowmoteDoc& doc)
{
    if (doc.GetModel() == nullptr)
        return {};
    CLvArchive ar;
    ar.CreateMemory(1);
    try
    {
        doc.Serialize(ar);
    }
    catch (const CLvArchiveException&)
    {
        return {};
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    return ar.GetMemoryData();
}

bool CStageView::RestoreProjectSnapshot(CGlowmoteDoc& doc, const std::vector<uint8_t>& bytes)
{
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    return doc.Load(ar);
}

void CStageView::DoPropertiesDialog()
{
    if (!Lv_GlobalExists())
        return;
    // Until the emitter's dialog is there its Properties is off: nothing at all happens.
    if (m_model.m_nCurEmitter != -1 && !EmitterPropertiesDialog())
        return;
    CTreeTable* tree = m_pMainFrame != nullptr ? m_pMainFrame->GetHierarchy() : nullptr;
    CPreviewView* preview = m_pMainFrame != nullptr ? m_pMainFrame->GetPreview() : nullptr;
    if (preview != nullptr)
        preview->StopAnimating();
    if (m_pMainFrame != nullptr)
        m_pMainFrame->StopIdling();
    gFocusLocked = true;
    // A Move or a point move in progress ends as a contextual click ends it.
    CStageMouse& mouse = GetMouse();
    if (mouse.m_bMoveMode || mouse.m_bMovePoint)
        mouse.DecideWhichMenu(QPoint(mouse.m_nMenuClickH, mouse.m_nMenuClickV));
    const int fps = m_appSettings.m_nFps;

    CLayer* layer = m_model.GetCurrentLayer();
    const auto valid = [&](int index, const CLvObArray& list) {
        return index >= 0 && index < list.GetSize();
    };
    if (layer != nullptr && m_model.m_nCurEmitter != -1)
    {
        if (valid(m_model.m_nCurEmitter, layer->m_arrEmitters) && EmitterPropertiesDialog() &&
            m_appLinks.m_pDoc != nullptr)
            RunEmitterDialog(fps, tree, preview);
    }
    else if (layer != nullptr && m_model.m_nCurDeflector != -1)
        DoDeflectorDialog();
    else if (layer != nullptr && m_model.m_nCurBlocker != -1)
        DoBlockerDialog();
    else if (layer != nullptr && m_model.m_nCurForce != -1)
        DoForceDialog();

    if (m_pMainFrame != nullptr)
        m_pMainFrame->StartIdling();
    LCommander::SwitchTarget(this);
    gFocusLocked = false;
}

void CStageView::RunEmitterDialog(int fps, CTreeTable* tree, CPreviewView* preview)
{
    CGlowmoteDoc& doc = *m_appLinks.m_pDoc;
    CLayer* layer = m_model.GetCurrentLayer();
    const int emitterIndex = m_model.m_nCurEmitter;
    const int layerIndex = m_model.m_nCurLayer;
    const unsigned char modified = doc.m_bModified;
    auto* emitter = static_cast<CEmitter*>(layer->m_arrEmitters[emitterIndex]);
    // Cancel reads the project back from memory: no file that another program could change
    // or remove between the dialog's opening and its Cancel.
    const std::vector<uint8_t> snapshot = ProjectSnapshot(doc);
    if (snapshot.empty())
        return;
    MakeGLContextCurrent();
    m_appTextures.DestroyLocalTextures();
    emitter->m_pLayer = nullptr;
    const int keying = layer->m_bKeying, showObjects = layer->m_bShowObjects, editable = layer->m_bEditable;
    const int stageWidth = m_model.m_nStageWidth, stageHeight = m_model.m_nStageHeight;

    CUndoBuffer* undo = m_pMainFrame != nullptr ? &m_pMainFrame->GetUndoBuffer() : nullptr;
    const CLvString step(LvUndoNames::kEmitterPropertiesChange);
    // The copies in the step carry the mark, so undoing or redoing it rebuilds the tree.
    const auto marked = [](CEmitter* e, const auto& take) {
        e->m_bTreeChanged = 1;
        take();
        e->m_bTreeChanged = 0;
    };
    // The before copy waits outside the history: a Cancel leaves the undo and the redo steps
    // as they were.
    if (undo != nullptr)
        marked(emitter, [&] { undo->HoldEmitterBefore(emitter, emitterIndex, step); });
    // The templates and shapes as the snapshot holds them, for those Cancel reads back.
    const CUndoBuffer::SProjectTags tags =
        undo != nullptr ? undo->ProjectTags() : CUndoBuffer::SProjectTags{};
    const int frame = m_appSettings.m_nCurrentFrame;
    emitter->m_bPreview = 1;

    bool ok = false;
    std::exception_ptr failure;
    if (m_pMainFrame != nullptr)
        m_pMainFrame->m_bEmitterDlgOpen = 1;
    try
    {
        ok = EmitterPropertiesDialog()(*this, *emitter);
    }
    catch (...)
    {
        // A dialog that failed part-way is cancelled: the project goes back as it was.
        failure = std::current_exception();
    }
    if (m_pMainFrame != nullptr)
        m_pMainFrame->m_bEmitterDlgOpen = 0;

    if (ok)
    {
        m_appSettings.m_nCurrentFrame = frame;
        emitter->GotoFrame(frame, 1, 1.0f);
    }
    else
    {
        RestoreProjectSnapshot(doc, snapshot);
        if (undo != nullptr)
            undo->GiveProjectTags(tags);
        m_model.SetCurLayer(layerIndex);
        m_model.SetCurEmitter(emitterIndex);
        layer = m_model.GetCurrentLayer();
        emitter = layer != nullptr && emitterIndex < layer->m_arrEmitters.GetSize()
                      ? static_cast<CEmitter*>(layer->m_arrEmitters[emitterIndex])
                      : nullptr;
        m_appSettings.m_nCurrentFrame = frame;
        if (m_pMainFrame != nullptr)
            m_pMainFrame->SetFrameNumber(frame);
        if (layer != nullptr)
        {
            layer->m_nSelEmitter = emitterIndex;
            layer->m_bKeying = keying;
            layer->m_bShowObjects = showObjects;
            layer->m_bEditable = editable;
            // The footage switch comes back from the snapshot as the user left it; forcing it
            // on would change the project that Cancel promises to give back.
        }
        if (emitter != nullptr)
            emitter->m_bSelected = 1;
        if (undo != nullptr)
            undo->DropHeld();
        doc.SetModifiedFlag(modified);
    }

    layer = m_model.GetCurrentLayer();
    if (emitter != nullptr)
    {
        emitter->Purge();
        emitter->RebuildSingleArray();
        emitter->RebuildAddTimeArray();
        // The dialog's preview may have switched particle types off to show one alone.
        if (emitter->m_bSuperEmitter)
            for (int t = 0; t < emitter->m_arrEmitterTypes.GetSize(); ++t)
                EnableEmission(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[t]));
        else
            EnableEmission(emitter->m_pEmitterType);
        emitter->m_bPreview = 0;
        emitter->m_pLayer = layer;
    }
    m_appSettings.m_nFps = fps;
    m_model.m_nStageWidth = stageWidth;
    m_model.m_nStageHeight = stageHeight;
    if (ok)
    {
        // An OK that changed nothing (the project's bytes are those of the opening) is no
        // step and no change of the document.
        const bool changed = ProjectSnapshot(doc) != snapshot;
        if (undo != nullptr && changed)
        {
            undo->CommitHeld();
            marked(emitter,
                   [&] { undo->SaveEmitterForUndo(emitter, kUndoEmitterAfter, emitterIndex, 1, step); });
        }
        else if (undo != nullptr)
            undo->DropHeld();
        doc.SetModifiedFlag(changed ? 1 : modified);
    }
    MakeGLContextCurrent();
    m_appTextures.BuildLocalTextures();
    if (m_appLibrary.m_bLibraryShapesChanged)
    {
        m_appLibrary.m_bLibraryShapesChanged = 0;
        if (preview != nullptr)
        {
            preview->StopAnimating();
            preview->MakeGLContextCurrent();
            m_appTextures.BuildParticleTextures(0);
        }
    }
    if (tree != nullptr)
        tree->RebuildTree();
    if (ok)
        RedrawWindow();
    else
    {
        // Every layer is a new object now: nothing the stage kept of the old ones may stay.
        ProjectReplaced(true);
        UpdateLayersWindow();
    }
    if (failure)
        std::rethrow_exception(failure);
}
