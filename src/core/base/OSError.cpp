/*
 * The static FormatMessage builds the text before the base is constructed, and the raw code and
 * system text are stored beside it unchanged.
 */
#include "OSError.h"

namespace lumenface {

std::string EOSError::FormatMessage(int code, const std::string& systemText) {
    if (code == 0) return "A call to an OS function failed";
    return "System Error.  Code: " + std::to_string(code) + ".\r\n" + systemText;
}

EOSError::EOSError(int code, const std::string& systemText)
    : std::runtime_error(FormatMessage(code, systemText)), ErrorCode(code), Text(systemText) {}

}  // namespace lumenface
