// The arithmetic of the cost benchmarks' shell scripts (tools/cpu-rate.sh):
// CPU counts of a process from a made-up process file system, rates, medians
// and the tables' rows, with counts past what 32 bits hold, as a night's run reaches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lumenface {
namespace {

namespace fs = std::filesystem;

// The output of a shell command run after sourcing the script, with
// LUMENFACE_PROC set to Proc; fails the test if the shell fails.
std::string RunWithScript(const std::string& Command, const fs::path& Proc = {}) {
    const std::string Script = std::string(LUMENFACE_SOURCE_DIR) + "/tools/cpu-rate.sh";
    const std::string Line = "LUMENFACE_PROC='" + Proc.string() + "' bash -c 'source \"" + Script +
                             "\" && " + Command + "'";
    FILE* Pipe = popen(Line.c_str(), "r");
    if (Pipe == nullptr) {
        ADD_FAILURE() << "could not run bash";
        return {};
    }
    std::string Out;
    char Buffer[256];
    while (std::fgets(Buffer, sizeof Buffer, Pipe)) Out += Buffer;
    EXPECT_EQ(pclose(Pipe), 0) << Line;
    return Out;
}

class BenchScript : public ::testing::Test {
protected:
    fs::path Proc = fs::temp_directory_path() / ("lumenface-proc-" + std::to_string(::getpid()));
    void TearDown() override { fs::remove_all(Proc); }
    // Process 42 with one thread per schedstat line given.
    void MakeProcess(const std::vector<std::string>& Threads) {
        fs::remove_all(Proc);
        for (std::size_t t = 0; t < Threads.size(); ++t) {
            const fs::path Task = Proc / "42" / "task" / std::to_string(100 + t);
            fs::create_directories(Task);
            std::ofstream(Task / "schedstat") << Threads[t] << "\n";
        }
    }
};

TEST_F(BenchScript, CpuTimeSumsEveryThreadPastThirtyTwoBits) {
    struct TCase {
        std::vector<std::string> Threads;
        const char* Expected;
    };
    const TCase Cases[] = {
        {{"1000 5 6"}, "1000\n"},
        {{"2147483647 0 0", "1 0 0"}, "2147483648\n"},            // one past 2^31 - 1
        {{"3000000000 11 2", "2500000000 7 1"}, "5500000000\n"},  // each thread past 2^31
        {{"4294967296 0 0"}, "4294967296\n"},                     // 2^32
        {{"9007199254740993 0 0"}, "9007199254740993\n"},         // past a double's exact integers
    };
    for (const TCase& c : Cases) {
        MakeProcess(c.Threads);
        EXPECT_EQ(RunWithScript("cpu_ns 42", Proc), c.Expected) << c.Threads[0];
    }
}

TEST_F(BenchScript, CpuTimeOfSeveralProcessesAddsThem) {
    MakeProcess({"3000000000 0 0"});
    fs::create_directories(Proc / "43" / "task" / "1");
    std::ofstream(Proc / "43" / "task" / "1" / "schedstat") << "4000000000 0 0\n";
    EXPECT_EQ(RunWithScript("cpu_ns_of 42 43", Proc), "7000000000\n");
    // A process that has ended counts nothing.
    EXPECT_EQ(RunWithScript("cpu_ns_of 42 44", Proc), "3000000000\n");
    // Nor does it write to the table's stream or the log.
    EXPECT_EQ(RunWithScript("cpu_ns 44 2>&1", Proc), "0\n");
}

TEST_F(BenchScript, RatesOverAWindowOfEachProcessInTurn) {
    // The window's sleep runs the processes on and the clock 30 s: 42 uses
    // 15 s of it, 43 4.5 s.
    const std::string Window =
        "sleep() { [ \"$1\" = 30 ] || exit 3; touch $LUMENFACE_PROC/slept;"
        " echo 16000000000 0 0 >$LUMENFACE_PROC/42/task/100/schedstat;"
        " echo 5000000000 0 0 >$LUMENFACE_PROC/43/task/1/schedstat; }; "
        "date() { [ -e $LUMENFACE_PROC/slept ] && echo 31000000000 || echo 1000000000; }; ";
    const std::pair<const char*, const char*> Cases[] = {
        {"rates_over 30 42 43", "0.5000 0.1500\n"},
        {"rates_over 30 43 42", "0.1500 0.5000\n"},
        {"rates_over 30 42 44", "0.5000 0.0000\n"},  // 44 has ended
    };
    for (const auto& [Command, Expected] : Cases) {
        MakeProcess({"1000000000 0 0"});
        fs::create_directories(Proc / "43" / "task" / "1");
        std::ofstream(Proc / "43" / "task" / "1" / "schedstat") << "500000000 0 0\n";
        EXPECT_EQ(RunWithScript(Window + Command, Proc), Expected) << Command;
    }
}

TEST_F(BenchScript, TableRowHoldsEachColumnsMedianAndTheMedianOfTheSums) {
    fs::create_directories(Proc);
    // The sums' median (0.6) is not the medians' sum (0.7).
    std::ofstream(Proc / "rounds") << "0.1 0.5 0.8\n0.2 0.1 0.3\n0.9 0.9 0.1\n";
    const std::pair<const char*, const char*> Cases[] = {
        {"medians_row host $LUMENFACE_PROC/rounds 2", "| host | 0.2000 | 0.5000 | 0.6000 | 0.3000 |\n"},
        {"medians_row host $LUMENFACE_PROC/rounds 3", "| host | 0.2000 | 0.5000 | 0.3000 | 1.4000 |\n"},
    };
    for (const auto& [Command, Expected] : Cases) EXPECT_EQ(RunWithScript(Command, Proc), Expected) << Command;
}

TEST(BenchScriptRates, RatesAndMediansOfTheRounds) {
    const std::pair<const char*, const char*> Cases[] = {
        {"per_wall 15000000000 30000000000", "0.5000\n"},
        {"per_wall 4500000000 30000000000", "0.1500\n"},
        {"per_wall 99000000 30000000000", "0.0033\n"},
        {"median 0.3 0.1 0.2", "0.2000\n"},
        {"median 0.0100 0.0090 0.1000", "0.0100\n"},  // sorted as numbers, not as text
        {"median 0.4 0.1 0.3 0.2", "0.2500\n"},
        {"median 0.0825", "0.0825\n"},
    };
    for (const auto& [Command, Expected] : Cases) EXPECT_EQ(RunWithScript(Command), Expected) << Command;
}

}  // namespace
}  // namespace lumenface
