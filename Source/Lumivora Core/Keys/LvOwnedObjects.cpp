#include "LvOwnedObjects.h"

#include "CLvArchive.h"
#include "CLvObArray.h"
#include "LvKeyArrays.h"

namespace
{
// A reference to an object already read is its tag alone: 2 bytes, or 6 in the long form. A
// new object adds its body to at least a 2-byte tag, and the body of every owned class is
// longer than 4 bytes, so a reference of 6 bytes or fewer cannot have brought a new object.
constexpr uint64_t kLongestBackReference = 6;
} // namespace

void Lv_ReadOwnedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    Lv_DeleteObjects(arr);
    // Every reference takes at least its 16-bit tag.
    const uint32_t count = ar.ReadCount(2);
    arr.SetSize(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t before = ar.GetPosition();
        CLvObject* pOb = ar.ReadObject(pClass);
        if (pOb == nullptr)
            ar.ThrowException(CLvArchiveException::kBadClass);
        if (ar.GetPosition() - before <= kLongestBackReference && !ar.ClaimUnowned(pOb))
            ar.ThrowException(CLvArchiveException::kBadIndex);
        arr.ElementAt(static_cast<int>(i)) = pOb;
    }
    if (pClass != nullptr)
        Lv_CheckLoadedKeys(ar, arr, pClass);
}

void Lv_ReadReferencedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass)
{
    arr.RemoveAll();
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t before = ar.GetPosition();
        CLvObject* pOb = ar.ReadObject(pClass);
        if (pOb == nullptr)
        {
            arr.RemoveAll();
            ar.ThrowException(CLvArchiveException::kBadClass);
        }
        if (ar.GetPosition() - before > kLongestBackReference && ar.OwnersMayFollow())
            ar.HoldUnowned(pOb);
        else if (ar.GetPosition() - before > kLongestBackReference)
        {
            // Deleting it here would leave the archive's table pointing at its freed parts,
            // which the rest of the file could still refer back to.
            CLvObArray orphan;
            orphan.Add(pOb);
            ar.RetireLoaded(orphan);
            arr.RemoveAll();
            ar.ThrowException(CLvArchiveException::kBadIndex);
        }
        arr.Add(pOb);
    }
}
