#pragma once

#include <QIcon>

#include <string>
// Registers the toolkit's pane and attachment classes and the layouts of the dialog kit
// (rename 131, notes 133, message box 136, line adjustment 138, output file type 152,
// splash 155). Programs call it once before they build their first window; calling it again
// does nothing.

class UToolkit
{
public:
    static void Initialize();
    // Made before the QApplication exists: every OpenGL pane shares one set of textures with
    // the others (the library's shapes are built once and drawn in the stage, the preview and
    // the dialogs' panes).
    static void PrepareApplication();
    // A program's icon (name as its desktop entry gives it, "lumivora") at every size the
    // build drew: from the hicolor theme beside the data folder (<prefix>/share/icons, or the
    // build tree's share/icons), else from the desktop's icon theme. Empty when neither has it.
    static QIcon ProgramIcon(const std::string& name);
    // Sets the icon of every window of the program that sets none of its own.
    static void SetProgramIcon(const std::string& name);
};
