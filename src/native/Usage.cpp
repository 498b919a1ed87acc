/*
 * Prints the command-line replies, errors to stderr and the version to stdout.
 */
#include "Usage.h"

#include <cstdio>
#include <string>

#include "Version.h"

namespace lumenface {

int ReportUsageError(std::string_view program, const EUsage& error) {
    // Copied because "%s" needs a terminating null, which a string_view does not promise.
    const std::string name(program);
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(), error.what(), name.c_str());
    return 2;
}

void PrintVersion(std::string_view program) {
    std::printf("%s %s\n", std::string(program).c_str(), LumenfaceVersion);
}

}  // namespace lumenface
