/*
 * Turns file names into text for a terminal, a shell or a JSON reader, and writes JSON documents
 * piece by piece. For a terminal, a name of plain ASCII is copied between quotes at once, and any
 * other is walked character by character and escaped where needed; ShellQuote builds on that
 * result. JSON strings take a separate walk that replaces what is not UTF-8. JsonWriter appends to
 * the caller's string and places commas by a stack of open objects and arrays, so its calls must
 * follow the document's order: a key before its value, an end for each beginning.
 */
#include "cli/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "platform/utf8.h"

namespace korimba::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes the high half first, so 0xE9 gives "e9". The parameter is unsigned because a negative
// char would make the shift yield an index outside the table.
void AppendHexByte(std::string& out, unsigned char byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0xF]);
}

// Length of the valid UTF-8 sequence at `pos` (1 to 4), or 0 where the byte
// there does not start one. Overlong forms, surrogates and values past
// U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view s, std::size_t pos) {
    // The caller must pass a `pos` inside the string, as the byte is read without a check.
    if (static_cast<unsigned char>(s[pos]) < 0x80)
        return 1;
    std::uint32_t cp = 0;
    return platform::DecodeUtf8(s, pos, cp);
}

}  // namespace

std::string QuoteName(std::string_view name, const platform::CodePage& codePage) {
    std::string out;
    AppendQuotedName(out, name, codePage);
    return out;
}

void AppendQuotedName(std::string& out, std::string_view name, const platform::CodePage& codePage) {
    // Most names are printable ASCII without a quote or a backslash: those
    // bytes are the same characters in every code page, shown as they are.
    static constexpr std::array<bool, 256> kPlain = [] {
        // Marks 0x20 to 0x7E except the backslash and the single quote, the two printable
        // characters that need an escape. The table is built at compile time.
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x7F; ++c)
            plain[static_cast<std::size_t>(c)] = c != '\\' && c != '\'';
        return plain;
    }();
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return kPlain[static_cast<unsigned char>(c)]; })) {
        // The size is known, so the string grows once: a name of 3 bytes takes 5 with its quotes.
        // An empty name also comes this way and gives two quotes.
        const std::size_t at = out.size();
        out.resize(at + name.size() + 2);
        out[at] = '\'';
        std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 1));
        out.back() = '\'';
        return;
    }
    const bool utf8 = codePage.kind() == platform::CodePage::Kind::Utf8;
    out.reserve(out.size() + name.size() + 2);
    out.push_back('\'');
    std::size_t pos = 0;
    while (pos < name.size()) {
        const auto b = static_cast<unsigned char>(name[pos]);
        std::size_t length = utf8 ? Utf8Length(name, pos) : codePage.CharLength(name, pos);
        // UTF-8 C1 controls (U+0080 to U+009F) are not for showing either.
        const bool c1 =
            utf8 && length == 2 && b == 0xC2 && static_cast<unsigned char>(name[pos + 1]) < 0xA0;
        // A character of several bytes is copied whole before any single byte is looked at. In
        // some double-byte code pages the second byte can have the value of a backslash, and
        // escaping it would tear the character apart.
        if (length > 1 && !c1) {
            out.append(name.substr(pos, length));
            pos += length;
            continue;
        }
        if (length == 0 || c1)
            length = 1;
        // A C1 control has both its bytes escaped, so U+0085 becomes \xc2\x85.
        for (std::size_t i = 0; i < (c1 ? 2 : length); ++i) {
            const auto c = static_cast<unsigned char>(name[pos + i]);
            if (c == '\\' || c == '\'') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
            } else if (c == '\n') {
                out.append("\\n");
            } else if (c == '\t') {
                out.append("\\t");
            } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && (utf8 || c1))) {
                // In UTF-8 a high byte that gets here is part of no character that can be shown.
                // In another code page a single high byte is a character of its own and is written
                // as it is below.
                out.append("\\x");
                AppendHexByte(out, c);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        pos += c1 ? 2 : length;
    }
    out.push_back('\'');
}

