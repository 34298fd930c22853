/*
 * Allocates each block as a header followed by raw element space and pushes it on the front of a
 * chain that is freed whole.
 */
#include "CLvPlex.h"

#include <new>

CLvPlex* CLvPlex::Create(CLvPlex*& head, unsigned count, unsigned elementSize)
{
    const size_t bytes = sizeof(CLvPlex) + static_cast<size_t>(count) * elementSize;
    auto* p = static_cast<CLvPlex*>(::operator new(bytes));
    p->pNext = head;
    head = p;
    return p;
}

void CLvPlex::FreeDataChain()
{
    CLvPlex* p = this;
    while (p)
    {
        CLvPlex* next = p->pNext;
        ::operator delete(p);
        p = next;
    }
}
