/*
 * Turns the argument list into an Options value, or into a UsageError at the first argument that
 * cannot be used. One loop walks the arguments, parts each option from its value and checks the
 * value on the spot, while the flags that choose a mode are only noted. After the loop the noted
 * flags are weighed against each other, so a refused combination is refused in whatever order its
 * options were typed. The help text repeats the limits and defaults held by the checks here and by
 * the initialisers of Options, so they have to change together.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/rename/run.h"

namespace korimba::cli {
namespace {

// A view of a string literal, which lives as long as the program, so UsageText can hand it out
// without a copy. The sort names, the range of --digits and the ceiling of --start are written out
// again in the error messages of ParseOptions.
constexpr std::string_view kUsage =
    "Usage: korimba-cli [--renumber] [--name TEXT] [--digits N] [--start N]\n"
    "                   [--sort name|size|date|natural|mtime|taken] [--descending]\n"
    "                   [--only GLOB]... [--no-companions] [--execute] [--json]\n"
    "                   [FOLDER]\n"
    "       korimba-cli --undo [--execute] [--json] [FOLDER]\n"
    "       korimba-cli --history [FOLDER] | --forget [FOLDER]\n"
    "       korimba-cli --help | --version\n"
    "\n"
    "Gives the files of FOLDER (default: the current directory) new names made of\n"
    "TEXT, a number and the file's own extension, numbered from 1 (or --start) in\n"
    "list order.\n"
    "Without --execute nothing changes: the plan is printed, and the exit status\n"
    "is the one --execute would return.\n"
    "\n"
    "  --renumber      renumber a folder that may already be numbered: files that\n"
    "                  have their new name stay, targets held by files that move\n"
    "                  away are freed first, swaps and rotations go through a\n"
    "                  temporary hidden name; a target held by a file that is not\n"
    "                  selected, or by a folder, is a conflict and nothing moves\n"
    "  --name TEXT     the added name in front of the number (default: none)\n"
    "  --digits N      digits of the number, 1 to 10 (default: 4)\n"
    "  --start N       the first number, 0 to 999999999 (default: 1)\n"
    "  --sort ORDER    list order: name, size, date (of creation), natural (names\n"
    "                  with their numbers by value: img2 before img10), mtime\n"
    "                  (modification time) or taken (when each photo or movie was\n"
    "                  taken, as its Exif or movie header says; files without a\n"
    "                  capture time come last, by modification time) (default: date)\n"
    "  --descending    order from the last to the first (default: ascending)\n"
    "  --only GLOB     rename only files whose names match GLOB (fnmatch; may be\n"
    "                  given more than once; '*' matches a leading dot too); a\n"
    "                  photo's companion files follow it, matched or not\n"
    "  --no-companions give every file a number of its own (by default a photo's\n"
    "                  companion files keep its number: IMG_1.CR2 + IMG_1.JPG +\n"
    "                  IMG_1.CR2.xmp become photo0001.CR2, .JPG, .CR2.xmp; system\n"
    "                  files such as .DS_Store and Thumbs.db take none)\n"
    "  --execute       rename (or undo) for real\n"
    "  --json          print the plan or the outcome as one JSON document\n"
    "  --undo          move the files of FOLDER's newest run not yet undone back,\n"
    "                  last move first; again goes one run further back. Never\n"
    "                  replaces a file, and leaves alone a file that is not the\n"
    "                  one the run renamed\n"
    "  --history       list the runs recorded for undo in FOLDER, newest first\n"
    "  --forget        drop FOLDER's newest record (its files keep their names)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Runs and undos in one folder take turns: a second one waits for the first.\n"
    "Ctrl-C, SIGTERM or SIGHUP end a run or an undo after the move in progress.\n"
    "\n"
    "Exit status: 0 every file renamed (or moved back); 1 some could not be (with\n"
    "--renumber: a conflict, or a move that failed); 3 the run stops at a file\n"
    "that already has its new name; 2 bad usage or a folder that cannot be opened,\n"
    "read or entered; 130 interrupted.\n";

// Accepts text only if from_chars reads it to the very end: "4" gives 4, while "4x" leaves ptr at
// the 'x' and is refused. from_chars skips no blanks and takes no '+', so " 4" and "+4" fail as
// well, and a number too large for int fails through ec. Leading zeros pass: "04" is 4.
std::optional<int> ParseDigits(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 1 ||
        value > 10)
        return std::nullopt;
    return value;
}

// Same whole-text rule as ParseDigits, but 0 is allowed. "1234567890" fits the 64-bit value and is
// refused only by the ceiling; "-1" is read as a number and refused by the lower bound.
std::optional<std::int64_t> ParseStart(std::string_view text) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < 0 ||
        value > 999'999'999)
        return std::nullopt;
    return value;
}

}  // namespace

std::string_view UsageText() {
    return kUsage;
}

// Errors found in the loop return at once, so an unknown option is reported even where --help is
// also given. An option that holds a single value keeps the last one given, --only collects all of
// its values, and a second FOLDER is an error. With no mode flag the mode stays Run.
std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool folderGiven = false;
    bool undo = false;
    bool history = false;
    bool forget = false;
    bool runOption = false;  // an option that only a run takes
    bool help = false;
    bool version = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An argument is the folder if it does not start with '-', if it is empty or a lone "-"
        // (fewer than two characters), or if it comes after "--". Testing the size first also
        // keeps arg[0] from being looked at in an empty string.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (folderGiven)
                return UsageError{"only one FOLDER may be given"};
            options.folder = arg;
            folderGiven = true;
            continue;
        }
        // Lets a folder whose name starts with '-' be given, as in "-- -old". Only the first "--"
        // is taken this way; a later one is itself a folder name, because optionsEnded is tested
        // before this.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --option=value or --option value
        std::string name = arg;
        // Unset and empty differ: "--name=" sets it to an empty string, which counts as a value,
        // while a plain "--name" leaves it unset and the value is looked for in the next argument.
        std::optional<std::string> inlineValue;
        // The split is at the first '=', so "--name=a=b" gives the value "a=b". Only arguments
        // starting with "--" are split; rfind with position 0 is a test for that prefix.
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Taking the next argument moves the loop's own index past it, so this may be called only
        // once per option. The argument is taken whatever it looks like: "--name --json" makes
        // "--json" the added name and does not turn JSON on.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        // A flag written with '=' fails this test, falls through its own branch and ends at the
        // "takes no value" error below.
        auto takesNoValue = [&]() { return !inlineValue.has_value(); };

        if (name == "--name" || name == "--digits" || name == "--sort" || name == "--only" ||
            name == "--start") {
            const std::optional<std::string> v = value();
            if (!v)
                return UsageError{name + " needs a value"};
            // Noted for all five options that take a value, --only included, so that --undo,
            // --history and --forget can refuse them after the loop.
            runOption = true;
            if (name == "--name") {
                switch (RefusalOfAddedName(*v)) {
                    case AddedNameRefusal::Slash:
                        return UsageError{
                            "--name may not hold '/': a new name stays in its folder"};
                    case AddedNameRefusal::NulOrNewline:
                        return UsageError{"--name may not hold a newline or a NUL character"};
                    case AddedNameRefusal::None:
                        break;
                }
                options.addedName = *v;
            } else if (name == "--digits") {
                const std::optional<int> digits = ParseDigits(*v);
                if (!digits)
                    return UsageError{"--digits takes a whole number from 1 to 10, not '" + *v +
                                      "'"};
                options.digits = *digits;
            } else if (name == "--sort") {
                // The match is exact, case included, against the table that also names the orders
                // in the reports. An order added to kSortOrders is accepted here at once, but the
                // message below and the help text list the names by hand.
                const auto order =
                    std::find_if(kSortOrders.begin(), kSortOrders.end(),
                                 [&](const SortOrderName& o) { return *v == o.name; });
                if (order == kSortOrders.end())
                    return UsageError{
                        "--sort takes name, size, date, natural, mtime or taken, not '" + *v + "'"};
                options.sortOrder = order->order;
            } else if (name == "--start") {
                const std::optional<std::int64_t> start = ParseStart(*v);
                if (!start)
                    return UsageError{"--start takes a whole number from 0 to 999999999, not '" +
                                      *v + "'"};
                options.start = *start;
            } else {
                options.only.push_back(*v);
            }
        } else if (name == "--descending" && takesNoValue()) {
            options.descending = true;
            runOption = true;
        } else if (name == "--renumber" && takesNoValue()) {
            options.renumber = true;
            runOption = true;
        } else if (name == "--no-companions" && takesNoValue()) {
            options.companions = false;
            runOption = true;
        } else if (name == "--execute" && takesNoValue()) {
            options.execute = true;
        } else if (name == "--json" && takesNoValue()) {
            options.json = true;
        } else if (name == "--undo" && takesNoValue()) {
            undo = true;
        } else if (name == "--history" && takesNoValue()) {
            history = true;
        } else if (name == "--forget" && takesNoValue()) {
            forget = true;
        } else if ((name == "--help" || name == "-h") && takesNoValue()) {
            help = true;
        } else if (name == "--version" && takesNoValue()) {
            version = true;
        } else if (inlineValue) {
            // Has to come before the unknown-option error, so that "--json=1" is told what is
            // wrong with it.
            return UsageError{name + " takes no value"};
        } else {
            return UsageError{"unknown option '" + arg + "' (see --help)"};
        }
    }

    // Help, then version, win over the other modes and skip the checks on combinations below:
    // "--help --undo --start 5" still shows the help.
    if (help) {
        options.mode = Mode::Help;
    } else if (version) {
        options.mode = Mode::Version;
    } else if (history || forget) {
        // --execute and --json are refused here too, unlike with --undo. If both flags are given
        // the message names --history.
        if (runOption || undo || options.execute || options.json || (history && forget))
            return UsageError{std::string(history ? "--history" : "--forget") +
                              " takes only FOLDER"};
        options.mode = history ? Mode::History : Mode::Forget;
    } else if (undo) {
        // --execute is left alone here: without it an undo, like a run, is only a preview.
        if (runOption)
            return UsageError{"--undo takes only --execute, --json and FOLDER"};
        options.mode = Mode::Undo;
    }
    return options;
}

}  // namespace korimba::cli
