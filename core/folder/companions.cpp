#include "core/folder/companions.h"

#include <array>

#include "core/folder/name_parts.h"
#include "platform/case_fold.h"

namespace korimba {
namespace {

constexpr std::array<std::string_view, 8> kCompanionExtensions = {
    ".xmp",  // XMP sidecars (darktable, Lightroom, Camera Raw, ...)
    ".pp3",  // RawTherapee
    ".dop",  // DxO
    ".aae",  // a phone's edits of a photo
    ".thm",  // a camera's thumbnail of a movie
    ".lrv",  // a low-resolution proxy of a movie
    ".lrf",  // the same, of other makers
    ".srt",  // a drone's flight record as subtitles
};

}  // namespace

bool IsCompanionExtension(std::string_view extension) {
    for (const std::string_view known : kCompanionExtensions) {
        if (platform::EqualIgnoringCase(extension, known))
            return true;
    }
    return false;
}

bool HasCompanionExtension(std::string_view name) {
    return IsCompanionExtension(ExtensionOf(name));
}

}  // namespace korimba
