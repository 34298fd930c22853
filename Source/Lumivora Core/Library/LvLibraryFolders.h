// Where emitter libraries and their backups live. Shipped libraries are read-only in the data
// folder's "Emitter Libraries"; the user's own libraries and the backups of every save live
// under the Application Support folder.
#pragma once

#include <string>

constexpr const char* kLvLibrariesFolderName = "Emitter Libraries";
constexpr const char* kLvBackupFolderName = "library backups";
// Where a project file's version on disk is kept when the user has a save replace it.
constexpr const char* kLvProjectBackupFolderName = "project backups";

// <appFolder>/Emitter Libraries: the shipped libraries.
std::string Lv_ShippedLibraryFolder(const std::string& appFolder);

// <Application Support>/Lumivora/<name>; with create, the folders on the way are made. Empty
// when Application Support cannot be found or a folder cannot be made.
std::string Lv_UserFolder(const char* name, bool create);
