// The publisher's web address, a value of the build: the clock's caption and
// the page the settings dialog's link opens.
#pragma once

namespace lumenface {

extern const char* const PublisherUrl;

// True for an absolute http:// or https:// address with a host and no
// blank or control character; the build accepts nothing else.
bool IsWebAddress(const char* url);

}  // namespace lumenface
