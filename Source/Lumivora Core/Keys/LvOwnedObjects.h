// Reading the arrays through which an object owns other objects (its keys, gradient stops,
// particle types, shapes, frames).
#pragma once

class CLvArchive;
class CLvObArray;
class CLvRuntimeClass;

// Reads a stored object array whose elements the caller will own and delete. Every element
// must be a new object of pClass (or derived; a null pClass takes any class): a null reference or another
// class raises cause 6, and a back-reference to an object read earlier raises cause 5, because that object
// already has an owner and would be deleted twice. Key and gradient-stop arrays come back in ascending order
// (Lv_CheckLoadedKeys). Elements the array held before are deleted first; after an exception the array holds
// the elements read so far and null entries.
void Lv_ReadOwnedObjects(CLvArchive& ar, CLvObArray& arr, const CLvRuntimeClass* pClass);
