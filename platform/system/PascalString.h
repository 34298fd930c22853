// Length-prefixed strings: one length byte, then at most 255 characters. Dialog texts and
// older file calls use them; the rest of the system uses C strings and std::string.
#pragma once

#include <string>

constexpr std::size_t kMaxPStrLength = 255;

// C string to length-prefixed string in place. A string longer than 255 characters keeps its
// first 255: the result never needs more bytes than the C string occupied.
void CtoPStr(char* s);

// Length-prefixed string to C string in place (the terminator takes the place the length
// byte freed).
void PtoCStr(unsigned char* s);

// Copies a length-prefixed string's characters into dst and terminates them; dst needs
// src[0] + 1 bytes.
void PtoCstrcpy(char* dst, const unsigned char* src);

std::string PStrToString(const unsigned char* s);

// Fills a 256-byte length-prefixed buffer, keeping at most the first 255 characters.
void StringToPStr(const std::string& text, unsigned char (&out)[kMaxPStrLength + 1]);
