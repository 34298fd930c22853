// The file dialogs of LvRenderBatch: the project with its preview, the output, and the queue
// file to save or load. Each returns the chosen POSIX path, nothing after Cancel.
#pragma once

#include <optional>
#include <string>

struct SFilePreview;

std::optional<std::string> ChooseProjectFile();
// The output's name gets the type's extension before the dialog asks about replacing a file;
// for stills (bNumbered) it asks nothing, and the caller asks about the numbered files.
std::optional<std::string> ChooseOutputFile(const std::string& strDefaultLocation,
                                            const std::string& strExtension, bool bNumbered);
std::optional<std::string> ChooseQueueFileToSave(const std::string& strDefaultLocation);
std::optional<std::string> ChooseQueueFileToLoad();

// The project preview: the thumbnail stored in the project, fitted into the preview area,
// and the file's dates. False when the file has no thumbnail.
bool ProjectPreview(const std::string& strPath, SFilePreview& preview);
