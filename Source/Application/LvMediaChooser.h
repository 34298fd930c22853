// The open dialog for images and movies: every type the media layer reads, with a preview of
// the file under the cursor (a still, or a movie's first frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SFilePreview;

// The movie type first, then the still types, as four-character file types.
std::vector<uint32_t> BuildAllValidFileTypes();

// The name endings that stand for the types, lower case with their dot (".tif", ".tiff").
std::vector<std::string> Lv_MediaExtensions(const std::vector<uint32_t>& fileTypes);

// A picture of the file at most kMaxPreviewPixels large as read (larger files show their
// size only, so a huge image is never decoded for a glance); false for a file that is no
// image or movie this program reads.
constexpr int64_t kMaxPreviewPixels = 4096 * 4096;
bool Lv_MediaPreview(const std::string& path, SFilePreview& preview);

// Runs the dialog over the types (empty: every type the media layer reads). 0 with the path
// only when a file was chosen.
int Lv_ChooseMediaFile(const std::vector<uint32_t>& fileTypes, std::string& path);
