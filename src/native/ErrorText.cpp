#include "ErrorText.h"

#include "OSError.h"

namespace lumenface {

std::string ErrorText(const std::exception& error) {
    const auto* os = dynamic_cast<const EOSError*>(&error);
    if (!os) return error.what();
    const std::string& reason = os->SystemText();
    if (os->Code() == 0) return reason.empty() ? std::string(error.what()) : reason;
    // The message's own form breaks the line before the text: one line here.
    const std::string code = "error " + std::to_string(os->Code());
    return reason.empty() ? code : reason + " (" + code + ")";
}

}  // namespace lumenface
