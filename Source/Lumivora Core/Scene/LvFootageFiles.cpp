/*
 * Tests stored file names, joins accepted ones to their folder and words the message for footage
 * that fails to load. Lv_StoredFilePath rests on Lv_IsPlainFileName, so a name with a slash never
 * reaches the joined path; the movie test stands apart and reads only the name's ending.
 */
#include "LvFootageFiles.h"

#include "PathForms.h"

#include <cctype>

bool Lv_IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool Lv_StoredFilePath(const std::string& folderText, const std::string& name, std::string& path)
{
    std::string folder;
    if (!Lv_IsPlainFileName(name) || !FolderTextToPath(folderText, folder))
        return false;
    // For the root folder the general join would give "//a.png".
    path = folder == "/" ? "/" + name : folder + "/" + name;
    return true;
}

std::string Lv_FootageFailureText(const std::string& words, const std::string& failure)
{
    return failure.empty() ? words : words + "\r" + failure;
}

bool Lv_IsMovieFileName(const std::string& name, bool* isMpeg)
{
    if (isMpeg != nullptr)
        *isMpeg = false;
    if (name.size() < 4)
        return false;
    const std::string tail = name.substr(name.size() - 4);
    std::string lower = tail;
    // Starts at 1, so ".MOV" passes, but "MPEG" becomes "Mpeg" and fails.
    for (size_t i = 1; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    const struct
    {
        const char* pszTail;
        bool bMpeg;
    } MOVIE_TAILS[] = {{".mov", false}, {".mp4", false}, {".avi", false}, {".mpg", true}, {"mpeg", true}};
    for (const auto& movie : MOVIE_TAILS)
    {
        if (lower == movie.pszTail)
        {
            if (isMpeg != nullptr)
                *isMpeg = movie.bMpeg;
            return true;
        }
    }
    return lower.compare(1, 3, ".dv") == 0;
}
