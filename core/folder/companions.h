// Companion files: the files that travel beside a photo or a movie and
// describe it rather than being one (edits and metadata of photo tools,
// thumbnails, low-resolution proxies, subtitles). They are never dated by
// their contents, whatever those hold (a THM is a JPEG, an LRV an MP4, an
// XMP may record a time): the capture-time order leaves them undated.
#pragma once

#include <array>
#include <string_view>

namespace korimba {

// The companions' extensions, in lower case.
inline constexpr std::array<std::string_view, 8> kCompanionExtensions = {
    ".xmp",  // XMP sidecars (darktable, Lightroom, Camera Raw, ...)
    ".pp3",  // RawTherapee
    ".dop",  // DxO
    ".aae",  // a phone's edits of a photo
    ".thm",  // a camera's thumbnail of a movie
    ".lrv",  // a low-resolution proxy of a movie
    ".lrf",  // the same, of other makers
    ".srt",  // a drone's flight record as subtitles
};

// Whether `extension` (ExtensionOf's, the dot included) is a companion's,
// its ASCII letters in any case.
bool IsCompanionExtension(std::string_view extension);

// Whether the file `name` is a companion by its extension.
bool HasCompanionExtension(std::string_view name);

}  // namespace korimba
