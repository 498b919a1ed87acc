// The helper's walk through a setup wizard, as a user clicking the default
// button on every page.
#pragma once

#include <string>

namespace lumenface::e2e {

// Starts the command line and, for every page of the wizard whose caption
// begins with CAPTION, prints what a user reads there before clicking the default button:
//   pageN.settled=0|1     whether the page's texts stopped changing (it has
//                         filled its controls) before the texts below were read
//   pageN.heading=TEXT    the page's title in the header (inner pages)
//   pageN.text=TEXT       each visible label and check box of the page
//   pageN.lines=N         how many lines that text takes in its control, in
//                         the wizard's dialog font
//   pageN.log=TEXT        each line of the details list
//   pageN.button=TEXT     the default button
// then the page count and the process's exit code. Check boxes on the last
// page are cleared first, so that nothing is started from there.
int WalkWizard(const std::wstring& commandLine, const std::wstring& caption);

}  // namespace lumenface::e2e
