/*
 * Packs text into a four-character code and back, first character in the top byte: "AB" becomes
 * 0x41422020 and returns with its two blanks.
 */
#include "LvUiTypes.h"

FourCharCode LvFourCCFromString(std::string_view text)
{
    FourCharCode code = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        code = (code << 8) | c;
    }
    return code;
}

std::string LvFourCCToString(FourCharCode code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}
