// Files that scene objects refer to by name: a layer's footage, an emitter's mask images.
// Projects store a folder text and plain file names; a name from a file is only ever joined
// to its folder, never taken as a path of its own or as a format.
#pragma once

#include <string>

// Whether a stored name names a file inside its folder: not empty, no '/', no NUL, and not
// "." or "..".
bool Lv_IsPlainFileName(const std::string& name);

// The path of a stored file: the folder that the folder text names, plus the name. False
// when the folder text names no folder (an old "%d %d" pair) or the name is not plain.
bool Lv_StoredFilePath(const std::string& folderText, const std::string& name, std::string& path);

// Whether footage is a movie by its name: the last four characters are ".mov", ".mp4",
// ".avi", ".mpg" or "mpeg", or the last three ".dv"; the last three are compared in either
// case, the fourth from the end as it stands. isMpeg (when given) tells the MPEG names, which
// are movies but refused as footage.
bool Lv_IsMovieFileName(const std::string& name, bool* isMpeg = nullptr);

// What a person is told when a layer's footage cannot be read.
constexpr const char* kLvFootageLoadError = "Error loading image file (000).";

// A message about footage that could not be read, as a person reads it: the message's words,
// then on a line of its own the file and the reason (failure, when known).
std::string Lv_FootageFailureText(const std::string& words, const std::string& failure);
