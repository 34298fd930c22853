// Placeholder of the library panel (pane 'TABL'), until the library browser is built: it loads
// emitter-library files the way the real panel does (asking for another file when one fails,
// and ending start-up when the user gives none) and lists the library's folders with their
// templates as plain rows. It offers no editing, dragging or thumbnails.
#pragma once

#include "LView.h"

#include <string>

class QTreeWidget;

class CLibraryTable : public LView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Ltab");
    static constexpr bool kIsPlaceholder = true;

    explicit CLibraryTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // Loads the library at path in place of the current one (an empty path: none known).
    // When that fails the user is told why and asked for another library; cancelling while
    // bRequired is set says the program cannot open without one and raises the global
    // state's quit-at-start-up flag. Returns whether a library was loaded.
    bool LoadLibraryFile(const std::string& path, bool bRequired);

    // Rebuilds the rows from the current library.
    void RebuildTree();

    QTreeWidget* GetTree() const;
};
