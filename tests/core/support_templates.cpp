/*
 * Lets tests lay out archive bytes by hand and load them back. CFixtureWriter pairs a made-up
 * runtime class with a body callback, and streaming the resulting object runs that callback to
 * write the fields. StoreWith supplies the storing archive and LoadOne reads the result. The Make
 * functions build shapes with predictable pixels, which the caller has to free.
 */
#include "support_templates.h"

#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LvKeyArrays.h"

#include <cstring>

struct CFixtureWriter::Record
{
    Record(std::string n, int layout)
        : name(std::move(n)),
          rc(name.c_str(), &CLvObject::classCLvObject, CLvRuntimeClass::kSchemaReadsOlder + layout, nullptr)
    {
    }
    // Must stay declared before rc, which is built from this string's characters. The record lives
    // behind a unique_ptr because moving it could move those characters.
    std::string name;
    CLvRuntimeClass rc;
};

class CFixtureWriter::Object_ : public CLvObject
{
public:
    Object_(const CLvRuntimeClass* rc, Body body) : m_rc(rc), m_body(std::move(body)) {}
    const CLvRuntimeClass* GetRuntimeClass() const override { return m_rc; }
    void Serialize(CLvArchive& ar) override { m_body(ar); }

private:
    const CLvRuntimeClass* m_rc;
    Body m_body;
};

CFixtureWriter::CFixtureWriter() = default;
CFixtureWriter::~CFixtureWriter() = default;

void CFixtureWriter::Object(CLvArchive& ar, const std::string& className, int layout, Body body)
{
    Record* rec = nullptr;
    for (auto& r : m_records)
    {
        // Name and layout together pick the record, so one name in two layouts gets two runtime
        // classes.
        if (r->name == className && r->rc.GetLayoutNumber() == static_cast<uint32_t>(layout))
            rec = r.get();
    }
    if (rec == nullptr)
    {
        m_records.push_back(std::make_unique<Record>(className, layout));
        rec = m_records.back().get();
    }
    m_objects.push_back(std::make_unique<Object_>(&rec->rc, std::move(body)));
    // The body runs inside this call and may call Object again for nested objects; growing the
    // deques does not move the objects themselves.
    ar << m_objects.back().get();
}

void CFixtureWriter::Array(CLvArchive& ar, const std::vector<Body>& elements, const std::string& className,
                           int layout)
{
    ar.WriteCount(static_cast<uint32_t>(elements.size()));
    for (const Body& b : elements)
        Object(ar, className, layout, b);
}

Bytes StoreWith(const std::function<void(CLvArchive&)>& fn)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    fn(ar);
    return ar.GetMemoryData();
}

CLvObject* LoadOne(const Bytes& bytes, const CLvRuntimeClass* requested, int* pCause, bool* pSentinelOk)
{
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    *pCause = 0;
    CLvObject* pOb = nullptr;
    try
    {
        // If this raises, the result is null. If only the sentinel read below raises, the object
        // is still returned along with a cause, and *pSentinelOk keeps the caller's value.
        pOb = ar.ReadObject(requested);
        if (pSentinelOk != nullptr)
        {
            int32_t sentinel = 0;
            ar >> sentinel;
            *pSentinelOk = sentinel == kSentinel && ar.GetRemaining() == 0;
        }
    }
    catch (const CLvArchiveException& e)
    {
        *pCause = e.m_cause;
    }
    return pOb;
}

CTexture* MakeFrame(int width, int height, bool color, int seed)
{
    auto* frame = new CTexture;
    frame->AllocatePixels(width, height, color ? 1 : 0);
    // The pattern wraps at 256: seed 250 gives byte 10 the value 4.
    for (size_t i = 0; i < frame->GetImageBytes(); ++i)
        frame->m_pPixels[i] = static_cast<unsigned char>((static_cast<size_t>(seed) + i) & 0xFF);
    return frame;
}

CMultiTexture* MakeShape(int frames, int width, int height, bool color, int seed, const char* name)
{
    auto* shape = new CMultiTexture;
    shape->m_strName = name;
    for (int i = 0; i < frames; ++i)
        shape->m_arrFrames.Add(MakeFrame(width, height, color, seed + i));
    return shape;
}

CTextureGroup* MakeFolder(const std::vector<int>& frameCounts, int seed)
{
    auto* group = new CTextureGroup;
    // Seeds step by 16 per shape, so shapes of up to 16 frames share none. With seed 3, frame 1 of
    // shape 2 gets 3 + 32 + 1 = 36.
    for (size_t i = 0; i < frameCounts.size(); ++i)
        group->m_arrShapes.Add(MakeShape(frameCounts[i], 8, 8, true, seed + 16 * static_cast<int>(i)));
    return group;
}

StOwnedArray::~StOwnedArray()
{
    // The array is held by reference, so it must outlive this guard.
    Lv_DeleteObjects(m_arr);
}
