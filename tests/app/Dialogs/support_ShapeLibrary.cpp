/*
 * Builds shape and emitter folders in m_app for the shape tab's tests and clicks the tab's
 * controls. Shapes come from LvMakeShape, and templates get one particle type per shape, pointing
 * at the shape itself. Folder and project templates go into m_app's lists, while sub-templates and
 * loose templates are in none of those, so the fixture keeps them in m_arrOwned and deletes them.
 * Its destructor first empties the emitters' lists that may point at them.
 */
#include "support_ShapeLibrary.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CShapeTable.h"
#include "CTexture.h"
#include "CTextureGroup.h"

#include <cstring>

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

CMultiTexture* LvMakeShape(const std::string& name, int frames, int w, int h, bool color, bool pixels,
                           unsigned char value)
{
    auto* shape = new CMultiTexture;
    shape->m_strName = name.c_str();
    for (int i = 0; i < frames; ++i)
    {
        auto* frame = new CTexture;
        if (pixels)
        {
            frame->AllocatePixels(w, h, color ? 1 : 0);
            // Sets every byte of the frame to value, so in a colour frame the alpha equals the
            // colour channels.
            std::memset(frame->m_pPixels, value, frame->GetImageBytes());
        }
        else
        {
            // Without pixels the size fields are filled in by hand: a frame 16 wide has 64 bytes a
            // row in colour and 16 in alpha only.
            frame->m_nWidth = w;
            frame->m_nHeight = h;
            frame->m_nDepth = color ? 32 : 8;
            frame->m_nRowBytes = w * (color ? 4 : 1);
            frame->m_bColor = color ? 1 : 0;
        }
        shape->m_arrFrames.Add(frame);
    }
    return shape;
}

// Checks that the global state still exists before touching m_app, as a test may have removed it
// first. The lists are emptied before the templates are deleted, so no library emitter is left
// pointing at a deleted one.
CShapeLibraryFixture::~CShapeLibraryFixture()
{
    // Super emitters list their sub-templates without owning them.
    for (int g = 0; CLvGlobal::Exists() && g < m_app.m_arrEmitterGroups.GetSize(); ++g)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[g]);
        for (int e = 0; e < folder->m_arrEmitters.GetSize(); ++e)
            folder->GetEmitter(e)->m_arrEmitterTypes.RemoveAll();
    }
    for (CEmitterType* t : m_arrOwned)
        delete t;
}

CTextureGroup* CShapeLibraryFixture::AddShapeFolder(const std::string& name,
                                                    std::vector<CMultiTexture*> shapes)
{
    auto* folder = new CTextureGroup;
    folder->m_strName = name.c_str();
    for (CMultiTexture* s : shapes)
        folder->m_arrShapes.Add(s);
    m_app.m_arrTextureGroups.Add(folder);
    return folder;
}

CEmitterGroup* CShapeLibraryFixture::AddEmitterFolder(const std::string& name)
{
    auto* folder = new CEmitterGroup;
    folder->m_strName = name.c_str();
    m_app.m_arrEmitterGroups.Add(folder);
    return folder;
}

namespace
{
// Makes a template that is in no list yet; the caller decides whether a folder, the project or
// m_arrOwned takes it. With no shapes it has no particle types.
CEmitterType* MakeTemplate(const std::string& name, const std::vector<CMultiTexture*>& shapes)
{
    auto* t = new CEmitterType;
    t->m_strName = name.c_str();
    for (CMultiTexture* s : shapes)
    {
        auto* pt = new CEmParticleType;
        pt->m_pShape = s;
        t->m_arrParticleTypes.Add(pt);
    }
    return t;
}
} // namespace

// Adds one entry to both folder arrays, so a template and its emitter share an index.
CEmitterType* CShapeLibraryFixture::AddTemplate(CEmitterGroup* folder, const std::string& name,
                                                std::vector<CMultiTexture*> shapes)
{
    CEmitterType* t = MakeTemplate(name, shapes);
    auto* emitter = new CEmitter;
    emitter->m_pEmitterType = t;
    folder->m_arrEmitterTypes.Add(t);
    folder->m_arrEmitters.Add(emitter);
    return t;
}

CEmitterType* CShapeLibraryFixture::AddSuperTemplate(CEmitterGroup* folder, const std::string& name,
                                                     std::vector<std::vector<CMultiTexture*>> subTemplates)
{
    // The super emitter's own template has no particle types; the shapes sit in the sub-templates.
    CEmitterType* t = AddTemplate(folder, name, {});
    // The last emitter is the one AddTemplate has just appended.
    CEmitter* emitter = folder->GetEmitter(folder->m_arrEmitters.GetSize() - 1);
    emitter->m_bSuperEmitter = 1;
    int n = 0;
    for (const auto& shapes : subTemplates)
    {
        // Numbered from 1: for the name Fire they are "Fire sub 1", "Fire sub 2" and so on.
        CEmitterType* sub = MakeTemplate(name + " sub " + std::to_string(++n), shapes);
        // The emitter only lists the sub-template, so the fixture has to remember it for deletion.
        m_arrOwned.push_back(sub);
        emitter->m_arrEmitterTypes.Add(sub);
    }
    return t;
}

CEmitterType* CShapeLibraryFixture::AddProjectTemplate(std::vector<CMultiTexture*> shapes)
{
    CEmitterType* t = MakeTemplate("Project", shapes);
    m_app.m_arrProjEmitterTypes.Add(t);
    return t;
}

CEmitterType* CShapeLibraryFixture::MakeLooseTemplate(std::vector<CMultiTexture*> shapes)
{
    CEmitterType* t = MakeTemplate("Preview copy", shapes);
    m_arrOwned.push_back(t);
    return t;
}

CEmParticleType* CShapeLibraryFixture::Type(CEmitterType* t, int i)
{
    return t->GetParticleType(i);
}

// Checks visibility first, because Qt's click() also works on a hidden button. A failed ASSERT
// leaves this helper only, and the calling test goes on.
void LvClickShownButton(LView& view, PaneIDT id)
{
    auto* button = qobject_cast<QAbstractButton*>(view.FindRequiredPane<LPane>(id)->GetWidget());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << LvFourCCToString(id) << " is hidden";
    button->click();
}

void LvClickShapeRow(CShapeTable& table, int wideOpen, int count)
{
    // Scrolls before asking for the cell's rectangle, since scrolling moves the row within the
    // viewport.
    table.ScrollRowIntoView(wideOpen);
    // 20 pixels right of the cell's centre.
    const QPoint at = table.GetCellRect(wideOpen).center() + QPoint(20, 0);
    // A count other than 2 gives a single click.
    if (count == 2)
        QTest::mouseDClick(table.GetViewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(table.GetViewport(), Qt::LeftButton, {}, at);
}
