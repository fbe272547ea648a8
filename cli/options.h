// The command line of korimba-cli.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/folder/extra_orders.h"
#include "core/folder/ordering.h"

namespace korimba::cli {

enum class Mode { Run, Undo, History, Forget, Help, Version };

// The orders --sort takes, by the names it takes them by (the reports show
// the same names).
struct SortOrderName {
    SortOrder order;
    const char* name;
};
inline constexpr std::array kSortOrders = {
    SortOrderName{SortOrder::Name, "name"},      SortOrderName{SortOrder::Size, "size"},
    SortOrderName{SortOrder::Date, "date"},      SortOrderName{SortOrder::Natural, "natural"},
    SortOrderName{SortOrder::Modified, "mtime"}, SortOrderName{SortOrder::Taken, "taken"},
};

struct Options {
    Mode mode = Mode::Run;
    std::string addedName;                  // --name, default empty
    int digits = 4;                         // --digits, 1 to 10
    SortOrder sortOrder = SortOrder::Date;  // --sort name|size|date|natural|mtime|taken
    bool descending = false;                // --descending
    std::vector<std::string> only;          // --only GLOB, any number; none selects every file
    bool execute = false;                   // --execute: without it nothing changes
    bool renumber = false;     // --renumber: plan the whole batch (shifts, swaps, cycles)
    bool companions = true;    // off with --no-companions: every file its own number
    std::int64_t start = 1;    // --start N: the first number, 0 to 999,999,999
    bool json = false;         // --json
    std::string folder = ".";  // FOLDER, default the current directory
};

// A command line that cannot be used; `message` names the problem in one line.
struct UsageError {
    std::string message;
};

// Reads the arguments after the program name.
std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args);

// The text of --help.
std::string_view UsageText();

}  // namespace korimba::cli
