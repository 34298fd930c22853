/*
 * Turns render jobs into shell-compatible text and back, refusing text that the shell could split
 * or expand differently. TokenizeEntry does the splitting and records each word's offsets;
 * CheckEntryWords then judges the unquoted words against a fixed list of switches. EntryArguments
 * chains the two to give an argument vector, while EntryFromQueueLine first skips a leading
 * renderer word and returns the entry's original text, quoting included. QuoteEntryPath is the
 * writing side, and its escapes must match those the tokenizer removes. Nothing is kept between
 * calls, and a refusal travels back as an empty result plus an optional reason.
 */
#include "BatchEntry.h"

#include <algorithm>
#include <cstring>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Characters that mean something to the shell outside quotes. '=' and '%' are not among
// them: the shell treats them as ordinary characters in an argument.
bool IsShellSpecial(char c)
{
    // strchr also matches the terminating NUL of its list, so NUL has to be ruled out separately.
    return std::strchr(";&|<>()$`*?[#~{}!", c) != nullptr && c != '\0';
}

bool Refuse(std::string* reason, const char* text)
{
    // Callers may pass no reason. The false returned lets a bool function refuse in one statement.
    if (reason)
        *reason = text;
    return false;
}

bool IsInteger(const std::string& text)
{
    // The sign is skipped only when something follows it: "-5" is tested from index 1, while a
    // lone "-" is tested from index 0 and fails as a non-digit. The size of the number is not
    // checked.
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    return std::all_of(text.begin() + std::ptrdiff_t(i), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string QuoteEntryPath(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path)
    {
        // These are the four characters the tokenizer unescapes inside double quotes, so the two
        // lists must stay the same. The path /a$b becomes "/a\$b" and reads back as /a$b.
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<std::vector<SEntryWord>> TokenizeEntry(std::string_view text, std::string* reason)
{
    std::vector<SEntryWord> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The whole text is checked first, so the refusal holds inside quotes and after a backslash
    // too, and the strchr calls below never meet a NUL.
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
        {
            Refuse(reason, "a line break or NUL character");
            return std::nullopt;
        }
    while (i < n)
    {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i == n)
            break;
        SEntryWord word;
        word.nBegin = i;
        // Only a blank outside quotes ends a word, so adjoining pieces run together: a"b c"d is
        // the single word ab cd.
        while (i < n && !IsBlank(text[i]))
        {
            const char c = text[i];
            if (c == '"')
            {
                ++i;
                for (;; ++i)
                {
                    // The end is tested before text[i] is read, which also catches a quote that
                    // opens as the last character.
                    if (i == n)
                    {
                        Refuse(reason, "an unbalanced double quote");
                        return std::nullopt;
                    }
                    if (text[i] == '"')
                        break;
                    if (text[i] == '$' || text[i] == '`')
                    {
                        Refuse(reason, "a $ or ` inside double quotes without a backslash");
                        return std::nullopt;
                    }
                    // The backslash is dropped only before one of these four characters. In "a\n"
                    // it stays, and the word is a\n with both characters.
                    if (text[i] == '\\' && i + 1 < n && std::strchr("\\\"$`", text[i + 1]) != nullptr)
                        ++i;
                    word.strText += text[i];
                }
                ++i;
            }
            else if (c == '\'')
            {
                const std::size_t close = text.find('\'', i + 1);
                if (close == std::string_view::npos)
                {
                    Refuse(reason, "an unbalanced single quote");
                    return std::nullopt;
                }
                // The length excludes both quotes. For '' it is 0, which adds no text but still
                // leaves a word, as in the shell.
                word.strText.append(text.substr(i + 1, close - i - 1));
                i = close + 1;
            }
            else if (c == '\\')
            {
                if (i + 1 == n)
                {
                    Refuse(reason, "a backslash at the end");
                    return std::nullopt;
                }
                // The next character is taken whatever it is, so an escaped blank does not end the
                // word and an escaped quote opens nothing.
                word.strText += text[i + 1];
                i += 2;
            }
            else if (IsShellSpecial(c))
            {
                // Quotes and backslashes have been handled by the branches above, so only bare
                // special characters get here.
                Refuse(reason, "a character the shell treats specially outside quotes");
                return std::nullopt;
            }
            else
            {
                word.strText += c;
                ++i;
            }
        }
        // The offsets refer to the source text, not to strText: for "a b" with its quotes they
        // span 5 characters while strText has 3.
        word.nEnd = i;
        words.push_back(std::move(word));
    }
    return words;
}

std::string CheckEntryPath(std::string_view path)
{
    // The length is given because a view built from the bare literal would end at its NUL and
    // leave that character out of the search.
    if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "the path holds a line break or NUL character";
    if (path.empty() || path[0] != '/')
        return "the path is not absolute";
    return {};
}

bool CheckEntryWords(const std::vector<std::string>& words, std::string* reason)
{
    // The size is tested first, since the indexes up to 3 used here and below rely on it.
    if (words.size() < 4 || words[0] != "-in" || words[2] != "-out")
        return Refuse(reason, "it does not start with -in \"project\" -out \"output\"");
    for (std::size_t k : {std::size_t(1), std::size_t(3)})
    {
        const std::string why = CheckEntryPath(words[k]);
        if (!why.empty())
        {
            if (reason)
                *reason = (k == 1 ? "project: " : "output: ") + why;
            return false;
        }
    }
    static const char* const kFlags[] = {"-remove", "-cnia", "-nofields", "-upper", "-lower",
                                         "-noblur", "-blur", "-blurhq",   "-log"};
    static const char* const kNumbers[] = {"-start", "-end", "-alpha"};
    for (std::size_t k = 4; k < words.size(); ++k)
    {
        const std::string& w = words[k];
        if (std::find(std::begin(kFlags), std::end(kFlags), w) != std::end(kFlags))
            continue;
        const bool bNumber = std::find(std::begin(kNumbers), std::end(kNumbers), w) != std::end(kNumbers);
        if (bNumber || w == "-loadcompressorsettings")
        {
            if (k + 1 == words.size())
            {
                if (reason)
                    *reason = w + " without its value";
                return false;
            }
            // The value is consumed here, so the loop does not take it for a switch. In "-start
            // -end 5" the value is "-end", which is no number, and the entry is refused.
            const std::string& value = words[++k];
            if (bNumber ? !IsInteger(value) : !CheckEntryPath(value).empty())
            {
                if (reason)
                    *reason = w + (bNumber ? " needs a whole number" : " needs an absolute path");
                return false;
            }
            continue;
        }
        if (reason)
            *reason = "unknown or refused switch " + w;
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> EntryArguments(std::string_view entry, std::string* reason)
{
    // The reason has already been filled in by whichever step refused.
    const auto words = TokenizeEntry(entry, reason);
    if (!words)
        return std::nullopt;
    std::vector<std::string> args;
    args.reserve(words->size());
    for (const SEntryWord& w : *words)
        args.push_back(w.strText);
    if (!CheckEntryWords(args, reason))
        return std::nullopt;
    return args;
}

std::optional<std::string> EntryFromQueueLine(std::string_view line, std::string* reason)
{
    // The whole line is split, so the renderer word before -in has to follow the same quoting
    // rules as the entry.
    const auto words = TokenizeEntry(line, reason);
    if (!words)
        return std::nullopt;
    std::size_t first = 0;
    // At most one word is skipped. An empty line leaves first at 0 with no words, which the size
    // test below refuses before any indexing.
    if (!words->empty() && (*words)[0].strText != "-in")
        first = 1;
    if (first >= words->size() || (*words)[first].strText != "-in")
    {
        Refuse(reason, "no -in where the entry should start");
        return std::nullopt;
    }
    // The entry ends where its last word does: cutting blanks off the line's end instead would
    // also cut a blank that a backslash before it makes part of the word, and leave the
    // backslash with nothing to escape.
    const std::size_t nBegin = (*words)[first].nBegin;
    // Slicing the line keeps the quoting as written. In '/r' -in "/a" -out "/b" the entry begins
    // at offset 5 and ends at 23, giving 18 characters.
    const std::string_view entry = line.substr(nBegin, words->back().nEnd - nBegin);
    std::vector<std::string> args;
    for (std::size_t k = first; k < words->size(); ++k)
        args.push_back((*words)[k].strText);
    if (!CheckEntryWords(args, reason))
        return std::nullopt;
    return std::string(entry);
}
