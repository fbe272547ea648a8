// korimba-cli --sort taken on small folders of photos and movies made for
// each case: photos tagged with the `exiv2` command, a HEIC made by
// `heif-enc`, movies built byte by byte. Each case is checked by the order
// (and the times) that the JSON plan gives. A case whose tool is missing is
// skipped with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "core/folder/exif_helper.h"
#include "platform/helper_process.h"
#include "tests/support/sample_media.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program. Passing it to the spawn calls hands children the
// environment as it is at that moment, with the TZ and LC_ALL that a ScopedEnv has set.
extern char** environ;

namespace {

using korimba::testing::ScopedEnv;
using korimba::testing::TempDir;
using Names = std::vector<std::string>;
using namespace std::string_literals;

// 2023-05-01 01:00:00 UTC in a movie header's seconds since 1904.
constexpr std::uint64_t kMay1st0100Utc = 3'765'747'600;

// Looks through PATH's folders in order and stops at the first that holds an executable `tool`. An
// unset PATH counts as an empty one and gives false.
bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty entries are passed over; joined with the slash they would name a file in the root
        // folder.
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Runs `argv` (found on PATH), its output thrown away or into `outPath`;
// returns its exit status, or -1.
int RunTool(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null") {
    // Borrows the strings of `argv`, which outlive the call. The cast is needed because
    // posix_spawnp takes pointers to non-const characters, though it does not write through them.
    std::vector<char*> pointers;
    for (const std::string& a : argv)
        pointers.push_back(const_cast<char*>(a.c_str()));
    // The argument array has to end in a null pointer.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty stdin, so that a tool that asks a question meets the end of input and does not wait
    // for the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncates, so a path used for several runs holds only the output of the latest.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: `pid` means something only if the spawn succeeded, and `status` only once
    // waitpid has returned that child. A child ended by a signal has no exit status and gives -1
    // too.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Sets the access time along with the modification time, both to whole seconds. The assertion ends
// only this function, so the caller goes on after a failure, with the test marked as failed.
void SetModified(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Exif tags of a photo, as `exiv2 -M` sets them: key and value.
using Tags = std::vector<std::pair<std::string, std::string>>;

// `date` has Exif's form, with colons in the date as well. An empty fraction or offset leaves its
// tag out altogether; it does not write a blank one.
Tags Taken(const std::string& date, const std::string& subSeconds = "",
           const std::string& offset = "") {
    Tags tags = {{"Exif.Photo.DateTimeOriginal", date}};
    if (!subSeconds.empty())
        tags.emplace_back("Exif.Photo.SubSecTimeOriginal", subSeconds);
    if (!offset.empty())
        tags.emplace_back("Exif.Photo.OffsetTimeOriginal", offset);
    return tags;
}

// One file of a case's folder, and how it is made.
struct Sample {
    // Decides which of the fields below Make uses. The functions after this struct fill it by
    // position, so a change in the order of its fields has to be made there too.
    enum class Kind { Photo, Heic, CutPhoto, Bytes } kind;
    std::string name;
    Tags tags;          // Photo, Heic, CutPhoto
    std::string bytes;  // Bytes
};

Sample Photo(std::string name, Tags tags) {
    return {Sample::Kind::Photo, std::move(name), std::move(tags), {}};
}
Sample Heic(std::string name, Tags tags) {
    return {Sample::Kind::Heic, std::move(name), std::move(tags), {}};
}
// Tagged like a whole photo at first, then cut short by Make.
Sample CutPhoto(std::string name, Tags tags) {
    return {Sample::Kind::CutPhoto, std::move(name), std::move(tags), {}};
}
Sample File(std::string name, std::string bytes) {
    return {Sample::Kind::Bytes, std::move(name), {}, std::move(bytes)};
}

// A JPEG at `path` tagged by the exiv2 command.
bool TaggedJpeg(const std::string& path, const Tags& tags) {
    // The untagged picture comes first, since exiv2 changes the file in place. Without tags it
    // stays as it is and no tool is run.
    korimba::testing::WriteFileAt(path, korimba::testing::Jpeg());
    if (tags.empty())
        return true;
    std::vector<std::string> argv = {"exiv2"};
    // Each tag is a single argument, such as "-Mset Exif.Photo.DateTimeOriginal 2023:05:01
    // 10:00:00". No shell is involved, so the spaces need no quoting.
    for (const auto& [key, value] : tags)
        argv.push_back("-Mset " + key + " " + value);
    argv.push_back(path);
    return RunTool(argv) == 0;
}

// Makes `sample` in `folder` (scratch files in `scratch`); false where a
// tool failed.
bool Make(const Sample& sample, const TempDir& folder, const TempDir& scratch) {
    const std::string path = folder / sample.name;
    switch (sample.kind) {
        case Sample::Kind::Photo:
            return TaggedJpeg(path, sample.tags);
        case Sample::Kind::Heic: {
            // The JPEG it is made from goes to `scratch`; in `folder` it would appear in the plan
            // as a row of its own.
            const std::string jpeg = scratch / (sample.name + ".jpg");
            return TaggedJpeg(jpeg, sample.tags) &&
                   RunTool({"heif-enc", "-q", "50", jpeg, "-o", path}) == 0;
        }
        case Sample::Kind::CutPhoto: {
            if (!TaggedJpeg(path, sample.tags))
                return false;
            // Cut inside the Exif segment, in the middle of its date.
            const std::string whole = korimba::testing::ReadFileAt(path);
            // Depends on the case using a date in 2023. The cut at ten characters keeps
            // "2023:05:01" and drops the time, so the tag's value runs past the end of the file.
            const std::size_t date = whole.find("2023:");
            if (date == std::string::npos)
                return false;
            korimba::testing::WriteFileAt(path, whole.substr(0, date + 10));
            return true;
        }
        case Sample::Kind::Bytes:
            korimba::testing::WriteFileAt(path, sample.bytes);
            return true;
    }
    // Each kind has returned above; this is for a value outside the enum.
    return false;
}

// The two vectors run in parallel: an index into one is the same row in the other.
struct Planned {
    Names names;                                    // old names, row by row
    std::vector<std::optional<std::string>> taken;  // each row's "taken"
};

// Works line by line, so it needs the JSON to have each row on a line of its own. Lines that do
// not look like a row are passed over; if the row format changed, the lists would come out empty
// and the comparisons would fail.
Planned Rows(const std::string& json) {
    // Group 1 is the old name, group 2 the value of "taken" with its quotes or null, group 3 the
    // bare time. A name with an escaped quote would not match. Being static, the pattern is
    // compiled once.
    static const std::regex row(
        R"re(\{"row":\d+,"old_name":"([^"]*)".*"taken":(null|"([^"]*)")(,"taken_unreadable":true)?\})re");
    Planned planned;
    std::istringstream lines(json);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (!std::regex_search(line, match, row))
            continue;
        planned.names.push_back(match[1]);
        // Group 2 tells null from a time; group 3 is then the text without quotes, such as
        // 2023-05-01T10:00:00.7.
        planned.taken.push_back(match[2] == "null" ? std::nullopt
                                                   : std::optional<std::string>(match[3]));
    }
    return planned;
}

std::string Movie(const std::string& moov) {
    return korimba::testing::Movie(moov);
}

TEST(TakenOrderTest, FoldersOfPhotosAndMoviesInTheOrderTheyWereTaken) {
    // Nearly every case needs exiv2, so its absence skips the whole test, while a missing heif-enc
    // costs only the case with a HEIC.
    if (!OnPath("exiv2"))
        GTEST_SKIP() << "the exiv2 command is not installed (Debian package exiv2); "
                        "bash scripts/setup.sh --test installs it";
    const bool heifEnc = OnPath("heif-enc");
    // Inherited by the tools and by korimba-cli, so the results do not hang on the locale of
    // whoever runs the test.
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    using korimba::testing::MovieHeader;
    const std::string header = MovieHeader(kMay1st0100Utc);

    const struct {
        const char* what;
        // A POSIX zone counts its offset westward, so LINT-14 is fourteen hours ahead of UTC.
        // There the movie's 01:00 UTC is 15:00, between the photos at 14:59:59 and 15:00:01; under
        // UTC0 it is 01:00 and comes first.
        const char* zone;  // TZ of korimba-cli
        // The damaged movies break a box size each: d-lying.mp4 has a moov that claims 4096 bytes,
        // more than follow it, and e-zero.mp4 has a zero in the size of the box inside its moov.
        std::vector<Sample> files;
        // Fractions count as decimals: none, 05, 50 and 7 are 0, .05, .5 and .7, where whole
        // numbers would put 7 before 50. With offsets throughout, Tokyo is 01:00 UTC, New York
        // 01:30 and London 02:00; once one file lacks an offset, the clocks as written decide, and
        // New York's 20:30 of the day before comes first.
        Names order;  // ascending
        // The "taken" of some files.
        std::vector<std::pair<std::string, std::optional<std::string>>> times;
        // Files at the end of `order` that have no capture time.
        std::size_t undated = 0;
    } cases[] = {
        {"sub-second fractions of different lengths within one second",
         "UTC0",
         {Photo("a.jpg", Taken("2023:05:01 10:00:00", "7")),
          Photo("b.jpg", Taken("2023:05:01 10:00:00", "50")),
          Photo("c.jpg", Taken("2023:05:01 10:00:00")),
          Photo("d.jpg", Taken("2023:05:01 10:00:00", "05"))},
         {"c.jpg", "d.jpg", "b.jpg", "a.jpg"},
         {{"a.jpg", "2023-05-01T10:00:00.7"}, {"d.jpg", "2023-05-01T10:00:00.05"}}},
        {"equal times in natural name order",
         "UTC0",
         {Photo("img10.jpg", Taken("2023:05:01 10:00:00")),
          Photo("img9.jpg", Taken("2023:05:01 10:00:00")),
          Photo("img1.jpg", Taken("2023:05:01 10:00:00"))},
         {"img1.jpg", "img9.jpg", "img10.jpg"},
         {}},
        {"DateTimeDigitized where DateTimeOriginal is missing",
         "UTC0",
         {Photo("scan.jpg", {{"Exif.Photo.DateTimeDigitized", "2023:05:01 09:00:00"},
                             {"Exif.Photo.SubSecTimeDigitized", "5"}}),
          Photo("shot.jpg", Taken("2023:05:01 08:00:00"))},
         {"shot.jpg", "scan.jpg"},
         {{"scan.jpg", "2023-05-01T09:00:00.5"}}},
        {"offsets on every file: compared as instants",
         "UTC0",
         {Photo("tokyo.jpg", Taken("2023:05:01 10:00:00", "", "+09:00")),
          Photo("london.jpg", Taken("2023:05:01 02:00:00", "", "+00:00")),
          Photo("newyork.jpg", Taken("2023:04:30 20:30:00", "", "-05:00"))},
         {"tokyo.jpg", "newyork.jpg", "london.jpg"},
         {{"newyork.jpg", "2023-04-30T20:30:00-05:00"}}},
        {"offsets on all but one: compared by their wall clocks",
         "UTC0",
         {Photo("tokyo.jpg", Taken("2023:05:01 10:00:00", "", "+09:00")),
          Photo("london.jpg", Taken("2023:05:01 02:00:00", "", "+00:00")),
          Photo("newyork.jpg", Taken("2023:04:30 20:30:00", "", "-05:00")),
          Photo("local.jpg", Taken("2023:05:01 05:00:00"))},
         {"newyork.jpg", "london.jpg", "local.jpg", "tokyo.jpg"},
         {{"local.jpg", "2023-05-01T05:00:00"}}},
        {"a video among photos, fourteen hours east of UTC",
         "LINT-14",
         {Photo("before.jpg", Taken("2023:05:01 14:59:59")),
          Photo("after.jpg", Taken("2023:05:01 15:00:01")), File("clip.mp4", Movie(header))},
         {"before.jpg", "clip.mp4", "after.jpg"},
         {{"clip.mp4", "2023-05-01T01:00:00Z"}}},
        {"the same video at UTC",
         "UTC0",
         {Photo("before.jpg", Taken("2023:05:01 14:59:59")),
          Photo("after.jpg", Taken("2023:05:01 15:00:01")), File("clip.mp4", Movie(header))},
         {"clip.mp4", "before.jpg", "after.jpg"},
         {}},
        {"a phone movie's local time with its offset wins over its header",
         "UTC0",
         {Photo("before.jpg", Taken("2023:05:01 15:29:00", "", "+14:00")),
          Photo("after.jpg", Taken("2023:05:01 15:31:00", "", "+14:00")),
          File("clip.mov",
               Movie(header + korimba::testing::CreationDateMeta("2023-05-01T15:30:00+1400")))},
         {"before.jpg", "clip.mov", "after.jpg"},
         {{"clip.mov", "2023-05-01T15:30:00+14:00"}}},
        {"a HEIC made by heif-enc among JPEGs",
         "UTC0",
         {Photo("a.jpg", Taken("2023:05:01 10:00:00")),
          Heic("b.heic", Taken("2023:05:01 10:00:01", "25", "+09:00")),
          Photo("c.jpg", Taken("2023:05:01 10:00:02"))},
         {"a.jpg", "b.heic", "c.jpg"},
         {{"b.heic", "2023-05-01T10:00:01.25+09:00"}}},
        {"undated and damaged files last, by modification time",
         "UTC0",
         {Photo("dated.jpg", Taken("2023:05:01 10:00:00")),
          File("a-notes.txt", "2023:05:01 09:00:00"), Photo("b-plain.jpg", {}),
          CutPhoto("c-cut.jpg", Taken("2023:05:01 08:00:00")),
          File("d-lying.mp4", korimba::testing::Box("ftyp", "isom") +
                                  korimba::testing::BigEndian(4096, 4) + "moov" + header),
          File("e-zero.mp4",
               korimba::testing::Box("ftyp", "isom") +
                   korimba::testing::Box("moov", std::string(4, '\0') + header.substr(4)))},
         {"dated.jpg", "e-zero.mp4", "d-lying.mp4", "c-cut.jpg", "b-plain.jpg", "a-notes.txt"},
         {{"dated.jpg", "2023-05-01T10:00:00"}, {"c-cut.jpg", std::nullopt}},
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool needsHeifEnc = std::any_of(c.files.begin(), c.files.end(), [](const Sample& s) {
            return s.kind == Sample::Kind::Heic;
        });
        // Leaves out this case alone; GTEST_SKIP would return from the test and drop the cases
        // after it.
        if (needsHeifEnc && !heifEnc) {
            std::printf(
                "skipped '%s': heif-enc is not installed (Debian package "
                "libheif-examples)\n",
                c.what);
            continue;
        }
        TempDir folder, scratch;
        for (const Sample& sample : c.files)
            ASSERT_TRUE(Make(sample, folder, scratch)) << sample.name;
        // Modification times against the order where the files have a
        // capture time, in it where they have none.
        const std::size_t dated = c.order.size() - c.undated;
        // Comes after all files are made, since writing them sets their times. Among dated files
        // the times run backwards, so an order taken from them by mistake would come out reversed.
        // The undated names are expected in reverse alphabetical order, so sorting them by name
        // would show as well.
        for (std::size_t i = 0; i < c.order.size(); ++i)
            SetModified(folder / c.order[i], i < dated
                                                 ? 1'700'000'000 - static_cast<std::int64_t>(i)
                                                 : 1'600'000'000 + static_cast<std::int64_t>(i));

        // Set for the length of this case and inherited by korimba-cli, which runs as a process of
        // its own here.
        ScopedEnv zone("TZ", c.zone);
        // All four runs can share the folder, because none of them is given `--execute`.
        for (const bool descending : {false, true}) {
            for (const bool renumber : {false, true}) {
                std::vector<std::string> args = {KORIMBA_CLI, "--sort", "taken",
                                                 "--json",    "--name", "p"};
                if (descending)
                    args.push_back("--descending");
                if (renumber)
                    args.push_back("--renumber");
                args.push_back(folder.path());
                // Kept out of `folder`, where it would be listed as one more file to rename.
                const std::string out = scratch / "out.json";
                // Fails only where the program did not start or was ended by a signal; what it
                // decided is judged by the rows below.
                ASSERT_GE(RunTool(args, out), 0);
                const Planned planned = Rows(korimba::testing::ReadFileAt(out));
                // Descending is the whole order turned round, so files without a capture time then
                // come first.
                const Names expected =
                    descending ? Names(c.order.rbegin(), c.order.rend()) : c.order;
                EXPECT_EQ(planned.names, expected) << (descending ? "descending" : "ascending")
                                                   << (renumber ? ", --renumber" : "");
                for (const auto& [name, taken] : c.times) {
                    // Looked up by name, since the row of a file differs between the ascending and
                    // the descending runs while its time does not.
                    const auto at = std::find(planned.names.begin(), planned.names.end(), name);
                    ASSERT_NE(at, planned.names.end()) << name;
                    EXPECT_EQ(planned.taken[static_cast<std::size_t>(at - planned.names.begin())],
                              taken)
                        << name;
                }
            }
        }
    }
}

// Ctrl-C while the files are read: nothing is printed, nothing changes, and
// the status says it was interrupted. (The stop is asked for before the
// reading begins, so the reading is its first check.)
TEST(TakenOrderTest, AStopWhileReadingCaptureTimesChangesNothing) {
    TempDir folder;
    for (const char* name : {"b.jpg", "a.jpg"})
        folder.MakeFile(name, korimba::testing::Jpeg());
    korimba::RunControl stop;
    stop.RequestStop();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const korimba::cli::ExitStatus status = korimba::cli::RunCli(
        {"--sort", "taken", "--name", "p", "--execute", folder.path()}, out, err, &stop);
    // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus SIGINT's number, 2.
    EXPECT_EQ(korimba::cli::ExitCode(status), 130);
    // The position is still at the start, so nothing was written to stdout.
    EXPECT_EQ(std::ftell(out), 0);
    // A buffer of 256 bytes, cut down below to what was read; the words looked for have to lie
    // within that much of stderr.
    std::string complaint(256, '\0');
    std::rewind(err);
    complaint.resize(std::fread(complaint.data(), 1, complaint.size(), err));
    EXPECT_NE(complaint.find("interrupted while reading capture times"), std::string::npos)
        << complaint;
    std::fclose(out);
    std::fclose(err);
    // The run was given `--execute`, so names left as they were show that the stop came before any
    // renaming.
    EXPECT_EQ(folder.Names(), (Names{"a.jpg", "b.jpg"}));
}

// Runs korimba-cli in-process on `args`: its status, stdout and stderr.
struct CliRun {
    int status = -1;
    std::string out, err;
};
// Without a `stop` the run gets a control of its own that nobody stops. If a temporary file cannot
// be made, the status stays -1, which no caller expects.
CliRun RunInProcess(const std::vector<std::string>& args, korimba::RunControl* stop = nullptr) {
    korimba::RunControl none;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliRun run;
    if (!out || !err)
        return run;
    run.status = korimba::cli::ExitCode(korimba::cli::RunCli(args, out, err, stop ? stop : &none));
    // Pairs each stream with the string it fills, so that both are read and closed by the same
    // code.
    for (auto [file, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
        std::rewind(file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text->append(buffer, n);
        std::fclose(file);
    }
    return run;
}

// The Exif helper's stand-in (tests/support/fake_exif_helper.cpp) for the
// length of a test.
class FakeExifHelper {
  public:
    explicit FakeExifHelper(std::chrono::milliseconds watchdog) {
        korimba::SetExifHelperForTesting(KORIMBA_FAKE_EXIF_HELPER, watchdog);
    }
    ~FakeExifHelper() { korimba::SetExifHelperForTesting("", std::chrono::milliseconds(0)); }
    FakeExifHelper(const FakeExifHelper&) = delete;
    FakeExifHelper& operator=(const FakeExifHelper&) = delete;
};

const std::string kPng = "\x89PNG\r\n\x1a\n";

// A file the helper spins on past its watchdog could not be read: the plan
// and the JSON say so, and every other file is ordered as usual.
TEST(TakenOrderTest, AFileThatCouldNotBeReadIsUndatedAndSaysWhy) {
    // One second bounds how long spin.png holds up each of the two runs below.
    const FakeExifHelper fake(std::chrono::seconds(1));
    TempDir folder;
    folder.MakeFile("a.png", kPng + "DATE=2023:05:01 10:00:00");
    folder.MakeFile("b.png", kPng + "DATE=2023:05:01 09:00:00");
    folder.MakeFile("spin.png", kPng + "SPIN");
    folder.MakeFile("notes.txt", "no photo");

    const CliRun json = RunInProcess({"--sort", "taken", "--name", "p", "--json", folder.path()});
    // A file that could not be read does not make the plan fail.
    EXPECT_EQ(json.status, 0) << json.err;
    const Planned planned = Rows(json.out);
    EXPECT_EQ(planned.names, (Names{"b.png", "a.png", "notes.txt", "spin.png"}));
    EXPECT_NE(json.out.find(R"("old_name":"spin.png")"), std::string::npos);
    std::istringstream lines(json.out);
    // Checks both directions on every line: the row of spin.png carries the flag, and no other
    // line does.
    for (std::string line; std::getline(lines, line);) {
        const bool unreadable = line.find(R"("taken_unreadable":true)") != std::string::npos;
        EXPECT_EQ(unreadable, line.find("spin.png") != std::string::npos) << line;
    }

    const CliRun text = RunInProcess({"--sort", "taken", "--name", "p", folder.path()});
    EXPECT_NE(text.out.find("'spin.png' -> 'p0004.png' (no capture time: could not be read)"),
              std::string::npos)
        << text.out;
    // The newline right after the bracket matters: it shows that a file merely without a time gets
    // no reason added.
    EXPECT_NE(text.out.find("'notes.txt' -> 'p0003.txt' (no capture time)\n"), std::string::npos)
        << text.out;
    // The two are notes.txt and spin.png: the file that could not be read counts here and again in
    // the line about reading.
    EXPECT_NE(text.out.find("2 files have no capture time"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("1 file could not be read"), std::string::npos) << text.out;
}

// korimba-cli as a user runs it, with a helper beside it that spins (a copy
// of the program in a tree of its own, the stand-in as its Exif helper):
// Ctrl-C, SIGTERM and SIGHUP end the reading, and the helper with it.
TEST(TakenOrderTest, ASignalEndsAReadingTheHelperSpinsOn) {
    TempDir tree;
    namespace fs = std::filesystem;
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / KORIMBA_MODULE_DIR);
    fs::copy_file(KORIMBA_CLI, tree / "bin/korimba-cli");
    // The new name matters twice: it is the one the program looks for, and the one the search
    // through /proc below goes by.
    fs::copy_file(KORIMBA_FAKE_EXIF_HELPER, tree / KORIMBA_MODULE_DIR "/korimba-exif");
    TempDir folder;
    folder.MakeFile("spin.png", kPng + "SPIN");
    folder.MakeFile("a.png", kPng + "DATE=2023:05:01 10:00:00");
    // The captured output gets a folder of its own, or it would be listed among the files to
    // rename.
    TempDir io;

    // The same folder serves all three rounds, which works only because an interrupted run leaves
    // it unchanged.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::vector<std::string> args = {
            tree / "bin/korimba-cli", "--sort", "taken", "--name", "p", "--execute", folder.path()};
        std::vector<char*> argv = korimba::platform::ExecArray(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncated in each round, so the checks below never see the output of the signal before.
        posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Once its helper runs (and spins on the first file it is handed).
        std::optional<pid_t> helper;
        // Waits up to about ten seconds, 1000 tries with 10 ms between them, and stops at the
        // first helper found.
        for (int i = 0; i < 1000 && !helper; ++i) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                // Many entries of /proc are not processes, and a process may end while the folder
                // is walked; in both cases there is no line to read and the entry is passed over.
                std::ifstream stat(entry.path() / "stat");
                std::string line;
                if (!std::getline(stat, line) || line.find("(korimba-exif)") == std::string::npos)
                    continue;
                // A stat line reads like "4242 (korimba-exif) R 4200 ...". The name may itself
                // hold brackets or spaces, so the fields are counted from the last bracket:
                // skipping it and the space leaves the state and then the parent's id.
                std::istringstream fields(line.substr(line.rfind(')') + 2));
                char state;
                pid_t parent = 0;
                // The parent has to be the program started above, so that a helper of some other
                // run on this machine is not mistaken for it.
                if (fields >> state >> parent && parent == pid)
                    helper = std::stoi(entry.path().filename());
            }
            if (!helper)
                usleep(10'000);
        }
        ASSERT_TRUE(helper.has_value()) << "no helper was started";
        // The process can be seen before it has been handed its file; the pause gives it time to
        // reach the spinning.
        usleep(100'000);
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The program has to catch the signal and exit by itself; the default action would end it
        // without an exit status.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the program";
        // The same 130 for all three signals, not 128 plus the number of each.
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(korimba::testing::ReadFileAt(io / "out"), "");
        EXPECT_NE(korimba::testing::ReadFileAt(io / "err").find("interrupted"), std::string::npos);
        EXPECT_EQ(folder.Names(), (Names{"a.png", "spin.png"}));
        // Signal 0 sends nothing and only asks whether the process exists. An ended child that
        // nobody has waited for still counts as existing, so ESRCH means the helper is gone and
        // reaped. errno is read right after the call, before anything can change it.
        EXPECT_TRUE(kill(*helper, 0) != 0 && errno == ESRCH) << "the helper outlived it";
    }
}

}  // namespace
