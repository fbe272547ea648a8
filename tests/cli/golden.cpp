/*
 * Turns a program's output into text that stays the same from run to run and holds it against a
 * stored file. The replacements in Masked build on one another, paths first and patterns after,
 * and ExpectGolden then either compares the result or rewrites the file.
 */
#include "tests/cli/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace korimba::testing {
namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // An empty string is found at every position, so the loop below would never end.
    if (what.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Masked(std::string text, const std::string& folder, const std::string& stateFolder) {
    if (!stateFolder.empty()) {
        // The resolved path goes first: with /tmp linked to /private/tmp, replacing the given path
        // first would leave "/private@STATE@". canonical throws where the folder does not exist.
        ReplaceAll(text, std::filesystem::canonical(stateFolder).string(), "@STATE@");
        ReplaceAll(text, stateFolder, "@STATE@");
        // A folder's history is named by a hash of the folder's path.
        static const std::regex history(R"(@STATE@/korimba/[0-9a-f]{16}/)");
        // Works only once @STATE@ is in place, since the pattern starts with it.
        text = std::regex_replace(text, history, "@STATE@/korimba/@HISTORY@/");
    }
    ReplaceAll(text, std::filesystem::canonical(folder).string(), "@FOLDER@");
    ReplaceAll(text, folder, "@FOLDER@");
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    static const std::regex runTime(R"("run_time":-?\d+)");
    static const std::regex record(R"("record":"[^"]*")");
    static const std::regex temporary(R"(\.korimba-[0-9a-f]{16}\.tmp)");
    text = std::regex_replace(text, time, "@TIME@");
    text = std::regex_replace(text, runTime, "\"run_time\":@TIME@");
    text = std::regex_replace(text, record, "\"record\":\"@RECORD@\"");
    return std::regex_replace(text, temporary, "@TEMP@");
}

void ExpectGolden(const std::string& name, const std::string& printed) {
    const std::string path = std::string(KORIMBA_GOLDEN_DIR) + "/" + name;
    const char* update = std::getenv("KORIMBA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << printed;
        return;
    }
    // Leaves this function only; the calling test goes on.
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing; KORIMBA_UPDATE_GOLDEN=1 writes it";
    EXPECT_EQ(printed, ReadWholeFile(path)) << "differs from " << path;
}

}  // namespace korimba::testing
