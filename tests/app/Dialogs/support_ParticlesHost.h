#pragma once
// The particles page in a small window that plays the emitter properties dialog's part
// (IEmitterDialogHost), optionally with a hierarchy tree of the library in dialog mode.

#include <memory>

#include "LWindow.h"
#include "LvEmitterDialogHost.h"

class CEmitter;
class CEmitterType;
class CEmParticleType;
class CParticlesPage;
class CTreeTable;

class CParticlesTestHost : public LWindow, public IEmitterDialogHost
{
public:
    // withTree: a library tree "CAST" in dialog mode beside the page.
    explicit CParticlesTestHost(bool withTree = false);
    ~CParticlesTestHost() override;

    bool EditsLibraryEmitter() const override { return true; }
    CEmitter* EditedEmitter() const override { return m_pEmitter; }
    CPreviewView* DialogPreview() const override { return nullptr; }
    CTreeTable* HierarchyTable() const override { return m_pTree; }
    LCommander* DialogCommander() override { return this; }
    bool PreviewAll() const override { return m_bPreviewAll; }
    int SelectedParticleTypeIndex() const override;
    int SelectedFreeEmitterIndex() const override { return m_nFreeType; }
    void ShowParticleTypeShape() override {}
    void UpdateParticlesPreview() override {}

    // Edits the particle type at index of the library emitter's template (of its free-emitter
    // type freeType for a super emitter), as the dialog's selection of its row does.
    void Edit(CEmitter& libraryEmitter, int particle, int freeType = -1);
    CEmParticleType* Type() const;

    CParticlesPage* m_pPage = nullptr;
    CTreeTable* m_pTree = nullptr;
    CEmitter* m_pEmitter = nullptr;
    bool m_bPreviewAll = true;
    int m_nFreeType = -1;

private:
    std::unique_ptr<CEmitter> m_pPreviewEmitter;
};

// The library emitter named so in the current library, with its folder and index.
CEmitter* LvFindLibraryEmitter(const char* name, int* folder = nullptr, int* index = nullptr);
