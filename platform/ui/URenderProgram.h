#pragma once
// Which LvRender a program hands its renders to: the one installed beside the running
// program, or, for a program run from the build tree, the one that tree built. Never a path
// read from a file or the environment, so a shared queue or a setting cannot point a render
// at some other program.

#include <filesystem>

// The renderer of the running program (UCurrentProcess::GetFSSpec); empty when there is none.
std::filesystem::path FindRenderProgram();

// The rule FindRenderProgram applies, exposed so that it can be tested without installing:
// "LvRender" in the folder of exePath when it is an executable file; otherwise, when that
// folder is a program folder "<Name>.app", "LvRender.app/LvRender" beside it; otherwise, when
// exePath lies inside buildTree, buildTree/renderer/LvRender when that is one; otherwise empty.
std::filesystem::path ChooseRenderProgram(const std::filesystem::path& exePath,
                                          const std::filesystem::path& buildTree);
