/*
 * Tests the scheme prefix, which must be lower case, then the first host character, then every
 * byte.
 */
#include "Publisher.h"

#include <cstring>
#include <string_view>

namespace lumenface {

bool IsWebAddress(const char* url) {
    if (url == nullptr) return false;
    const std::string_view text(url);
    std::string_view rest;
    if (text.substr(0, 7) == "http://") rest = text.substr(7);
    else if (text.substr(0, 8) == "https://") rest = text.substr(8);
    else return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '"') return false;
    return true;
}

}  // namespace lumenface
