/*
 * Turns the index's keyword file into one lower-case string of the form "word,word," and completes
 * the last term of a search text by a plain substring search in it. LoadKeyWords has to run after
 * SetPath and before CheckString, and again once the file has grown, because CheckString sees just
 * the loaded copy.
 */
#include "SearchTerms.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "UniqueFd.h"

bool SearchTerms::CheckKeyWords() const
{
    // Whether it is there to read, without opening it: a FIFO would wait for a writer.
    struct stat info
    {
    };
    return ::stat((m_strFolder + "KeyWords.lvs").c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access((m_strFolder + "KeyWords.lvs").c_str(), R_OK) == 0;
}

void SearchTerms::LoadKeyWords()
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFileStream(m_strFolder + "KeyWords.lvs"),
                                                         &std::fclose);
    // The old list is cleared further down, so a file that cannot be opened leaves the earlier
    // words in use.
    if (!file)
        return;
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    m_strKeyWords.clear();
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_strKeyWords += word + ",";
    }
}

std::optional<SCompletion> SearchTerms::CheckString(const std::string& input) const
{
    if (input.empty())
        return std::nullopt;
    std::string text = input;
    std::string tail;
    // A separator with no letter or digit after it is set aside, so that the term before it is
    // completed: "fire, spa;" gives the text "fire, spa" and the tail ";".
    const std::size_t sep = text.find_last_of(",;");
    if (sep != std::string::npos)
    {
        bool alnum = false;
        for (std::size_t i = sep + 1; i < text.size(); ++i)
            alnum = alnum || std::isalnum(static_cast<unsigned char>(text[i])) != 0;
        if (!alnum)
        {
            tail = text.substr(sep);
            text.resize(sep);
        }
    }
    std::size_t start = text.find_last_of(",;");
    start = start == std::string::npos ? 0 : start;
    while (start < text.size() && (text[start] == ',' || text[start] == ';' || text[start] == ' '))
        ++start;
    if (start >= text.size())
        return std::nullopt;
    std::string term = text.substr(start);
    for (char& c : term)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first hit counts, even inside a word: "ark" finds "spark," and rest runs from the hit to
    // the comma, "ark".
    const std::size_t at = m_strKeyWords.find(term);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t end = m_strKeyWords.find(',', at);
    const std::string rest =
        m_strKeyWords.substr(at, end == std::string::npos ? std::string::npos : end - at);
    SCompletion result;
    // The typed letters keep their case: "Spa" becomes "Spark" with 3 to 5 selected.
    result.strText = text + rest.substr(term.size());
    result.nSelStart = static_cast<int>(text.size());
    result.nSelEnd = static_cast<int>(result.strText.size());
    if (!tail.empty())
    {
        result.strText += tail;
        result.nSelStart = result.nSelEnd = static_cast<int>(result.strText.size());
    }
    return result;
}
