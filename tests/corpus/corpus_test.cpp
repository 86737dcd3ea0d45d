// Every log of the corpus, written by real engines, run through the built binary in every mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace fs = std::filesystem;

// The lines of a file, without their newlines.
static std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The cases: the folders of the working directory, in the order of their names, so that the
// tests' names and order are the same on every file system.
static std::vector<std::string> corpus_cases() {
    std::vector<std::string> cases;
    for (const fs::directory_entry& dir : fs::directory_iterator("."))
        if (dir.is_directory()) cases.push_back(dir.path().filename().string());
    std::sort(cases.begin(), cases.end());
    return cases;
}

// A log of the corpus: its case, and its name without ".log" (ENGINE or ENGINE.VARIANT).
struct CorpusLog {
    std::string name;
    std::string stem;
};

// How a test's parameter is shown in the list of tests and in a failure.
static void PrintTo(const CorpusLog& log, std::ostream* out) { *out << log.name << "/" << log.stem << ".log"; }

static std::vector<CorpusLog> corpus_logs() {
    std::vector<CorpusLog> logs;
    for (const std::string& name : corpus_cases()) {
        std::vector<std::string> stems;
        for (const fs::directory_entry& f : fs::directory_iterator(name))
            if (f.path().extension() == ".log") stems.push_back(f.path().stem().string());
        std::sort(stems.begin(), stems.end());
        for (const std::string& stem : stems) logs.push_back({name, stem});
    }
    return logs;
}

// A test's name says its case and log, in the letters, digits and underscores that names allow.
static std::string test_name(std::string s) {
    for (char& c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return s;
}

// The "LOG: reason" lines of a case's "limit" file, by log.
static std::map<std::string, std::string> limits_of(const std::string& name) {
    std::map<std::string, std::string> limits;
    for (const std::string& l : lines_of(name + "/limit")) {
        const std::size_t colon = l.find(": ");
        EXPECT_NE(colon, std::string::npos) << name << "/limit: " << l;
        if (colon != std::string::npos) limits[l.substr(0, colon)] = l.substr(colon + 2);
    }
    return limits;
}

// The first line of a case's "planted" file: the file and line where its error was put, or
// nothing for a case without an error.
static std::string planted_of(const std::string& name) {
    const std::vector<std::string> planted = lines_of(name + "/planted");
    return planted.empty() ? "" : planted[0];
}

// A case's logs are ENGINE.log, ENGINE.file-line-error.log and ENGINE.max-print-line.log for each
// engine of its "engines" file, the second left out when its options have -file-line-error; its
// "planted" file names where its error was put, and each line of its "limit" file names one of
// its logs.
class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, HasTheLogsOfItsEngines) {
    const std::string& name = GetParam();
    EXPECT_TRUE(fs::exists(name + "/planted")) << name << " has no planted file";
    const bool has_file_line_option = read_file(name + "/options").find("-file-line-error") != std::string::npos;
    std::set<std::string> expected;
    std::istringstream engines(read_file(name + "/engines"));
    for (std::string engine; engines >> engine;)
        for (const char* variant : {"", ".file-line-error", ".max-print-line"})
            if (!(has_file_line_option && std::string(variant) == ".file-line-error")) expected.insert(engine + variant);
    EXPECT_FALSE(expected.empty()) << name << " names no engine";
    std::set<std::string> found;
    for (const CorpusLog& log : corpus_logs())
        if (log.name == name) found.insert(log.stem);
    for (const std::string& stem : found)
        EXPECT_EQ(expected.count(stem), 1U) << name << "/" << stem << ".log is not a log of an engine and variant of the case";
    for (const std::string& stem : expected) EXPECT_EQ(found.count(stem), 1U) << name << ": no " << stem << ".log";
    for (const auto& limit : limits_of(name))
        EXPECT_EQ(found.count(limit.first), 1U) << name << "/limit names no log of the case: " << limit.first;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Case, testing::ValuesIn(corpus_cases()),
                         [](const testing::TestParamInfo<std::string>& info) { return test_name(info.param); });

// Each log in every mode against its expected output. The report must name the case's planted
// file and line, after the warnings that come before it, unless a line of the case's "limit" file
// says why the rules name another place for that log, and then it must not.
class Log : public testing::TestWithParam<CorpusLog> {};

TEST_P(Log, GivesItsExpectedOutputs) {
    const CorpusLog& param = GetParam();
    const std::string base = param.name + "/" + param.stem;
    const std::string log = base + ".log";
    for (const char* golden : {".report", ".condensed", ".unwrap"})
        EXPECT_TRUE(fs::exists(base + golden)) << base + golden << " is missing";
    const std::string report = read_file(base + ".report");
    check({report.empty() ? 0 : 1, {log}, "", report, ""});
    check({0, {"-c", log}, "", read_file(base + ".condensed"), ""});
    check({0, {"-!", log}, "", read_file(base + ".unwrap"), ""});

    std::size_t start = 0;
    while (report.compare(start, 9, "Warning: ") == 0 && report.find('\n', start) != std::string::npos)
        start = report.find('\n', start) + 1;
    const std::string planted = planted_of(param.name);
    const bool names_planted = planted.empty() ? report.empty() : report.compare(start, planted.size() + 1, planted + ":") == 0;
    const std::map<std::string, std::string> limits = limits_of(param.name);
    const auto limit = limits.find(param.stem);
    if (limit == limits.end())
        EXPECT_TRUE(names_planted) << log << " should name " << planted << ": " << report;
    else
        EXPECT_FALSE(names_planted) << log << " names " << planted << " although its limit says: " << limit->second;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Log, testing::ValuesIn(corpus_logs()),
                         [](const testing::TestParamInfo<CorpusLog>& info) {
                             return test_name(info.param.name + "_" + info.param.stem);
                         });

// A corpus that was not found (a test run from another folder) is a failure, not a pass of no logs.
TEST(Corpus, HasLogs) { EXPECT_FALSE(corpus_logs().empty()) << "no corpus logs found in " << fs::current_path(); }
