// Reading the arrays through which an object owns other objects (its keys, gradient stops,
// particle types, shapes, frames).
#pragma once

class CLvArchive;
class CLvObArray;
class CLvRuntimeClass;

// Reads a stored object array whose elements the caller will own and delete. Every element
// must be a new object of pClass (or derived; a null pClass takes any class): a null reference or another
// class raises cause 6, and a back-reference to an object read earlier raises cause 5, because that object
// already has an owner and would be deleted twice, unless the archive holds it unowned (see
// CLvArchive::HoldUnowned), when this array claims it. Key and gradient-stop arrays come back in ascending
// order (Lv_SortLoadedKeys). Elements the array held before are deleted first; after an exception the array
// holds the elements read so far and null entries.
void Lv_ReadOwnedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass);

// Reads a stored array that refers to objects owned elsewhere (a super emitter's templates):
// every element must be a back-reference to an object of pClass read earlier, which therefore
// has its owner. A null reference or another class raises cause 6; a new object would be owned
// by nothing, so it is handed to the archive (freed with it) and raises cause 5, unless the
// archive lets owners follow, when it waits in the archive for its owner's list. The array
// does not own its elements and is empty after an exception.
void Lv_ReadReferencedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass);
