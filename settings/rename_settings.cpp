#include "settings/rename_settings.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/current_directory.h"
#include "platform/durable_file.h"
#include "platform/read_only_file.h"
#include "platform/user_folders.h"
#include "settings/settings_location.h"
#include "settings/text_lines.h"

namespace korimba {

namespace {

constexpr std::string_view kHeaderLine = "[KorimbaINI]";
constexpr std::string_view kFolderKey = "ExecuteFolder=";
constexpr std::string_view kAddNameKey = "AddFileName=";
constexpr std::string_view kDigitsKey = "DataLength=";
constexpr std::string_view kSortKey = "Sort=";
constexpr std::string_view kAscendingLine = "Sort=UPPER";
constexpr std::string_view kDescendingLine = "Sort=LOWER";
constexpr std::string_view kLineEnd = "\r\n";

constexpr int kMinDigits = 1;
constexpr int kMaxDigits = 10;

using platform::Result;

// The folder to use where the settings name none: the current directory.
// Linux has no drive roots, so "/" stays "/". A current directory that can no
// longer be named (removed while we stood in it) gives "/", so that the
// folder is never empty.
std::string DefaultFolder() {
    std::string folder = platform::CurrentDirectory();
    return folder.empty() ? std::string("/") : folder;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atol in the C locale: leading white space, an optional sign, decimal digits
// up to the first other byte; no digits give 0. Numbers beyond the range of
// long saturate at LONG_MAX / LONG_MIN instead of being undefined.
long SaturatingAtol(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const long limit = negative ? LONG_MIN : LONG_MAX;
    long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        // Accumulate towards the sign so that LONG_MIN itself is reachable.
        if (negative) {
            if (value < (LONG_MIN + digit) / 10)
                return limit;
            value = value * 10 - digit;
        } else {
            if (value > (LONG_MAX - digit) / 10)
                return limit;
            value = value * 10 + digit;
        }
    }
    return value;
}

int ClampDigits(long value) {
    if (value < kMinDigits)
        return kMinDigits;
    if (value > kMaxDigits)
        return kMaxDigits;
    return static_cast<int>(value);
}

bool Holds(std::string_view line, std::string_view key) {
    return line.find(key) != std::string_view::npos;
}

// A value is written as held unless it holds a byte that the file cannot
// carry inside a value (a line feed or 0x1A would cut it and lose the lines
// after it; a NUL ends it on reading). Such a value is written empty, so that
// the next Load takes its default and keeps the other settings.
std::string_view Storable(std::string_view value) {
    return value.find_first_of(std::string_view("\n\x1a\0", 3)) == std::string_view::npos
               ? value
               : std::string_view();
}

// The five lines of the settings file, each ending in CR LF.
std::string SettingsText(const CRenameSettings& s) {
    std::string text;
    const auto line = [&text](std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts)
            text += part;
        text += kLineEnd;
    };
    line({kHeaderLine});
    line({kFolderKey, Storable(s.executeFolder)});
    line({kAddNameKey, Storable(s.addFileName)});
    line({kDigitsKey, std::to_string(s.dataLength)});
    line({s.sort == IDC_ASCENDING ? kAscendingLine : kDescendingLine});
    return text;
}

// Where this executable keeps its settings.
settings::SettingsLocation CurrentLocation() {
    const std::string exe = platform::ExecutablePath();
    std::optional<std::string> exeDir;
    if (!exe.empty())
        exeDir = settings::DirectoryOf(exe);
    return settings::LocateSettingsFile(exeDir, platform::UserConfigHome());
}

}  // namespace

CRenameSettings::~CRenameSettings() = default;

void CRenameSettings::Load() {
    Load(SettingsFilePath());
}

Result<void> CRenameSettings::Save() {
    return Save(CurrentLocation());
}

Result<void> CRenameSettings::Save(const settings::SettingsLocation& location) {
    if (location.path.empty())
        return {};
    settings::MakeConfigFolder(location);
    return Save(location.path);
}

void CRenameSettings::Load(const std::string& iniPath) {
    const std::string defaultFolder = DefaultFolder();
    executeFolder = defaultFolder;
    addFileName.clear();
    dataLength = 4;
    sort = IDC_ASCENDING;

    if (iniPath.empty())
        return;
    // Only a regular file is read (through a link the user made); opening
    // never blocks, so a FIFO in the file's place cannot hang the start.
    const Result<platform::ReadOnlyFile> file =
        platform::ReadOnlyFile::Open(iniPath, platform::Links::Follow);
    if (!file)
        return;

    settings::ReadTextLines(*file, [&](std::string_view line) {
        // Every test is a substring search over the line as a C string, so a
        // NUL byte ends the line; it never reaches a value.
        line = line.substr(0, line.find('\0'));
        // Every line is tested for every key. The key may stand anywhere in
        // the line, but its value is taken from the key's length counted from
        // the start of the line, and the last matching line wins.
        if (Holds(line, kFolderKey)) {
            const std::string_view value = line.substr(kFolderKey.size());
            executeFolder = value.empty() ? defaultFolder : std::string(value);
        }
        if (Holds(line, kAddNameKey))
            addFileName = line.substr(kAddNameKey.size());
        if (Holds(line, kDigitsKey)) {
            dataLength = ClampDigits(SaturatingAtol(line.substr(kDigitsKey.size())));
        }
        if (Holds(line, kSortKey)) {
            sort = Holds(line, kAscendingLine) ? IDC_ASCENDING : IDC_DESCENDING;
        }
    });
}

Result<void> CRenameSettings::Save(const std::string& iniPath) {
    if (iniPath.empty())
        return {};
    // Settings that cannot be written leave the old file as it was. A file
    // left alone on purpose (not the user's to write, not a regular file) is
    // no failure.
    if (const Result<platform::DurableWrite> written =
            platform::WriteFileDurably(iniPath, SettingsText(*this));
        !written)
        return written.error();
    return {};
}

std::string CRenameSettings::GetExeDirectory() {
    return settings::DirectoryOf(platform::ExecutablePath());
}

std::string CRenameSettings::SettingsFilePath() {
    return CurrentLocation().path;
}

settings::SettingsLocation CRenameSettings::SettingsFileLocation() {
    return CurrentLocation();
}

}  // namespace korimba
