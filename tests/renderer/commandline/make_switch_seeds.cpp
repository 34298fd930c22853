// Writes the seed corpus of the command-line fuzz target: renderer command lines, each
// argument ended by a NUL byte, among them the lines whose frame numbers once wrapped.
//   make_switch_seeds FOLDER     writes FOLDER/line-NN
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_switch_seeds FOLDER\n");
        return 2;
    }
    const std::vector<std::vector<std::string>> LINES = {
        {"-in", "Demo.lp3", "-out", "s.png", "-start", "-2147483648", "-end", "1"},
        {"-in", "Demo.lp3", "-out", "s.png", "-end", "-2147483648"},
        {"-in", "Demo.lp3", "-out", "s.png", "-end", "-99999999999"},
        {"-in", "Demo.lp3", "-out", "s.png", "-start", "2147483647", "-end", "2147483648"},
        {"-in", "Demo.lp3", "-out", "s.png", "-start", "2147483647"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "2147483646", "-end", "5"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "2147483645"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "1000", "-end", "1000"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "5", "-end", "3"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "0", "-strat", "50"},
        {"-in", "a.lp3", "-out", "b.png", "-start", "5", "7", "-start", "9", "-end", "99999999999999999999"},
        {"-in", "a.lp3", "-out", "b.jpg", "-alpha", "50", "-remove", "-cnia"},
        {"-in", "a.lp3", "-out", "b.png", "-alpha", "-3", "-blurhq", "-noblur", "-upper", "-lower",
         "-nofields"},
        {"-in", "a.lp3", "-out", "b.mov", "-alpha", "LP3", "-fromLV", "-log", "-loadcompressorsettings",
         "none", "-savecompressorsettings", "c.codec"},
        {"-in", "a.lp3", "-out", "b.png", "-fromLV", "-start", " +12 ", "-end", "\t-0"},
        {"-IN", "a.lp3", "-OUT", "b.png"},
        {"-start", "1"},
        {"-in", "-out", "c.mov", "-end"},
    };
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    for (size_t i = 0; i < LINES.size(); ++i)
    {
        std::string strBytes;
        for (const std::string& strArg : LINES[i])
            strBytes += strArg + '\0';
        char szName[32];
        std::snprintf(szName, sizeof szName, "line-%02zu", i + 1);
        std::FILE* pFile = std::fopen((std::filesystem::path(argv[1]) / szName).c_str(), "wb");
        if (!pFile)
            return 1;
        const bool bWritten = std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
        if (std::fclose(pFile) != 0 || !bWritten)
            return 1;
    }
    return 0;
}
