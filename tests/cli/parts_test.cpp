/*
 * Checks the parts of the command line one by one, in process: quoted names, JSON, options, exit
 * statuses and the progress display. The earlier tests compare exact results, mostly from tables.
 * The progress tests work on a real pseudo terminal or pipe and depend on time, with ReadUntil
 * limiting how long they wait.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/text.h"
#include "platform/code_page.h"

namespace korimba::cli {
namespace {

using platform::CodePage;

// The code page decides what a byte means: 0x5C is doubled as a backslash in UTF-8 but kept as the
// second byte of a Shift-JIS character. Bytes that form no whole character are escaped one by one,
// so E5 86 becomes \xe5\x86.
TEST(QuoteNameTest, ShowsTextAndEscapesWhatATerminalWouldNotShow) {
    const CodePage utf8(CodePage::Kind::Utf8);
    const CodePage cp932(CodePage::Kind::Cp932);
    const struct {
        // A reference, so both code pages have to be declared before the table and outlive it.
        const CodePage& codePage;
        std::string name;
        std::string shown;
    } cases[] = {
        {utf8, "sea.jpg", "'sea.jpg'"},
        {utf8, "it's", "'it\\'s'"},
        {utf8, "back\\slash", "'back\\\\slash'"},
        {utf8, "new\nline\ttab", "'new\\nline\\ttab'"},
        {utf8, "\x1b[31mred", "'\\x1b[31mred'"},  // no terminal escapes get through
        {utf8, "\xE5\x86\x99\xE7\x9C\x9F.jpg", "'\xE5\x86\x99\xE7\x9C\x9F.jpg'"},
        {utf8, "bad\xff.jpg", "'bad\\xff.jpg'"},
        {utf8, "\xC2\x85next", "'\\xc2\\x85next'"},  // a C1 control
        {utf8, "\xE5\x86", "'\\xe5\\x86'"},          // cut short
        // In Shift-JIS the second byte of ソ is a backslash: it stays.
        {cp932, "\x83\x5C.jpg", "'\x83\x5C.jpg'"},
        {cp932, "\xB1\xB2", "'\xB1\xB2'"},  // half-width katakana
        {cp932, "a\nb", "'a\\nb'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteName(c.name, c.codePage), c.shown) << c.name;
}

// Each byte that is not valid UTF-8 becomes one U+FFFD (EF BF BD), and only then does a second
// member with the suffix _hex follow. The encoded surrogate ED A0 80 therefore gives three of them
// and "eda080". Control characters alone do not make a name inexact: \x01 is escaped, and \x7f is
// written as it is.
TEST(JsonWriterTest, NamesAreExactStringsOrCarryTheirBytesInHex) {
    const struct {
        std::string name;
        std::string json;
    } cases[] = {
        {"sea.jpg", R"({"n":"sea.jpg"})"},
        {"say \"hi\"\\", R"({"n":"say \"hi\"\\"})"},
        {"a\nb\tc\r\x01\x7f", "{\"n\":\"a\\nb\\tc\\r\\u0001\x7f\"}"},
        {"\xE5\x86\x99.jpg", "{\"n\":\"\xE5\x86\x99.jpg\"}"},
        {"bad\xff.jpg", "{\"n\":\"bad\xEF\xBF\xBD.jpg\",\"n_hex\":\"626164ff2e6a7067\"}"},
        {"\xED\xA0\x80", "{\"n\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"n_hex\":\"eda080\"}"},
        {"\xC0\xAF", "{\"n\":\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"n_hex\":\"c0af\"}"},  // overlong
    };
    for (const auto& c : cases) {
        std::string out;
        JsonWriter json(out);
        json.BeginObject();
        json.NameMember("n", c.name);
        json.EndObject();
        EXPECT_EQ(out, c.json) << c.name;
    }
}

TEST(JsonWriterTest, SeparatesMembersAndElements) {
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    json.Key("a");
    json.BeginArray();
    json.Number(1);
    // The break comes between two elements, and the comma belongs before it: "[1,\n{". The object
    // that follows must not add a second one.
    json.LineBreak();
    json.BeginObject();
    json.Key("b");
    json.Bool(true);
    json.Key("c");
    json.Null();
    json.EndObject();
    json.EndArray();
    json.Key("d");
    json.Number(-2);
    json.EndObject();
    EXPECT_EQ(out, "{\"a\":[1,\n{\"b\":true,\"c\":null}],\"d\":-2}");
}

TEST(ParseOptionsTest, ReadsEveryForm) {
    const auto parse = [](std::vector<std::string> args) {
        const auto parsed = ParseOptions(args);
        // The message is evaluated only when the check fails, so std::get does not throw for
        // options that parsed. After a failure, default options are returned and the remaining
        // checks still run.
        EXPECT_TRUE(std::holds_alternative<Options>(parsed))
            << std::get<UsageError>(parsed).message;
        return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options{};
    };
    const Options defaults = parse({});
    EXPECT_EQ(defaults.mode, Mode::Run);
    EXPECT_EQ(defaults.addedName, "");
    EXPECT_EQ(defaults.digits, 4);
    EXPECT_EQ(defaults.sortOrder, SortOrder::Date);
    EXPECT_FALSE(defaults.descending);
    EXPECT_FALSE(defaults.execute);
    EXPECT_EQ(defaults.folder, ".");

    // Mixes "--option value" with "--option=value"; a repeated --only adds to the list in the
    // order given. Ten digits are still accepted, while the next test has 11 refused.
    const Options full = parse({"--name", "photo", "--digits=10", "--sort", "size", "--descending",
                                "--only", "*.jpg", "--only=*.png", "--execute", "--json", "pics"});
    EXPECT_EQ(full.addedName, "photo");
    EXPECT_EQ(full.digits, 10);
    EXPECT_EQ(full.sortOrder, SortOrder::Size);
    EXPECT_TRUE(full.descending);
    EXPECT_EQ(full.only, (std::vector<std::string>{"*.jpg", "*.png"}));
    EXPECT_TRUE(full.execute);
    EXPECT_TRUE(full.json);
    EXPECT_EQ(full.folder, "pics");

    EXPECT_EQ(parse({"--name", "--execute"}).addedName, "--execute");  // a value is a value
    // The word taken as the name must not also act as an option.
    EXPECT_FALSE(parse({"--name", "--execute"}).execute);
    // Only the first "=" separates the option from its value.
    EXPECT_EQ(parse({"--name=a=b"}).addedName, "a=b");
    EXPECT_EQ(parse({"--", "--odd folder"}).folder, "--odd folder");
    EXPECT_EQ(parse({"-"}).folder, "-");
    EXPECT_EQ(parse({"--undo", "--execute", "--json", "x"}).mode, Mode::Undo);
    EXPECT_EQ(parse({"--sort=name"}).sortOrder, SortOrder::Name);
    // --help and --version win over the options before them, even over another mode such as
    // --undo.
    EXPECT_EQ(parse({"--json", "--help"}).mode, Mode::Help);
    EXPECT_EQ(parse({"--undo", "--version"}).mode, Mode::Version);
}

// Covers values just out of range (0 and 11 digits), trailing characters, a missing value, a
// second folder, and options that do not go with --undo. --execute takes no value, so
// "--execute=yes" is refused too.
TEST(ParseOptionsTest, RefusesWhatCannotBeMeant) {
    const std::vector<std::vector<std::string>> cases = {
        {"--digits", "0"},         {"--digits", "11"}, {"--digits", "4x"},
        {"--digits", ""},          {"--digits", "-1"}, {"--sort", "colour"},
        {"--name", "a/b"},         {"--name", "a\nb"}, {"--name"},
        {"--frobnicate"},          {"a", "b"},         {"--undo", "--name", "x"},
        {"--undo", "--only", "*"}, {"--execute=yes"},  {"-x"},
    };
    for (const auto& args : cases) {
        const auto parsed = ParseOptions(args);
        // Has to end the test on failure, because std::get below would throw on parsed options.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << ::testing::PrintToString(args);
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
        // Holds even for the name "a\nb": the message stays on one line.
        EXPECT_EQ(std::get<UsageError>(parsed).message.find('\n'), std::string::npos);
    }
}

TEST(ExitStatusTest, TheStopOutranksFailuresAndFailuresOutrankMoves) {
    const auto outcome = [](RunEnding ending, std::vector<RowAction> actions) {
        RunOutcome o;
        o.ending = ending;
        // Every row that is not a move carries an error number, skips and stops included.
        for (RowAction a : actions)
            o.rows.push_back({0, "a", "b", a, a == RowAction::Move ? 0 : EEXIST, 1});
        return o;
    };
    // A run without rows counts as a success.
    EXPECT_EQ(ExitCode(ExitStatusOf(outcome(RunEnding::Completed, {}))), 0);
    EXPECT_EQ(ExitCode(ExitStatusOf(outcome(RunEnding::Completed, {RowAction::Move}))), 0);
    EXPECT_EQ(
        ExitCode(ExitStatusOf(outcome(RunEnding::Completed, {RowAction::Move, RowAction::Fail}))),
        1);
    EXPECT_EQ(ExitCode(ExitStatusOf(outcome(RunEnding::Completed, {RowAction::Skip}))), 1);
    // The failed row alone would give 1; the stop raises it to 3.
    EXPECT_EQ(ExitCode(ExitStatusOf(
                  outcome(RunEnding::StoppedAtSameName, {RowAction::Fail, RowAction::Stop}))),
              3);
    EXPECT_EQ(ExitCode(ExitStatusOf(outcome(RunEnding::AddedNameRefused, {}))), 2);
}

// Reads what a terminal would show until `needle` appears or `limit` passes.
std::string ReadUntil(int fd, const std::string& needle, std::chrono::milliseconds limit) {
    // Collects across reads, so a needle split between two of them is still found. When time runs
    // out, whatever came so far is returned, and the caller has to search it.
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && got.find(needle) == std::string::npos) {
        // select changes the set, and on Linux the timeout too, so both are made anew on each
        // pass. The wait of 20 ms lets the loop look at the deadline even when nothing arrives.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 20000};
        if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0) {
            char buffer[256];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // End of file or an error: nothing more will come, so the rest of the limit is not
            // waited out.
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return got;
}

TEST(ProgressTest, ShowsOnATerminalOnlyOnceTheWorkHasLasted) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo terminal here";
    {
        Progress progress(slave, std::chrono::milliseconds(50));
        progress.Begin("renaming", 10);
        progress.Advance();
        // Ten seconds is only the upper limit for a slow machine; reading ends as soon as the text
        // appears, normally soon after the 50 ms delay.
        const std::string shown = ReadUntil(master, "renaming 1/10", std::chrono::seconds(10));
        EXPECT_NE(shown.find("renaming 1/10"), std::string::npos) << shown;
        progress.End();
    }
    {
        // The work ends long before the five seconds have passed, so nothing may be shown.
        Progress quick(slave, std::chrono::seconds(5));
        quick.Begin("listing", 0);
        quick.End();
    }
    // Output left over from the first display may still be read here, so only "listing" is looked
    // for. A passing test waits the full 100 ms.
    EXPECT_EQ(ReadUntil(master, "listing", std::chrono::milliseconds(100)).find("listing"),
              std::string::npos);
    close(master);
    close(slave);
}

TEST(ProgressTest, NeverShowsWhereTheStreamIsNoTerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // With no delay at all, only the missing terminal can keep the display silent.
        Progress progress(fds[1], std::chrono::milliseconds(0));
        progress.Begin("renaming", 10);
        // Gives a display that wrongly started time to write something.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        progress.End();
    }
    // The write end must be closed before reading, or read would block on the empty pipe. With it
    // closed, 0 means end of file, so not one byte was written.
    close(fds[1]);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0);
    close(fds[0]);
}

}  // namespace
}  // namespace korimba::cli
