// Reading a settings file's lines, as korimba.ini and korimba.prefs are
// read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace korimba::settings {

// The byte that ends a text file where it stands (what a text-mode reader
// stops at).
inline constexpr char kEndOfFileByte = 0x1A;

// Splits a file into lines the way a text-mode reader does: CR LF and a bare
// LF end a line, a CR not followed by LF stays in the line, and a 0x1A byte
// ends the file. Lines may be of any length. Each complete line goes to
// `onLine` without its line end, as soon as it is read; a read error stops the
// reading and drops the line it interrupted.
template <typename OnLine>
void ReadTextLines(const platform::ReadOnlyFile& file, OnLine&& onLine) {
    std::vector<char> buffer(64 * 1024);
    std::string line;
    bool pendingCr = false;
    bool endOfFile = false;
    std::uint64_t offset = 0;
    while (!endOfFile) {
        const platform::Result<std::size_t> got = file.ReadAt(offset, buffer.data(), buffer.size());
        if (!got)
            return;
        if (*got == 0)
            break;
        offset += *got;
        for (std::size_t i = 0; i < *got; ++i) {
            const char c = buffer[i];
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    onLine(std::string_view(line));
                    line.clear();
                    continue;
                }
                line += '\r';
            }
            if (c == kEndOfFileByte) {
                endOfFile = true;
                break;
            }
            if (c == '\r') {
                pendingCr = true;
            } else if (c == '\n') {
                onLine(std::string_view(line));
                line.clear();
            } else {
                line += c;
            }
        }
    }
    if (pendingCr)
        line += '\r';
    if (!line.empty())
        onLine(std::string_view(line));
}

}  // namespace korimba::settings
