// Arbitrary bytes as a project file. The first byte picks one of the eight version texts,
// which is put in front of the rest (so the search starts past the version check); or the
// input is taken whole; or the rest overwrites a real project (layers, emitters with keys,
// a super emitter, blockers, shapes) from the position its next three bytes give, so the
// search reaches deep into the objects. A project that loads is stored again and
// its layers are brought to a later frame, so a state the reader lets through that later code
// cannot take shows up too. Any crash, sanitizer report or leak is a finding; a failed load
// that leaves an empty project is the expected outcome.

#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "CStageModel.h"
#include "LvRegisterCoreClasses.h"
#include "support_project.h"
#include "support_templates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<uint8_t> RealProject()
{
    CStageModel model;
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    doc.OnNewDocument();
    BuildTestProject(model,
                     {.nLayers = 2, .nEmittersPerLayer = 2, .nKeysPerProperty = 2, .bSuperEmitter = true});
    CLvArchive ar;
    ar.CreateMemory(1);
    doc.Serialize(ar);
    std::vector<uint8_t> bytes = ar.GetMemoryData();
    doc.DeleteContents();
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool bInit = false;
    static CScriptedHostServices host;
    if (!bInit)
    {
        Lv_RegisterCoreClasses();
        Lv_SetHostServices(&host);
        CLvGlobal::Create();
        bInit = true;
    }
    if (size == 0)
        return 0;
    host.m_arrMessages.clear();
    host.m_arrLog.clear();

    static const std::vector<uint8_t> real = RealProject();
    std::vector<uint8_t> bytes;
    const int version = 9 + data[0] % 10;
    if (version == 18 && size >= 4)
    {
        bytes = real;
        const size_t at = ((size_t(data[1]) << 16) | (size_t(data[2]) << 8) | data[3]) % bytes.size();
        const size_t n = std::min(size - 4, bytes.size() - at);
        std::copy(data + 4, data + 4 + n, bytes.begin() + long(at));
    }
    else
    {
        if (const char* text = Lv_ProjectVersionText(version))
        {
            CLvArchive head;
            head.CreateMemory(1);
            head << CLvString(text);
            bytes = head.GetMemoryData();
        }
        bytes.insert(bytes.end(), data + 1, data + size);
    }

    CStageModel model;
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    ar.SetFileName("fuzz.lp3");
    if (doc.Load(ar))
    {
        for (int l = 0; l < model.m_layers.GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>(model.m_layers[l]);
            layer->GotoFrameOffset(12);
            layer->GotoFrameAngle(12);
        }
        CLvArchive out;
        out.CreateMemory(1);
        doc.Serialize(out);
    }
    else if (model.m_layers.GetSize() != 1 || m_app.m_arrProjEmitterTypes.GetSize() != 0 || model.m_bLoading)
    {
        std::abort(); // a failed load must leave a new, empty project
    }
    doc.DeleteContents();
    return 0;
}
