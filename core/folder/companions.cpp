#include "core/folder/companions.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/folder/name_parts.h"

namespace korimba {
namespace {

constexpr std::array<std::string_view, 8> kCompanionExtensionTexts = {
    ".xmp",  // XMP sidecars (darktable, Lightroom, Camera Raw, ...)
    ".pp3",  // RawTherapee
    ".dop",  // DxO
    ".aae",  // a phone's edits of a photo
    ".thm",  // a camera's thumbnail of a movie
    ".lrv",  // a low-resolution proxy of a movie
    ".lrf",  // the same, of other makers
    ".srt",  // a drone's flight record as subtitles
};

// The same, packed for comparing at once.
constexpr std::array<std::uint64_t, 8> kCompanionExtensions = [] {
    std::array<std::uint64_t, 8> packed{};
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = Packed(kCompanionExtensionTexts[i]);
    return packed;
}();

}  // namespace

bool IsCompanionExtension(std::uint64_t packedLowerCase) {
    return packedLowerCase != 0 &&
           std::find(kCompanionExtensions.begin(), kCompanionExtensions.end(), packedLowerCase) !=
               kCompanionExtensions.end();
}

bool IsCompanionExtension(std::string_view extension) {
    return IsCompanionExtension(ShortLowerCase(extension).packed());
}

bool HasCompanionExtension(std::string_view name) {
    return IsCompanionExtension(ExtensionOf(name));
}

}  // namespace korimba
