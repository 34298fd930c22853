// The emitter properties dialog (view resource 130): a stage emitter, or the templates of the
// current library, edited against a live preview, the hierarchy tree in dialog mode and two
// graphs. Its emitter page and particles page are the panels of "tbvw". The callers own the
// modal loop and what OK and Cancel keep; the dialog never closes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CEmitterPropsModel.h"
#include "CHierarchyTree.h"
#include "LDialogBox.h"
#include "LvEmitterDialogHost.h"

class CEmitter;
class CGraphView;
class CLayer;
class CLibraryTable;
class CParticlesPage;
class CPreviewView;
class CPropertiesPage;
class CStageView;
class CTreeTable;
class LControl;
class LEditText;
class LMultiPanelView;
class LStaticText;
class MyTabControl;

class CEmitterPropsDlg : public LDialogBox, public IEmitterDialogHost, public IHierarchyDialog
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("EPrp");
    static constexpr ResIDT kResID = LvEmitterDialogLayouts::kDialogID;

    explicit CEmitterPropsDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CEmitterPropsDlg() override;

    // The class and its layout, the emitter page's, and the two openers (stage and library).
    static void Register();
    // Runs the dialog modally on a stage emitter, or on the current library: true after OK.
    static bool RunOnStageEmitter(CStageView& stage, CEmitter& target);
    static bool RunOnLibrary(CLibraryTable& table);

    // Wires the dialog; the mode and (stage mode) the emitter are set before.
    void DoInit(CStageView* stage = nullptr);
    void UpdateButtons() override;
    void SetParticleTypeIndex(int index) override;
    void SetFreeEmitterIndex(int index) override;
    void UpdateParticlePages(CEmParticleType* type) override;
    void UpdatePreviewEmitter() override;
    void CheckSaveEmitter() override;
    void UpdateLibEmitterData(int folder, int emitter) override;
    void UpdateFrameRate();
    bool HandleKeyPress(const SKeyEvent& key) override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    void AddToLibrary();
    void AddFolder();
    void DelFolder();
    void AddEmitter();
    void DelEmitter();
    void AddParticleType();
    void DelParticleType();
    void DelFreeEmitterType();

    // IHierarchyDialog.
    void SetPageTab(int page) override;
    void SetParticleTabs(int tab) override;
    void ShowPageTabs(bool shown) override;
    void ShowNoEmitter() override;
    CEmitter* DialogEmitter() override { return m_pEmitter; }

    // IEmitterDialogHost.
    bool EditsLibraryEmitter() const override { return !m_bStageMode; }
    CEmitter* EditedEmitter() const override { return m_pEmitter; }
    CPreviewView* DialogPreview() const override { return m_pPreview; }
    CTreeTable* HierarchyTable() const override { return m_pTree; }
    LCommander* DialogCommander() override { return this; }
    bool PreviewAll() const override { return m_bPreviewAll != 0; }
    int SelectedParticleTypeIndex() const override { return m_model.m_nParticle; }
    int SelectedFreeEmitterIndex() const override { return m_model.m_nFree; }
    void ShowParticleTypeShape() override;
    void UpdateParticlesPreview() override;

    CEmitterPropsModel& Model() { return m_model; }
    CPropertiesPage* GetPropertiesPage() const { return m_pPropsPage; }
    CParticlesPage* GetParticlesPage() const { return m_pParticlesPage; }
    CGraphView* GetGraph(bool behaviourTab) const;
    // Once shown: the preview restarts and the graphs draw for the panes' real sizes.
    void AfterShown();

    unsigned char m_bStageMode = 1;
    unsigned char m_bPreviewAll = 0;
    CEmitter* m_pEmitter = nullptr;
    CLayer* m_pPreviewLayer = nullptr;
    std::uint32_t m_nLastReadoutTicks = 0;

private:
    class CGraphLink;
    // Before a deletion: nothing the preview or the graphs hold may point into what goes.
    void DetachPreview();
    // After an edit: the preview plays the edited emitter again from its start.
    void RestartPreview();
    void RebuildTree();
    // The library tree rebuilt with a template (or folder, emitter -1) selected and applied.
    void ReselectLibraryRow(int folder, int emitter);
    // A deletion's refusal shown, and the project textures rebuilt when a shape went.
    void AfterDeletion(const std::string& refused);
    // The Yes/No question of a deletion; the preferences may turn them off.
    bool Confirm(const char* question) const;
    void Refuse(const std::string& why) const;
    int PreRunFromPage() const;
    void StoreFrameRate();

    CEmitterPropsModel m_model;
    std::unique_ptr<CGraphLink> m_pGraphLink;
    CStageView* m_pStage = nullptr;
    CTreeTable* m_pTree = nullptr;
    CPreviewView* m_pPreview = nullptr;
    MyTabControl* m_pTabs = nullptr;
    LMultiPanelView* m_pPanels = nullptr;
    CPropertiesPage* m_pPropsPage = nullptr;
    CParticlesPage* m_pParticlesPage = nullptr;
    LControl* m_pPreviewBox = nullptr;
    LControl* m_pPreviewAllBox = nullptr;
    LEditText* m_pRateField = nullptr;
    LControl* m_pRateArrows = nullptr;
    LStaticText* m_pRateText = nullptr;
    // A stage emitter's place, put back when the dialog closes: the preview plays it centred.
    float m_fStageX = 0, m_fStageY = 0, m_fStagePrevX = 0, m_fStagePrevY = 0;
    CLayer* m_pStageLayer = nullptr;
    bool m_bRunning = false;
};
