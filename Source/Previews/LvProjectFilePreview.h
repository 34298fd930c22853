// The preview the project open dialogs show: the project's stored picture upright, fitted
// into the dialog's preview area, with the file's dates below it.
#pragma once

#include <string>

#include "LFileDialogs.h"

// False when the file shows no picture (not a project, no thumbnail, a damaged one).
bool Lv_ProjectFilePreview(const std::string& path, SFilePreview& preview);
