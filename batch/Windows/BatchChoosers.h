// The file dialogs of LvRenderBatch: the project with its preview, the output, and the queue
// file to save or load. Each returns the chosen POSIX path, nothing after Cancel.
#pragma once

#include <optional>
#include <string>

struct SFilePreview;

std::optional<std::string> ChooseProjectFile();
std::optional<std::string> ChooseOutputFile(const std::string& strDefaultLocation);
std::optional<std::string> ChooseQueueFileToSave(const std::string& strDefaultLocation);
std::optional<std::string> ChooseQueueFileToLoad();

// The project preview: the thumbnail stored in the project, fitted into the preview area,
// and the file's dates. False when the file has no thumbnail.
bool ProjectPreview(const std::string& strPath, SFilePreview& preview);
