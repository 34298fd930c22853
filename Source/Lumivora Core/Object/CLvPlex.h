#pragma once

#include <cstddef>

// Header of one block in a chain of blocks: a map takes its associations a block at a time.
struct CLvPlex
{
    CLvPlex* pNext;

    void* data() { return this + 1; }

    static CLvPlex* Create(CLvPlex*& head, unsigned count, unsigned elementSize);
    void FreeDataChain();
};
