// The three ways the system writes a file's location, and the file specification.
//
// On this platform a file specification is the item's parent folder, as an absolute POSIX
// path, plus the item's name; it names items that do not exist yet as long as their folder
// does. New data is always written as POSIX paths; the colon form (Disk:a:b.txt) and the DOS
// form (Disk:\a\b.txt) are still read from older preferences and converted.
//
// Volumes: one file-system tree has no volume names, so the colon form's first component is
// mapped like this: a volume mounted at /Volumes/<name> is <name>, and everything else lives
// on the root volume kRootVolumeName ("/home/a" is "Linux:home:a"). A ':' inside a POSIX name
// is written as '/' in the colon form and back, since ':' separates colon-form components.
//
// Status results: 0 success, kFnfErr (-43) not found (a missing folder, a name that cannot
// be used), kMemFullErr (-108). Nothing here throws or writes to a fixed-size buffer.
#pragma once

#include <optional>
#include <string>

constexpr int kNoErr = 0;
constexpr int kFnfErr = -43;
constexpr int kMemFullErr = -108;

constexpr const char* kRootVolumeName = "Linux";

struct FSSpec
{
    std::string m_strFolder; // absolute POSIX path of the parent folder ("/" for the root)
    std::string m_strName;   // the item's name; empty when the spec names the folder itself
};

// An absolute path made normal as the system reads it: "." and doubled '/' go, and each ".."
// leads above the folder the path before it reaches, through its links
// ("/d/link/../real" is "/t/real" when link leads to /t/sub). Where that folder does not exist,
// the ".." takes the name before it away.
std::string WithDotDotsResolved(const std::string& absolutePath);

// POSIX path of the item, also when it does not exist yet: folder + "/" + name. Fails with
// kFnfErr, leaving out untouched, when the folder is not an absolute path of an existing
// folder.
int FSSpecToPath(const FSSpec& spec, std::string& out);

// Specification of a POSIX path, also when the item does not exist yet. A relative path is
// taken from the current folder. Fails with kFnfErr, leaving spec untouched, when the parent
// folder does not exist or the name is longer than a file name can be.
int PathToFSSpec(const std::string& path, FSSpec& spec);

// DOS form of an existing item: a folder ends in '\', a volume root is "Disk:\". An item
// that cannot be found gives the empty string.
std::string FileSpecToDos(const FSSpec& spec);

// DOS form to colon form in place: the first ':' goes, every '\' becomes ':'. A string
// without '\' is left alone.
void ConvertDOStoPath(std::string& s);

// Colon form to DOS form in place: '\' after the first ':', every later ':' becomes '\'. A
// string without ':' is left alone.
void ConvertPathtoDOS(std::string& s);

// Specification of a colon or DOS path (a POSIX path is taken as it is); nothing when its
// folder cannot be found.
std::optional<FSSpec> MakeFileSpec(const std::string& path);

// The colon form of a POSIX path; a folder gets a trailing ':'.
std::string PosixToColonPath(const std::string& posix, bool isFolder);

// The POSIX path of a colon path.
std::string ColonPathToPosix(const std::string& colon);

// Any of the three forms to a POSIX path: what readers of stored locations call. Text that
// is in none of the forms (a bare name) comes back unchanged.
std::string StoredPathToPosix(const std::string& anyForm);

// The folder text that scene objects store beside their file names. It holds the folder's
// absolute POSIX path; text of older files ("%d %d", a volume number and a folder id) names
// no folder here and gives false, so the caller asks the user to find the file.
bool FolderTextToPath(const std::string& folderText, std::string& folder);
std::string PathToFolderText(const std::string& folder);

// The one rule for a saved file's extension (".lp3", ".mov", ".png"...): appended to the last
// component of a path unless that name already ends with it, in any case, and is longer than
// it. A name ending in '.' takes the extension on that dot ("name." gives "name.lp3"). A name
// that would grow past what a file name can hold (NAME_MAX bytes) comes back unchanged:
// WhyNoRoomForExtension gives the reason to refuse it with.
std::string AddExtension(const std::string& strPath, const std::string& strExtension);
// "" when AddExtension gives a name ending in the extension; otherwise why it cannot ("the name
// NAME is too long to take the extension .lp3: a file name has at most 255 bytes").
std::string WhyNoRoomForExtension(const std::string& strPath, const std::string& strExtension);
