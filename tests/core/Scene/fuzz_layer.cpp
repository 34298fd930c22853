// Arbitrary bytes as the body of a layer, in a layout the first two bytes choose: the lists
// of emitters, deflectors, blockers and forces, the keys, the footage folder and names. No
// one is there to answer questions, as in a command-line render. A loaded layer is then
// evaluated, its blockers rebuilt, copied and stored again, so that a state the reader lets
// through and later code cannot take shows up here as well. Any crash, sanitizer report or
// leak is a finding; an archive exception is the expected outcome.

#include "CBlocker.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "LvRegisterCoreClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Blockers larger than this are not drawn here: a huge bitmap only makes the run slow.
constexpr long long kMaxFuzzBitmapPixels = 1 << 20;

void Exercise(CLayer& layer)
{
    for (int frame : {0, 1, 7})
    {
        m_app.m_nCurrentFrame = frame;
        layer.GotoFrameOffset(frame);
        layer.GotoFrameAngle(frame);
        layer.UpdateBgImageNumber();
        layer.IsBGVisible();
        layer.GetFrameCount();
        unsigned char alpha = 0;
        layer.GetColorAtPoint(3.5f, -2.0f, &alpha);
        for (int i = 0; i < layer.m_arrBlockers.GetSize(); ++i)
        {
            auto* blocker = static_cast<CBlocker*>(layer.m_arrBlockers[i]);
            blocker->GotoFrame(frame);
            blocker->DigForImage();
            blocker->CalcRectSize();
            if (static_cast<long long>(blocker->m_nImageWidth) * (blocker->m_nImageHeight + 1LL) <=
                kMaxFuzzBitmapPixels)
                blocker->UpdateImage();
        }
    }
    CLayer copy(&layer);
    CLvArchive ar;
    ar.CreateMemory(1);
    ar << static_cast<const CLvObject*>(&copy);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CScriptedHostServices host;
    static const bool ready = [] {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        host.m_bCanAskUser = false;
        Lv_SetHostServices(&host);
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    host.m_arrMessages.clear();
    host.m_arrLog.clear();

    const char* name = "CLayer";
    const auto len = static_cast<uint8_t>(std::strlen(name));
    std::vector<uint8_t> bytes = {0xFF, 0xFF, data[0], data[1], len, 0};
    bytes.insert(bytes.end(), name, name + len);
    bytes.insert(bytes.end(), data + 2, data + size);

    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    std::unique_ptr<CLvObject> pOb;
    try
    {
        pOb.reset(ar.ReadObject(LV_RUNTIME_CLASS(CLayer)));
    }
    catch (const CLvArchiveException& e)
    {
        if (e.m_cause < 3 || e.m_cause > 11)
            __builtin_trap();
    }
    if (pOb)
        Exercise(*static_cast<CLayer*>(pOb.get()));
    return 0;
}
