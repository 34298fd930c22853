// The table every writer of the programs is tried against: what may be under the name a save,
// an export or a render writes. A file whose new version could not be what the user had around
// its content (a write-protected one of their own, another user's, one of a group the saver is
// not in), a FIFO, a device, a folder and a link to a FIFO are refused with the reason and left
// exactly as they were (bytes, owner, group, mode, access list, attributes); through a link to a
// regular file the file is written and the link stays. A link another user planted (the folder's
// owner too) is never followed, at the end of the path or among its folders, nor is a chain with
// such a link in it. A replaced file keeps its mode, group, access list and user attributes; of a
// file with two names only the one saved gets the new bytes. Every file a row writes holds
// exactly the bytes the same write puts in an empty folder. Beside the target, names that only
// look like a writer's temporary and a temporary a live writer holds stay; a killed write's
// leftover goes.
//
// Writers run as an unprivileged user: as root every permission would be granted. A root test
// process drops to kSavingUid in a child (RunAsSavingUser) or starts programs through setpriv
// (SavingUserPrefix); the other user's file belongs to kOtherUid.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

constexpr uid_t kSavingUid = 65534;
constexpr uid_t kOtherUid = 65533;

enum class EWriteTarget
{
    kOwnWriteProtected, // the saving user's own file, mode 0444
    kOtherUsersFile,    // kOtherUid's file, mode 0644, in the shared folder
    kFifo,
    kDevice, // a character device of /dev/null's kind, made in the folder
    kFolder,
    kLinkToFile, // a symbolic link to the saving user's regular file
    kLinkToFifo,
    kOtherUsersLink,             // kOtherUid's link to the saving user's file, in the shared folder
    kOtherUsersLinkSticky,       // the same in a sticky shared folder
    kChainThroughOther,          // the saver's link to kOtherUid's link to the saver's file
    kChainOwn,                   // the saver's link to the saver's link to the saver's file
    kGroupWritable,              // kOtherUid's file, group kSavingUid, mode 0664, in the shared folder
    kGroupWritableSticky,        // the same in a sticky shared folder
    kOwnPrivate,                 // the saving user's own file, mode 0600
    kLookAlikes,                 // nothing under the name; beside it look-alikes and temporaries
    kAppearsAtRename,            // nothing under the name until a FIFO comes just before the rename
    kForeignGroup,               // the saver's own file of group kOtherUid, mode 0664
    kOwnAclAndAttributes,        // the saver's own file, mode 0640, with an access list and user attributes
    kTwoNames,                   // the saver's own file with a second hard link beside it
    kFolderOwnersLink,           // the folder's owner kOtherUid linked the name to the saver's file
    kFolderOwnersLinkSticky,     // the same in a sticky folder of kOtherUid
    kFolderPartLink,             // written through the folder link "via", kOtherUid's, to the saver's folder
    kFolderPartLinkNothingThere, // the same with no file at the name yet
    kSetgidFolderGroup,          // the saver's own file of group kOtherUid in a setgid folder of that group
    // The saver's own file; while the new version waits at its sync, kOtherUid renames a file of
    // theirs onto its temporary (a team folder without the sticky bit lets any member do that).
    kTemporarySwapped,
};

// What a writer does with the row's target.
enum class EWriteExpect
{
    kRefused,     // refused with the reason, everything left as it was
    kThroughLink, // written at the end of the link, the link kept
    kReplaced,    // a new file under the name, with the mode, owner, group, list and attributes kept
    kNewFile,     // a new file under the name
    // The save fails with the reason, the target is as it was, and the other user's file stays
    // where it was put: under the temporary's name.
    kSwapped,
};

struct SWriteTargetRow
{
    EWriteTarget eTarget;
    const char* pszLabel;
    EWriteExpect eExpect;
    // Words the refusal says (the system's reason or the kind), or null.
    const char* pszReason;
    // Only a writer in this process meets the row (it needs the hook before the rename).
    bool bInProcessOnly = false;
};

// The rows, in the order above.
const std::vector<SWriteTargetRow>& WriteTargetRows();
// The rows a writer in another process meets (all but bInProcessOnly).
const std::vector<SWriteTargetRow>& WriteTargetRowsOfAnyProcess();

