// The window's command line: korimba [FOLDER], --help, --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korimba {

struct WindowCommand {
    enum class Action { Open, Help, Version, Usage } action = Action::Open;
    std::string folder;  // Open: the folder to open on, absolute; empty: the saved one
    std::string error;   // Usage: what is wrong with the command line
};

// Reads the arguments after the program's name. FOLDER is made absolute
// against `currentDirectory`; a name starting with '-' goes after "--".
WindowCommand ParseWindowCommand(const std::vector<std::string>& args,
                                 const std::string& currentDirectory);

// The usage text that --help prints.
std::string_view WindowUsageText();

// `path` made absolute against `currentDirectory`, with "." and empty
// components and trailing '/' left out; ".." is resolved in the text only
// where that names the same folder (no symbolic link on the way), else the
// path keeps it.
std::string AbsoluteFolder(const std::string& path, const std::string& currentDirectory);

}  // namespace korimba
