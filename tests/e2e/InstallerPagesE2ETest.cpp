// The setup program's and the uninstaller's pages as a user reads them,
// walked page by page through the default button by the Windows helper.
#include <algorithm>
#include <sstream>

#include "InstallerFixture.h"

namespace lumenface::e2e {
namespace {

// One page as the helper printed it: "pageN.KEY=VALUE" lines.
struct TPage {
    // Texts and Lines run in parallel: the text at one index takes the number of lines at the same
    // index.
    std::vector<std::string> Texts;
    std::vector<int> Lines;  // how many lines each text takes
    std::vector<std::string> Log;
    std::string Button;
    bool Settled = false;  // its texts had stopped changing when they were read
};

// The pages in order, with the wizard's exit code as text, or "none" if the helper printed none.
// Output keeps everything printed, for the failure messages.
struct TWalk {
    std::vector<TPage> Pages;
    std::string Exit;
    std::string Output;
};

// Lets the helper start the command line and click through the window with this caption, then
// sorts the printed lines into pages. Lines of another form are skipped, so the tests must check
// the number of pages before they index them.
TWalk WalkWizard(const std::string& caption, const std::string& commandLine) {
    const TCommandResult r = RunCommand(WineCommand({HelperPath(), "wizard", caption, commandLine}), 300s);
    TWalk walk{{}, Field(r.Output, "exit").value_or("none"), r.Output};
    std::istringstream lines(r.Output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // Wine's console ends lines so
        std::size_t page = 0, dot = 0;
        // In "page3.text=Next" the number from position 4 is 3 and the dot is at 5. A missing or
        // zero number gives 0 and the line is skipped, which keeps page - 1 from wrapping around.
        if (line.rfind("page", 0) != 0 || (page = std::strtoul(line.c_str() + 4, nullptr, 10)) == 0 ||
            (dot = line.find('.')) == std::string::npos || line.find('=') == std::string::npos)
            continue;
        // Grows to the highest number seen. A number left out stays as an empty page that is not
        // settled, which ExpectTidyPages reports.
        if (walk.Pages.size() < page) walk.Pages.resize(page);
        TPage& p = walk.Pages[page - 1];
        // The first equals sign ends the key, so a value may contain more of them. In
        // "page3.text=Next" the key is the 4 characters from 6 and the value starts at 11.
        const std::string key = line.substr(dot + 1, line.find('=') - dot - 1);
        const std::string value = line.substr(line.find('=') + 1);
        // Texts, line counts and log lines gather in printed order; for the button and the settled
        // mark the last line wins. Other keys are ignored.
        if (key == "text") p.Texts.push_back(value);
        if (key == "lines") p.Lines.push_back(std::stoi(value));
        if (key == "log") p.Log.push_back(value);
        if (key == "button") p.Button = value;
        if (key == "settled") p.Settled = value == "1";
    }
    return walk;
}

// The words must stand within one text, in the same letter case; a phrase split over two texts is
// not found.
bool Mentions(const TPage& page, const std::string& words) {
    for (const std::string& text : page.Texts)
        if (text.find(words) != std::string::npos) return true;
    return false;
}

// What every page of both wizards keeps to: it was read once filled, and a
// label that ends in a colon fits on its line.
void ExpectTidyPages(const TWalk& walk) {
    for (std::size_t i = 0; i < walk.Pages.size(); ++i) {
        const TPage& page = walk.Pages[i];
        EXPECT_TRUE(page.Settled) << "page " << i + 1 << " kept changing its texts";
        // The loop below uses one index for both lists, so unequal lengths must stop it first.
        ASSERT_EQ(page.Texts.size(), page.Lines.size());
        for (std::size_t t = 0; t < page.Texts.size(); ++t) {
            if (page.Texts[t].back() != ':') continue;
            EXPECT_EQ(page.Lines[t], 1) << "page " << i + 1 << ": " << page.Texts[t];
        }
    }
}

// Adds nothing to the fixture; its name gives the page tests a suite of their own, which can be
// run apart from the silent ones.
class InstallerPagesTest : public InstallerTest {};

TEST_F(InstallerPagesTest, AFirstInstallWalksFromWelcomeToFinishSayingWhatItDid) {
    const TWalk walk = WalkWizard("Lumenface Setup", WindowsPath(SetupPath()));
    // The checks below index pages 0 to 3, so any other count has to stop the test here.
    ASSERT_EQ(walk.Pages.size(), 4u) << walk.Output;
    EXPECT_EQ(walk.Exit, "0");
    EXPECT_TRUE(Mentions(walk.Pages[0], "Click Next to continue")) << walk.Output;
    EXPECT_FALSE(Mentions(walk.Pages[0], "keeps running")) << "nothing runs before the first install";
    EXPECT_TRUE(Mentions(walk.Pages[1], "Space required")) << "the installer's page counts the file";
    const std::vector<std::string> log = {
        R"(Installed C:\windows\system32\lumenface.scr)",
        R"(Added Lumenface to Apps & features, its uninstaller in C:\Program Files\Lumenface)",
        "Lumenface is now the current screen saver",
    };
    // Compares the whole log, so an extra, missing or reordered line fails as well.
    EXPECT_EQ(walk.Pages[2].Log, log);
    // The ampersand marks the button's access key and is part of the text as read.
    EXPECT_EQ(walk.Pages[3].Button, "&Finish");
    ExpectTidyPages(walk);
    ExpectInstalled(LUMENFACE_VERSION, Saver);
}

TEST_F(InstallerPagesTest, AnUpdateSaysThatARunningSaverKeepsRunning) {
    // The note on the welcome page depends on an earlier installation, so one is put in place
    // silently before the wizard is walked.
    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    const TWalk walk = WalkWizard("Lumenface Setup", WindowsPath(SetupPath()));
    // Only the first page is read here, so it is enough that there is one.
    ASSERT_FALSE(walk.Pages.empty()) << walk.Output;
    EXPECT_TRUE(Mentions(walk.Pages[0], "keeps running; the new version is used from its next start")) << walk.Output;
    EXPECT_EQ(walk.Exit, "0");
    ExpectInstalled(LUMENFACE_VERSION, Saver);
}

TEST_F(InstallerPagesTest, TheUninstallerWalksToAFinishPageWithNoSpaceLine) {
    ASSERT_EQ(Install(SetupPath()), 0);
    // The copy runs from outside the installation folder, which the uninstaller has to delete
    // while it is still showing its pages.
    fs::copy_file(Uninstaller(), UninstallerCopy(), fs::copy_options::overwrite_existing);
    // In place (_?=), so that the helper's process is the wizard's.
    const TWalk walk =
        WalkWizard("Lumenface Uninstall", WindowsPathOf(UninstallerCopy()) + " _?=" + InstallFolder);
    ASSERT_EQ(walk.Pages.size(), 4u) << walk.Output;
    EXPECT_EQ(walk.Exit, "0");
    EXPECT_FALSE(Mentions(walk.Pages[1], "Space required")) << "removing needs no space";
    // The second line appears because the silent install made our saver current and nothing
    // changed that since.
    const std::vector<std::string> log = {
        R"(Removed C:\windows\system32\lumenface.scr)",
        "Lumenface is no longer the current screen saver",
        "Removed the uninstaller and the Apps & features entry",
    };
    EXPECT_EQ(walk.Pages[2].Log, log);
    EXPECT_EQ(walk.Pages[3].Button, "&Finish");
    EXPECT_TRUE(Mentions(walk.Pages[3], "has been removed")) << walk.Output;
    // Mentions would also accept a longer sentence with these words; count wants a text equal to
    // the title.
    EXPECT_TRUE(std::ranges::count(walk.Pages[3].Texts, "Lumenface has been removed")) << "the finish page's title";
    ExpectTidyPages(walk);
    // The copy in the temporary folder is not part of this check; TearDown removes it.
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace lumenface::e2e
