// UTF-8 sequences, one code point at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korimba::platform {

// Decodes one valid multibyte UTF-8 sequence at `pos`; returns its length
// (2 to 4) and the code point, or 0 where the bytes there are no valid
// multibyte sequence (a single byte below 0x80 included).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, std::uint32_t& cp);

// Appends the UTF-8 sequence of the code point `cp`.
void AppendUtf8(std::string& out, std::uint32_t cp);

}  // namespace korimba::platform
