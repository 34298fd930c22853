// A queue entry is the argument text of one LvRender command line: -in "project" -out
// "output", then switches. The same text is saved into the queue file, which /bin/sh can run,
// and is split into the argument vector LvRenderBatch hands to LvRender itself. So one set of
// rules covers both: only text that the shell would split into exactly the words this
// tokenizer gives, without expanding anything, is an entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SEntryWord
{
    std::string strText;
    std::size_t nBegin = 0; // offset of the word's first character in the line
    std::size_t nEnd = 0;   // offset just past its last character (a closing quote included)
};

// A path between double quotes, with \ " $ and ` written with a backslash before them.
std::string QuoteEntryPath(std::string_view path);

// Splits text into shell words: blanks and tabs separate; "..." keeps everything, where a
// backslash before \ " $ ` stands for that character and before anything else is itself;
// '...' keeps everything; outside quotes a backslash keeps the next character. Refused (with
// the reason): CR, LF or NUL anywhere; an unbalanced quote; a bare $ or ` inside double
// quotes; outside quotes any character the shell treats specially (; & | < > ( ) $ ` * ? [
// # ~ { } !) - each would make the shell run or expand something the tokenizer does not.
std::optional<std::vector<SEntryWord>> TokenizeEntry(std::string_view text, std::string* reason = nullptr);

// The argument list of an entry (TokenizeEntry, then CheckEntryWords); nothing when refused.
std::optional<std::vector<std::string>> EntryArguments(std::string_view entry, std::string* reason = nullptr);

// An entry's words are -in <absolute path> -out <absolute path>, then only switches the front
// end writes (-start n, -end n, -alpha n, -remove, -cnia, -nofields, -upper, -lower, -noblur,
// -blur, -blurhq) and -log or -loadcompressorsettings <absolute path>. Everything else -
// -savecompressorsettings above all, which would write a file where a shared queue likes -
// is refused.
bool CheckEntryWords(const std::vector<std::string>& words, std::string* reason = nullptr);

// Why a path cannot go into an entry: "" when it can (absolute, no CR, LF or NUL).
std::string CheckEntryPath(std::string_view path);

// The entry of one queue-file line: the text from the "-in" word on, with at most one word
// (the renderer the file was written for) before it. Blanks around it are dropped.
std::optional<std::string> EntryFromQueueLine(std::string_view line, std::string* reason = nullptr);
