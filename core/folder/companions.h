// Companion files: the files that travel beside a photo or a movie and
// describe it rather than being one (edits and metadata of photo tools,
// thumbnails, low-resolution proxies, subtitles). They are never dated by
// their contents, whatever those hold (a THM is a JPEG, an LRV an MP4, an
// XMP may record a time): the capture-time order leaves them undated.
#pragma once

#include <cstdint>
#include <string_view>

namespace korimba {

// Whether `extension` (ExtensionOf's, the dot included) is a companion's:
// .xmp, .pp3, .dop, .aae, .thm, .lrv, .lrf, .srt, its ASCII letters in any
// case.
bool IsCompanionExtension(std::string_view extension);
// The same, of an extension already in lower case and packed (name_parts.h).
bool IsCompanionExtension(std::uint64_t packedLowerCase);

// Whether the file `name` is a companion by its extension.
bool HasCompanionExtension(std::string_view name);

}  // namespace korimba
