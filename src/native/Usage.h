// How the native programs answer on their command line: a bad one, and
// --version.
#pragma once

#include <string_view>

#include "Options.h"

namespace lumenface {

// "PROGRAM: MESSAGE" on stderr, then where to look for help. Returns the
// exit code, 2.
int ReportUsageError(std::string_view program, const EUsage& error);

// "PROGRAM VERSION" (the project's version) on stdout.
void PrintVersion(std::string_view program);

}  // namespace lumenface
