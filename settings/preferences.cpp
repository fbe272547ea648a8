/*
 * Keeps preferences in a text file of key=value lines that sits beside the settings file. Load
 * starts again from the defaults and takes each line as it comes, so a missing file or a damaged
 * value costs only what it would have set. Keys it does not know are held in kept_, and Save,
 * which writes the text anew from the members, puts them back.
 */
#include "settings/preferences.h"

#include <charconv>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/read_only_file.h"
#include "settings/text_lines.h"

namespace korimba {
namespace {

constexpr std::string_view kCompanionsKey = "companions";
constexpr std::string_view kPreviewSizeKey = "preview_size";
constexpr std::string_view kPreviewAtKey = "preview_at";

// "A<separator>B" as two whole numbers within [low, high]; nullopt for
// anything else.
std::optional<std::pair<int, int>> TakePair(std::string_view text, char separator, int low,
                                            int high) {
    // Splits at the first separator. Both numbers must use up their whole part, which the end
    // pointers show: "800x600" gives 800 and 600, while "800x600px" and "800x" give nothing.
    const std::size_t split = text.find(separator);
    if (split == std::string_view::npos)
        return std::nullopt;
    int a = 0;
    int b = 0;
    const std::string_view first = text.substr(0, split);
    const std::string_view second = text.substr(split + 1);
    const auto [endA, errorA] = std::from_chars(first.data(), first.data() + first.size(), a);
    const auto [endB, errorB] = std::from_chars(second.data(), second.data() + second.size(), b);
    if (errorA != std::errc() || errorB != std::errc() || endA != first.data() + first.size() ||
        endB != second.data() + second.size() || a < low || a > high || b < low || b > high)
        return std::nullopt;
    return std::pair(a, b);
}

// Bounds that no screen comes near: a value outside them is damage.
constexpr int kMaxSize = 32767;

// A switch's value: "1" on, "0" off; anything else leaves `value`.
void TakeSwitch(std::string_view text, bool& value) {
    if (text == "1")
        value = true;
    else if (text == "0")
        value = false;
}

}  // namespace

// Resets every member first, kept_ included, so nothing of an earlier load survives, even where
// the path is empty or the file cannot be opened.
void Preferences::Load(const std::string& path) {
    *this = Preferences{};
    if (path.empty())
        return;
    // Holds the place until a size turns up: "preview_at=10,20" followed by "preview_size=800x600"
    // still gives a preview at 10,20.
    std::optional<std::pair<int, int>> at;  // the place may come before the size
    const platform::Result<platform::ReadOnlyFile> file =
        platform::ReadOnlyFile::Open(path, platform::Links::Follow);
    if (!file)
        return;
    settings::ReadTextLines(*file, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        // Lines skipped here are not kept, so comments in the file are gone after the next Save.
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos ||
            line.find('\0') != std::string_view::npos)
            return;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == kCompanionsKey) {
            TakeSwitch(value, companions);
            return;
        }
        if (key == kPreviewSizeKey) {
            // A size that cannot be read leaves the preview of an earlier line as it was.
            if (const auto size = TakePair(value, 'x', 1, kMaxSize)) {
                preview = WindowPlace{size->first, size->second, at};
            }
            return;
        }
        if (key == kPreviewAtKey) {
            // A place that cannot be read clears an earlier one, here and in a preview already
            // made, unlike a bad size.
            at = TakePair(value, ',', -kMaxSize, kMaxSize);
            if (preview)
                preview->at = at;
            return;
        }
        // Replacing the value in place keeps one entry for each unknown key, at the position where
        // it was first seen.
        for (auto& [heldKey, heldValue] : kept_) {
            if (heldKey == key) {
                heldValue = value;  // the last line of a key wins
                return;
            }
        }
        kept_.emplace_back(key, value);
    });
}

platform::Result<void> Preferences::Save(const std::string& path) const {
    if (path.empty())
        return {};
    std::string text;
    text.append(kCompanionsKey).append(companions ? "=1\n" : "=0\n");
    if (preview) {
        text.append(kPreviewSizeKey)
            .append("=" + std::to_string(preview->width) + "x" + std::to_string(preview->height) +
                    "\n");
        // A place is written only together with a size, because Load builds no preview from a
        // place alone.
        if (preview->at)
            text.append(kPreviewAtKey)
                .append("=" + std::to_string(preview->at->first) + "," +
                        std::to_string(preview->at->second) + "\n");
    }
    for (const auto& [key, value] : kept_)
        text.append(key).append("=").append(value).append("\n");
    if (const platform::Result<platform::DurableWrite> written =
            platform::WriteFileDurably(path, text);
        !written)
        return written.error();
    return {};
}

void Preferences::Load(const settings::SettingsLocation& location) {
    // An empty path is passed on as empty, which leaves the defaults, rather than being turned
    // into a file name by PathBeside.
    Load(location.path.empty() ? std::string() : PathBeside(location.path));
}

platform::Result<void> Preferences::Save(const settings::SettingsLocation& location) const {
    if (location.path.empty())
        return {};
    settings::MakeConfigFolder(location);
    return Save(PathBeside(location.path));
}

std::string Preferences::PathBeside(const std::string& iniPath) {
    return settings::DirectoryOf(iniPath) + "/" + std::string(kPreferencesFileName);
}

}  // namespace korimba
