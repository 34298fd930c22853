// What of the libraries a scene object still points at. A library read in place of another
// (Quick Load, Load Library, the library manager) frees the old one's templates, particle types
// and shapes under whatever still names them, so nothing of the project, of the undo buffer or
// of a clipboard may name them at any time. These look for such pointers while the library is
// still there, comparing addresses, and follow no pointer they find in it.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class CEmitter;
class CLvGlobal;
class CLvObArray;

// The templates, particle types, library emitters and shapes the current library and the
// browse library own.
std::unordered_set<const void*> Lv_LibraryObjects(const CLvGlobal& g);

// Appends a line to found for each pointer of emitter (called who) into library: its own
// template, the templates it launches, their particle types and those types' shapes, its
// single-particle records' particle types, and the templates its free emitters fly with.
void Lv_FindLibraryReferences(const CEmitter& emitter, const std::unordered_set<const void*>& library,
                              const std::string& who, std::vector<std::string>& found);

// Every fault of the project's emitters and the undo buffer's emitter copies, one line each:
// a pointer into a library (as above), a project template whose particle type draws with a
// library shape, a stage emitter whose template is not one of the project's, an undo copy that
// names a project template instead of owning its own copy. Empty when all is well.
std::vector<std::string> Lv_FindStrayTemplates(const CLvGlobal& g, const CLvObArray& layers);