// A folder made with mkdtemp and opened to every user with the sticky bit off, as a team's
// shared folder is; removed with what it holds at the end.
class CSharedFolder
{
public:
    CSharedFolder();
    ~CSharedFolder();
    CSharedFolder(const CSharedFolder&) = delete;
    CSharedFolder& operator=(const CSharedFolder&) = delete;

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// Puts the row's target at path; the file a link points at goes beside it. False (why set)
// when this process cannot make it: another user's file and a device need root.
bool MakeWriteTarget(EWriteTarget eTarget, const std::filesystem::path& path, std::string& why);

// What is at a path: its kind, mode, owner and, for a regular file, its bytes, access list (as
// the system stores it) and user attributes; for a link the link's text and the same of the
// file at its end.
struct STargetState
{
    std::string strKind;
    std::string strLink;
    unsigned nMode = 0;
    unsigned nUid = 0;
    unsigned nGid = 0;
    std::string strBytes;
    std::string strAcl;
    std::string strAttributes;
    bool operator==(const STargetState&) const = default;
};
STargetState TargetStateOf(const std::filesystem::path& path);
std::string Describe(const STargetState& state);

struct SWriteOutcome
{
    bool bWritten = false;
    std::string strMessage; // the refusal or failure as the writer said it
};

// Runs write in a child process as kSavingUid when this process is root (as itself otherwise)
// and gives back what it returned. A child that dies says so in the message.
SWriteOutcome RunAsSavingUser(const std::function<SWriteOutcome()>& write);
// The same as the user uid (with that number as its group too).
SWriteOutcome RunAsUser(uid_t uid, const std::function<SWriteOutcome()>& write);

// The words that start a program as kSavingUid ("setpriv --reuid=..."); empty when this
// process is not root.
std::vector<std::string> SavingUserPrefix();

// Checks the outcome of one row: refused with the reason and the target as it was, or written
// through the link, the link kept and its file holding new bytes.
void ExpectRowOutcome(const SWriteTargetRow& row, const std::filesystem::path& target,
                      const STargetState& before, const SWriteOutcome& outcome);

// A fixture whose tests run once for each row, each row a test of its own: a row this process
// cannot make is then counted as skipped, not passed along with the rows that ran.
//   using MyWriterTargets = CWriteTargetRows<>;   // or CWriteTargetRows<MyFixture>
//   TEST_P(MyWriterTargets, Save) { RunWriteTargetRow(GetParam(), "name", write); }
//   LV_EACH_WRITE_TARGET(MyWriterTargets);
template <typename Base = ::testing::Test>
class CWriteTargetRows : public Base, public ::testing::WithParamInterface<SWriteTargetRow>
{
};

// The row's label as a test name ("link to a FIFO" is LinkToAFIFO).
std::string WriteTargetRowName(const ::testing::TestParamInfo<SWriteTargetRow>& info);
void PrintTo(const SWriteTargetRow& row, std::ostream* out);

#define LV_EACH_WRITE_TARGET(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Targets, Suite, ::testing::ValuesIn(WriteTargetRowsOfAnyProcess()),             \
                             WriteTargetRowName)
// For a writer that runs in the test's own process: the rows that need the hook before the
// rename too.
#define LV_EACH_WRITE_TARGET_IN_PROCESS(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(Targets, Suite, ::testing::ValuesIn(WriteTargetRows()), WriteTargetRowName)

// What kOtherUid's file swapped onto a temporary holds.
constexpr const char* kSwappedInBytes = "a file of another user";

// Tries one writer against one row: a fresh folder and the target under name; write gets the
// shared folder and writes (or refuses) the file called name in it. For kTemporarySwapped the
// swap is made in another process while the save of name waits at its sync: a save in a process
// the test forked waits through the step hook; a program the write starts is given the preload
// held_sync_preload (its sync waits for the test) through the environment it inherits. The same write into an
// empty folder first gives the bytes every file it writes must hold. A row this process cannot
// make fails the test when it is root and skips it otherwise, as does a row the file system
// cannot hold (no access lists or user attributes).
void RunWriteTargetRow(const SWriteTargetRow& row, const std::string& name,
                       const std::function<SWriteOutcome(const std::filesystem::path& folder)>& write);
