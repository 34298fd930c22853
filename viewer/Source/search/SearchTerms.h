// Typing completion in the search field: every known word (from "KeyWords.lvs"), and the
// completion of the word being typed from the first keyword that contains it.
#pragma once

#include <optional>
#include <string>

struct SCompletion
{
    std::string strText;
    int nSelStart = 0; // the proposed letters are selected, so typing replaces them
    int nSelEnd = 0;
};

class SearchTerms
{
public:
    void SetPath(const std::string& folder) { m_strFolder = folder; }
    bool CheckKeyWords() const;
    // Every word of the file, lower case, each followed by ","; a missing file changes nothing.
    void LoadKeyWords();
    // Nothing when there is nothing to complete.
    std::optional<SCompletion> CheckString(const std::string& text) const;

    std::string m_strKeyWords;

private:
    std::string m_strFolder;
};
