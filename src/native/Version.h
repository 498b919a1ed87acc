// The project's version, a value of the build, as --version prints it.
#pragma once

namespace lumenface {

extern const char* const LumenfaceVersion;

}  // namespace lumenface
