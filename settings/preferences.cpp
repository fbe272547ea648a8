#include "settings/preferences.h"

#include "platform/durable_file.h"
#include "platform/read_only_file.h"
#include "settings/text_lines.h"

namespace korimba {
namespace {

constexpr std::string_view kCompanionsKey = "companions";

// A switch's value: "1" on, "0" off; anything else leaves `value`.
void TakeSwitch(std::string_view text, bool& value) {
    if (text == "1")
        value = true;
    else if (text == "0")
        value = false;
}

}  // namespace

void Preferences::Load(const std::string& path) {
    *this = Preferences{};
    if (path.empty())
        return;
    const platform::Result<platform::ReadOnlyFile> file =
        platform::ReadOnlyFile::Open(path, platform::Links::Follow);
    if (!file)
        return;
    settings::ReadTextLines(*file, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos ||
            line.find('\0') != std::string_view::npos)
            return;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == kCompanionsKey) {
            TakeSwitch(value, companions);
            return;
        }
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
    for (const auto& [key, value] : kept_)
        text.append(key).append("=").append(value).append("\n");
    if (const platform::Result<platform::DurableWrite> written =
            platform::WriteFileDurably(path, text);
        !written)
        return written.error();
    return {};
}

void Preferences::Load(const settings::SettingsLocation& location) {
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
