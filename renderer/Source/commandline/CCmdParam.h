// The arguments of one command-line switch, in command-line order.
#pragma once

#include <string>
#include <vector>

class CCmdParam
{
public:
    std::vector<std::string> m_arrStrings;
};
