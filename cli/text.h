// Writing file names for people (a terminal) and for programs (JSON).
//
// File names are bytes. For a terminal a name is shown between single quotes,
// its characters as they are, and every byte that is not a printable
// character of the process's code page as an escape: \n, \t, \\, \' and \xNN.
//
// JSON text is UTF-8, so a JSON string can only carry a name whose bytes are
// UTF-8. The scheme: every name is written as a string in which each byte that
// is not part of a valid UTF-8 sequence shows as U+FFFD (the replacement
// character); where that happened, a second member with the suffix "_hex"
// carries the exact bytes of the name as lower-case hex digits, two per byte.
// A name that is valid UTF-8 has no "_hex" member and its string is exact.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace korimba::cli {

// The name between single quotes, escaped for a terminal; in the process's
// code page where none is given.
std::string QuoteName(std::string_view name, const platform::CodePage& codePage);
std::string QuoteName(std::string_view name);
// The same, appended to `out`.
void AppendQuotedName(std::string& out, std::string_view name, const platform::CodePage& codePage);

// The name as one word for a shell: between single quotes where it needs no
// escape; else in the $'...' form (bash, zsh, ksh and POSIX sh since 2024),
// whose escapes are the ones QuoteName writes. Either way a command printed
// with it can be pasted into a terminal as it stands.
std::string ShellQuote(std::string_view name, const platform::CodePage& codePage);

// The bytes as lower-case hex, two digits a byte.
std::string HexBytes(std::string_view bytes);

// A compact JSON document written into a string, member by member.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next member of the object being written.
    void Key(std::string_view key);

    void String(std::string_view text);  // text that is known to be UTF-8 (ASCII)
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();

    // Whole members, `key` and its value, one call each.
    void StringMember(std::string_view key, std::string_view text) {
        Key(key);
        String(text);
    }
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool>) void NumberMember(std::string_view key, Integer value) {
        Key(key);
        Number(static_cast<std::int64_t>(value));
    }
    void BoolMember(std::string_view key, bool value) {
        Key(key);
        Bool(value);
    }

    // A member holding a name: `key` with the name as a string and, where the
    // name is not valid UTF-8, `key`_hex with its exact bytes.
    void NameMember(std::string_view key, std::string_view name);

    // The next value starts on a line of its own (after its comma).
    void LineBreak() { lineBreak_ = true; }

  private:
    void BeforeValue();
    // Writes bytes as a JSON string; returns false where some byte was not
    // UTF-8 and was written as U+FFFD.
    bool WriteString(std::string_view bytes);

    std::string& out_;
    std::vector<bool> first_;  // per open object or array: no member written yet
    bool afterKey_ = false;
    bool lineBreak_ = false;
};

}  // namespace korimba::cli
