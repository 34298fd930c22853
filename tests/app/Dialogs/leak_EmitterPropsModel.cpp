// A two-type super emitter through the emitter dialog's edits under the leak checker: its
// free-emitter type deleted, the emitter duplicated, a stage super emitter added to the
// library, the library saved and read back. Every template has one owner, so emptying the
// library and the project leaves nothing behind, and nothing is freed twice.
#include <gtest/gtest.h>

#include <sanitizer/lsan_interface.h>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterPropsModel.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CGlowmoteApp.h"
#include "CMultiTexture.h"
#include "LvRegisterCoreClasses.h"
#include "support_EmitterLibrary.h"

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=1:leak_check_at_exit=0";
}

namespace
{
void EditSuperEmitters()
{
    CGlowmoteApp::InstallGlobalHooks();
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    LvBuildDialogLibrary();
    {
        CEmitter preview;
        preview.m_pApp = &m_app;
        CEmitterPropsModel library(m_app, true, &preview);
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 2;
        library.UpdatePreviewEmitter(true);
        library.AddEmitter();
        m_app.m_nSelEmitter = 2;
        library.UpdatePreviewEmitter(true);
        library.m_nFree = 1;
        library.DelFreeEmitterType();
        m_app.m_nSelEmitter = 3;
        library.UpdatePreviewEmitter(true);
        library.m_nParticle = 0;
        library.AddParticleType();
        const std::vector<uint8_t> bytes = m_app.SnapshotLibrary();
        preview.m_pEmitterType = nullptr;
        preview.m_arrEmitterTypes.RemoveAll();
        m_app.RestoreLibrary(bytes);
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 2;
        library.UpdatePreviewEmitter(true);
        // The super emitter goes; its templates stay with the folder.
        library.DelEmitter();
        library.UpdatePreviewEmitter(true);
    }
    {
        // A stage super emitter of two project templates into the library.
        CEmitter stage;
        stage.m_pApp = &m_app;
        stage.m_bInProject = 1;
        stage.m_bSuperEmitter = 1;
        for (int i = 0; i < 2; ++i)
        {
            auto* type = new CEmitterType;
            auto* pt = new CEmParticleType;
            pt->m_pShape = LvDialogTestShape(30 + i);
            m_app.m_arrProjShapes.Add(pt->m_pShape);
            type->m_arrParticleTypes.Add(pt);
            m_app.m_arrProjEmitterTypes.Add(type);
            stage.m_arrEmitterTypes.Add(type);
        }
        stage.m_pEmitterType = static_cast<CEmitterType*>(stage.m_arrEmitterTypes[0]);
        CEmitterPropsModel model(m_app, false, &stage);
        model.AddToLibrary("Saved");
        // Its second type removed in the dialog: the project template and its shape go.
        model.m_nFree = 1;
        model.DelFreeEmitterType();
        stage.m_arrEmitterTypes.RemoveAll();
        stage.m_pEmitterType = nullptr;
    }
    CLvGlobal::Destroy();
}
} // namespace

TEST(EmitterDialogLeaks, SuperEmitterEditsLeaveNothing)
{
    EditSuperEmitters();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
