// Fixtures for the template, particle-type and shape tests: hand-laid archive objects in any
// stored layout (the older ones this program no longer writes), and small shapes.
#pragma once

#include "CLvArchive.h"
#include "CLvObArray.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMultiTexture;
class CTexture;
class CTextureGroup;

// Writes objects that announce any class name and layout, with bodies written by the test.
// Every class name keeps one record for the writer's life, so the archive writes its header
// once and refers back to it afterwards, as a real writer does; the objects stay alive until
// the writer goes, so the archive never mistakes a new one for an earlier one at the same
// address.
class CFixtureWriter
{
public:
    using Body = std::function<void(CLvArchive&)>;

    CFixtureWriter();
    ~CFixtureWriter();

    void Object(CLvArchive& ar, const std::string& className, int layout, Body body);
    // An object array of n fixture objects.
    void Array(CLvArchive& ar, const std::vector<Body>& elements, const std::string& className, int layout);

private:
    struct Record;
    class Object_;
    std::deque<std::unique_ptr<Record>> m_records;
    std::deque<std::unique_ptr<CLvObject>> m_objects;
};

using Bytes = std::vector<uint8_t>;

// Stores with fn; gives the bytes.
Bytes StoreWith(const std::function<void(CLvArchive&)>& fn);
// Loads one object of the requested class from bytes, then checks that exactly the int
// sentinel 0x5EC0DE is left. Returns the object (owned by the caller) or null; *pCause gets
// the exception's cause, 0 when none.
CLvObject* LoadOne(const Bytes& bytes, const CLvRuntimeClass* requested, int* pCause,
                   bool* pSentinelOk = nullptr);
constexpr int32_t kSentinel = 0x5EC0DE;

// A frame of width x height, colour or alpha, whose byte i is (seed + i) & 0xFF.
CTexture* MakeFrame(int width, int height, bool color, int seed);
// A shape of frames made by MakeFrame with seeds seed, seed + 1, ...
CMultiTexture* MakeShape(int frames, int width, int height, bool color, int seed, const char* name = "shape");
// A folder holding shapes of the given frame counts (8 x 8 colour frames, distinct seeds).
CTextureGroup* MakeFolder(const std::vector<int>& frameCounts, int seed);

// Deletes the elements of an owning array at scope exit.
class StOwnedArray
{
public:
    explicit StOwnedArray(CLvObArray& arr) : m_arr(arr) {}
    ~StOwnedArray();
    StOwnedArray(const StOwnedArray&) = delete;
    StOwnedArray& operator=(const StOwnedArray&) = delete;

private:
    CLvObArray& m_arr;
};
