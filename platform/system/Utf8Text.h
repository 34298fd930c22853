#pragma once
// Cutting text that may hold UTF-8 without splitting a character.

#include <cstddef>
#include <string>

// text cut to at most maxBytes bytes, ending on a UTF-8 character boundary.
std::string LvCutUtf8(const std::string& text, std::size_t maxBytes);
