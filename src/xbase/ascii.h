// ASCII letter case, as table and file names, extensions and keywords are
// compared: bytes outside A-Z and a-z stay as they are.
#pragma once

#include <cctype>
#include <string>

namespace xbase {

inline std::string lower(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string upper(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace xbase