std::string QuoteName(std::string_view name) {
    return QuoteName(name, platform::CodePage::Process());
}

std::string ShellQuote(std::string_view name, const platform::CodePage& codePage) {
    std::string quoted = QuoteName(name, codePage);
    // Each escape makes the text longer, so the size alone tells whether there was one. The three
    // bytes a, newline, b give 6 characters instead of 5, and the word becomes $'a\nb'; without
    // the dollar sign a shell would take the backslash literally.
    if (quoted.size() != name.size() + 2)  // something was escaped
        quoted.insert(quoted.begin(), '$');
    return quoted;
}

std::string HexBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendHexByte(out, static_cast<unsigned char>(c));
    return out;
}

// Writes what must stand before a key or a value. A value right after its key needs nothing;
// otherwise a comma goes before all but the first entry of the innermost object or array, then the
// line break if one was asked for. At the top level the stack is empty and no comma is written.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            out_.push_back(',');
        first_.back() = false;
    }
    if (lineBreak_) {
        out_.push_back('\n');
        lineBreak_ = false;
    }
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_.push_back('{');
    // Pushed after BeforeValue, which has to settle the comma in the enclosing level first.
    first_.push_back(true);
}

void JsonWriter::EndObject() {
    // Drops this level, so the next comma is decided by the enclosing one. Without a matching
    // beginning the stack would be empty here, which pop_back does not allow.
    first_.pop_back();
    out_.push_back('}');
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    first_.push_back(true);
}

void JsonWriter::EndArray() {
    first_.pop_back();
    out_.push_back(']');
}

// The comma between members is written here, before the key; `afterKey_` then keeps the value from
// getting another.
void JsonWriter::Key(std::string_view key) {
    BeforeValue();
    WriteString(key);
    out_.push_back(':');
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    WriteString(text);
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    // The longest value, the smallest 64-bit integer, takes 20 characters, so the conversion
    // always fits. to_chars writes no terminating null, hence the append up to `end`.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_.append(value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_.append("null");
}

void JsonWriter::NameMember(std::string_view key, std::string_view name) {
    Key(key);
    BeforeValue();
    // Calls WriteString directly because String drops its result. The bytes 61 ff 62 under
    // "old_name" are written with U+FFFD in the middle, followed by "old_name_hex" with "61ff62".
    if (!WriteString(name)) {
        std::string hexKey(key);
        hexKey.append("_hex");
        Key(hexKey);
        String(HexBytes(name));
    }
}

bool JsonWriter::WriteString(std::string_view bytes) {
    bool exact = true;
    out_.push_back('"');
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Plain printable ASCII goes in one piece.
        std::size_t plain = pos;
        while (plain < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[plain]);
            if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\')
                break;
            ++plain;
        }
        if (plain > pos) {
            out_.append(bytes.substr(pos, plain - pos));
            pos = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(bytes, pos);
            if (length == 0) {
                out_.append("\xEF\xBF\xBD");  // U+FFFD
                exact = false;
                // Moves on by one byte only, so each stray byte gets a replacement character of
                // its own and a valid sequence right after it is still recognized.
                ++pos;
            } else {
                out_.append(bytes.substr(pos, length));
                pos += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out_.append("\\\"");
                break;
            case '\\':
                out_.append("\\\\");
                break;
            case '\n':
                out_.append("\\n");
                break;
            case '\r':
                out_.append("\\r");
                break;
            case '\t':
                out_.append("\\t");
                break;
            default:
                if (c < 0x20) {
                    out_.append("\\u00");
                    AppendHexByte(out_, c);
                } else {
                    out_.push_back(static_cast<char>(c));
                }
        }
        ++pos;
    }
    out_.push_back('"');
    return exact;
}

}  // namespace korimba::cli
