#pragma once

// Helpers for tests that look at archive bytes.

#include "CLvArchive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Concatenates byte lists, so a test can spell an encoding as pieces.
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& s);
// The 16-bit schema, 16-bit length and name that introduce a new class.
Bytes NewClass(uint16_t schema, const std::string& name);

// Runs fn on a storing memory archive; returns the bytes, or sets *pCause when it raised.
Bytes StoreBytes(const std::function<void(CLvArchive&)>& fn, int* pCause = nullptr);
// Runs fn on a loading memory archive over bytes; returns 0, or the cause it raised.
// *pRemaining gets the bytes left unread.
int LoadBytes(const Bytes& bytes, const std::function<void(CLvArchive&)>& fn, uint64_t* pRemaining = nullptr);

// Header of the test leaf class, the first class of most hand-made inputs.
inline Bytes kLeafClass()
{
    return NewClass(1, "CTestLeaf");
}
