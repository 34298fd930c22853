#pragma once
// A small library of shape folders and emitter folders made in code for the shape tab's tests,
// and a stand-in for the emitter properties dialog that the tab finds above itself.

#include <memory>
#include <string>
#include <vector>

#include "LCommander.h"
#include "LView.h"
#include "LvEmitterDialogHost.h"

class CEmParticleType;
class CEmitter;
class CEmitterGroup;
class CEmitterType;
class CMultiTexture;
class CShapeTable;
class CTextureGroup;

// A shape of frames of w x h texels: colour frames of one RGBA value, or alpha-only frames of
// one byte; with pixels false the frames only carry their size.
CMultiTexture* LvMakeShape(const std::string& name, int frames, int w, int h, bool color, bool pixels = true,
                           unsigned char value = 200);

class CShapeLibraryFixture
{
public:
    CShapeLibraryFixture() = default;
    ~CShapeLibraryFixture();
    CShapeLibraryFixture(const CShapeLibraryFixture&) = delete;
    CShapeLibraryFixture& operator=(const CShapeLibraryFixture&) = delete;

    // Appends a shape folder to m_app's library holding the shapes.
    CTextureGroup* AddShapeFolder(const std::string& name, std::vector<CMultiTexture*> shapes);
    // Appends an emitter folder to m_app's library.
    CEmitterGroup* AddEmitterFolder(const std::string& name);
    // A template (with its library emitter) of one particle type per shape.
    CEmitterType* AddTemplate(CEmitterGroup* folder, const std::string& name,
                              std::vector<CMultiTexture*> shapes);
    // A super emitter's template with sub-templates, one per entry, of one particle type per shape.
    CEmitterType* AddSuperTemplate(CEmitterGroup* folder, const std::string& name,
                                   std::vector<std::vector<CMultiTexture*>> subTemplates);
    // A project template of one particle type per shape.
    CEmitterType* AddProjectTemplate(std::vector<CMultiTexture*> shapes);
    // A template that no list owns (a dialog's preview copy); the fixture deletes it.
    CEmitterType* MakeLooseTemplate(std::vector<CMultiTexture*> shapes);

    static CEmParticleType* Type(CEmitterType* t, int i);

private:
    std::vector<CEmitterType*> m_arrOwned; // sub-templates and loose templates
};

// The emitter properties dialog as a tab sees it, with what the tab asked of it counted.
class CShapeTestHost : public LView, public IEmitterDialogHost
{
public:
    explicit CShapeTestHost(const SPaneSpec& spec, LView* super = LPane::GetDefaultView())
        : LView(spec, super)
    {
    }

    bool EditsLibraryEmitter() const override { return m_bLibrary; }
    CEmitter* EditedEmitter() const override { return m_pEmitter; }
    CPreviewView* DialogPreview() const override { return m_pPreview; }
    CTreeTable* HierarchyTable() const override { return nullptr; }
    LCommander* DialogCommander() override { return &m_commander; }
    bool PreviewAll() const override { return false; }
    int SelectedParticleTypeIndex() const override { return 0; }
    int SelectedFreeEmitterIndex() const override { return -1; }
    void ShowParticleTypeShape() override { ++m_nShapeShown; }
    void UpdateParticlesPreview() override {}

    bool m_bLibrary = true;
    CEmitter* m_pEmitter = nullptr;
    CPreviewView* m_pPreview = nullptr;
    int m_nShapeShown = 0;
    LCommander m_commander;
};

// What a person does on the tab: clicks a shown button; clicks (count 2: double-clicks) a row
// of the browser beside its icon.
void LvClickShownButton(LView& view, PaneIDT id);
void LvClickShapeRow(CShapeTable& table, int wideOpen, int count = 1);
