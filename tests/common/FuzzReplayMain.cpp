// The main a fuzz target links in the normal build, in place of libFuzzer's: it runs the
// target's entry point once on each input it is given and on a fixed sweep of small inputs,
// and stops at the first input that brings the process down, so CI sees a harness that no
// longer builds or an input that once showed a fault and now shows it again.
//
//   fuzz_NAME [--prefix=HEX] PATH...
//
// A PATH is a file or a folder (every regular file in it, in name order). --prefix= puts the
// bytes HEX (none when empty) in front of the files named after it, for a harness whose first
// byte chooses what the rest is read as (a picture under a given extension, a library taken
// whole). A PATH that does not exist is an error: a renamed seed folder must not quietly leave
// nothing to replay.
//
// The run works in a temporary folder of its own (TMPDIR and the current folder point there),
// which it removes at the end. Like libFuzzer's -rss_limit_mb, a peak resident size above
// LV_REPLAY_RSS_LIMIT_MB (2048 by default) after an input is a finding.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
namespace fs = std::filesystem;

struct SReplayInput
{
    std::string strName;
    std::vector<std::uint8_t> bytes;
};

bool ParseHex(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2)
    {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

bool ReadInput(const fs::path& path, const std::vector<std::uint8_t>& prefix, std::vector<SReplayInput>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    SReplayInput input;
    input.strName = path.string();
    input.bytes = prefix;
    input.bytes.insert(input.bytes.end(), std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    out.push_back(std::move(input));
    return !in.bad();
}

bool CollectInputs(const fs::path& path, const std::vector<std::uint8_t>& prefix,
                   std::vector<SReplayInput>& out)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return ReadInput(path, prefix, out);
    if (!fs::is_directory(path, ec))
        return false;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
    {
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        if (!ReadInput(file, prefix, out))
            return false;
    }
    return !ec;
}

// Every value of the first byte, which most harnesses use to choose a reader, a mode or an
// extension, followed by the same few bytes of a fixed pseudo-random run: each branch of a
// harness's dispatch is taken at least once even where no seed reaches it.
void AddSweep(std::vector<SReplayInput>& out)
{
    out.push_back({"(empty input)", {}});
    std::uint32_t state = 0x2545F491u;
    std::vector<std::uint8_t> tail(48);
    for (std::uint8_t& b : tail)
    {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    for (int first = 0; first < 256; ++first)
    {
        SReplayInput input;
        input.strName = "(sweep input " + std::to_string(first) + ")";
        input.bytes.push_back(static_cast<std::uint8_t>(first));
        input.bytes.insert(input.bytes.end(), tail.begin(), tail.end());
        out.push_back(std::move(input));
    }
}

long PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs every input; the exit status of the replay.
int RunInputs(const std::vector<SReplayInput>& inputs, std::size_t nGiven)
{
    const char* limitText = std::getenv("LV_REPLAY_RSS_LIMIT_MB");
    const long nLimitMb = limitText != nullptr ? std::atol(limitText) : 2048;
    for (const SReplayInput& input : inputs)
    {
        // Named before the run, so the last line of a crashed run names its input.
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.strName.c_str(), input.bytes.size());
        std::fflush(stderr);
        // A buffer of exactly the input's size, as libFuzzer hands over, so that a sanitizer
        // build sees a read past the end.
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.bytes.size()]);
        std::copy(input.bytes.begin(), input.bytes.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), input.bytes.size());
        const long nPeak = PeakResidentMegabytes();
        if (nLimitMb > 0 && nPeak > nLimitMb)
        {
            std::fprintf(stderr, "replay: %s took %ld MB, over the limit of %ld MB\n", input.strName.c_str(),
                         nPeak, nLimitMb);
            return 1;
        }
    }
    std::fprintf(stderr, "replay: %zu given inputs and %zu sweep inputs passed\n", nGiven,
                 inputs.size() - nGiven);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<SReplayInput> inputs;
    std::vector<std::uint8_t> prefix;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.starts_with("--prefix="))
        {
            if (!ParseHex(arg.substr(9), prefix))
            {
                std::fprintf(stderr, "replay: --prefix= wants hex bytes, not %s\n", arg.c_str());
                return 2;
            }
            continue;
        }
        if (!CollectInputs(arg, prefix, inputs))
        {
            std::fprintf(stderr, "replay: cannot read %s\n", arg.c_str());
            return 2;
        }
    }
    const std::size_t nGiven = inputs.size();
    AddSweep(inputs);

    const char* base = std::getenv("TMPDIR");
    std::string scratch = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lvreplayXXXXXX";
    if (mkdtemp(scratch.data()) == nullptr)
    {
        std::fprintf(stderr, "replay: cannot make a scratch folder\n");
        return 2;
    }
    // The inputs run in a child, so that the scratch folder goes also after a crash, and the
    // child's end (a signal included) is passed on as this process's own.
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("TMPDIR", scratch.c_str(), 1);
        std::error_code ec;
        fs::current_path(scratch, ec);
        // exit, not _exit: the leak checker of a sanitizer build runs at exit.
        std::exit(RunInputs(inputs, nGiven));
    }
    int status = 0;
    const bool bWaited = child > 0 && waitpid(child, &status, 0) == child;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (!bWaited)
    {
        std::fprintf(stderr, "replay: cannot run the inputs\n");
        return 2;
    }
    if (WIFSIGNALED(status))
    {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
