// Every log of the corpus, written by real engines, run through the built binary in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

// The lines of a file, without their newlines.
static std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Every log of the corpus, written by real engines, in every mode against its expected output. A
// case's logs are ENGINE.log, ENGINE.file-line-error.log and ENGINE.max-print-line.log for each
// engine of its "engines" file. Its "planted" file names where its error was put; the report must
// name that file and line, unless a line "LOG: reason" of its "limit" file says why the rules
// name another place for that log, and then the report must not.
TEST(Corpus, EveryLogInEveryMode) {
    namespace fs = std::filesystem;
    static const char* const variants[] = {"", ".file-line-error", ".max-print-line"};
    int logs = 0;
    for (const fs::directory_entry& dir : fs::directory_iterator(".")) {
        if (!dir.is_directory()) continue;
        const std::string name = dir.path().filename().string();
        const std::vector<std::string> planted_lines = lines_of((dir.path() / "planted").string());
        ASSERT_TRUE(fs::exists(dir.path() / "planted")) << name << " has no planted file";
        const std::string planted = planted_lines.empty() ? "" : planted_lines[0];
        const bool has_file_line_option =
            read_file((dir.path() / "options").string()).find("-file-line-error") != std::string::npos;
        std::set<std::string> expected_logs;
        std::istringstream engines(read_file((dir.path() / "engines").string()));
        for (std::string engine; engines >> engine;)
            for (const char* variant : variants)
                if (!(has_file_line_option && std::string(variant) == ".file-line-error"))
                    expected_logs.insert(engine + variant);
        std::map<std::string, std::string> limits;
        for (const std::string& l : lines_of((dir.path() / "limit").string())) {
            const std::size_t colon = l.find(": ");
            ASSERT_NE(colon, std::string::npos) << name << "/limit: " << l;
            limits[l.substr(0, colon)] = l.substr(colon + 2);
        }
        std::set<std::string> found_logs;
        for (const fs::directory_entry& f : fs::directory_iterator(dir.path())) {
            if (f.path().extension() != ".log") continue;
            const std::string stem = f.path().stem().string();
            const std::string log = f.path().string();
            EXPECT_EQ(expected_logs.count(stem), 1U) << log << " is not a log of an engine and variant of " << name;
            found_logs.insert(stem);
            ++logs;
            const std::string base = (f.path().parent_path() / stem).string();
            for (const char* golden : {".report", ".condensed", ".unwrap"})
                EXPECT_TRUE(fs::exists(base + golden)) << base + golden << " is missing";
            const std::string report = read_file(base + ".report");
            check({report.empty() ? 0 : 1, {log}, "", report, ""});
            check({0, {"-c", log}, "", read_file(base + ".condensed"), ""});
            check({0, {"-!", log}, "", read_file(base + ".unwrap"), ""});
            // The warnings of a stray ")" come before the report.
            static const std::string warning = "Warning: unbalanced ) found\n";
            std::size_t first = 0;
            while (report.compare(first, warning.size(), warning) == 0) first += warning.size();
            const bool names_planted =
                planted.empty() ? report.size() == first : report.compare(first, planted.size() + 1, planted + ":") == 0;
            if (limits.count(stem) == 0)
                EXPECT_TRUE(names_planted) << log << " should name " << planted << ": " << report;
            else
                EXPECT_FALSE(names_planted) << log << " names " << planted << " although its limit says: "
                                            << limits[stem];
        }
        for (const std::string& stem : expected_logs) EXPECT_EQ(found_logs.count(stem), 1U) << name << ": no " << stem << ".log";
        for (const auto& limit : limits)
            EXPECT_EQ(found_logs.count(limit.first), 1U) << name << "/limit names no log of the case: " << limit.first;
    }
    EXPECT_GT(logs, 0) << "no corpus logs found";
}
