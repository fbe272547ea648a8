#include "tests/support/sample_media.h"

#include <stdexcept>

// exiv2 0.27 names std::auto_ptr in its headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace korimba::testing {

std::string ExifTiff(const ExifTags& tags, bool bigEndian) {
    Exiv2::ExifData exif;
    for (const auto& [key, value] : tags)
        exif[key] = value;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, exif);
    return std::string(blob.begin(), blob.end());
}

namespace {

std::string Segment(unsigned char marker, std::string_view contents) {
    if (contents.size() + 2 > 0xFFFF)
        throw std::length_error("a JPEG segment holds at most 65533 bytes");
    std::string segment = "\xFF";
    segment += static_cast<char>(marker);
    segment += BigEndian(contents.size() + 2, 2);
    segment += contents;
    return segment;
}

}  // namespace

std::string Jpeg(std::string_view tiff) {
    using namespace std::string_literals;
    std::string jpeg = "\xFF\xD8"s;
    if (!tiff.empty())
        jpeg += Segment(0xE1, "Exif\0\0"s + std::string(tiff));
    // One quantisation table of ones; 16 x 16, three components, luma
    // sampled 2 x 2; Huffman tables with one code each (DC difference 0, end
    // of block); then six blocks of "0" "0" bits, padded with ones.
    jpeg += Segment(0xDB, "\x00"s + std::string(64, '\x01'));
    jpeg += Segment(0xC0, "\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00"s);
    jpeg += Segment(0xC4, "\x00\x01"s + std::string(15, '\0') + "\x00"s + "\x10\x01"s +
                              std::string(15, '\0') + "\x00"s);
    jpeg += Segment(0xDA, "\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00"s);
    jpeg += "\x00\x0F\xFF\xD9"s;
    return jpeg;
}

std::string BigEndian(std::uint64_t value, int bytes) {
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return out;
}

std::string Box(std::string_view type, std::string_view contents) {
    return BigEndian(contents.size() + 8, 4) + std::string(type) + std::string(contents);
}

std::string FullBox(std::string_view type, int version, std::string_view contents) {
    return Box(type,
               BigEndian(static_cast<std::uint64_t>(version) << 24, 4) + std::string(contents));
}

std::string MovieHeader(std::uint64_t created) {
    // The times, the time scale and the duration; the rest (rate, volume,
    // matrix, next track) left zero.
    if (created > 0xFFFFFFFF)
        return FullBox("mvhd", 1,
                       BigEndian(created, 8) + BigEndian(created, 8) + BigEndian(1000, 4) +
                           BigEndian(0, 8) + std::string(80, '\0'));
    return FullBox("mvhd", 0,
                   BigEndian(created, 4) + BigEndian(created, 4) + BigEndian(1000, 4) +
                       BigEndian(0, 4) + std::string(80, '\0'));
}

std::string CreationDateMeta(std::string_view value) {
    const std::string_view key = "com.apple.quicktime.creationdate";
    const std::string hdlr =
        FullBox("hdlr", 0, std::string(4, '\0') + "mdta" + std::string(13, '\0'));
    const std::string keys = FullBox(
        "keys", 0, BigEndian(1, 4) + BigEndian(key.size() + 8, 4) + "mdta" + std::string(key));
    // Item 1, its data: type 1 (UTF-8), locale 0, the text.
    const std::string data = Box("data", BigEndian(1, 4) + BigEndian(0, 4) + std::string(value));
    const std::string ilst = Box("ilst", Box(BigEndian(1, 4), data));
    return Box("meta", hdlr + keys + ilst);  // QuickTime's meta: no version
}

std::string Movie(std::string_view moovContents, std::size_t mediaBytes, bool moovLast) {
    const std::string ftyp = Box("ftyp", "isom" + BigEndian(512, 4) + "isomiso2mp41");
    const std::string moov = Box("moov", moovContents);
    const std::string mdat = Box("mdat", std::string(mediaBytes, '\x55'));
    return moovLast ? ftyp + mdat + moov : ftyp + moov + mdat;
}

std::string LittleEndian(std::uint64_t value, int bytes) {
    const std::string big = BigEndian(value, bytes);
    return std::string(big.rbegin(), big.rend());
}

std::string Crw(std::uint32_t wallClock) {
    const auto le = LittleEndian;
    // ImageProps (0x300a) holding the capture time (0x180e: seconds, time
    // zone, flags); each heap ends in the offset of its directory.
    const std::string props = le(wallClock, 4) + le(0, 4) + le(0, 4) + le(1, 2) + le(0x180e, 2) +
                              le(12, 4) + le(0, 4) + le(12, 4);
    const std::string root =
        props + le(1, 2) + le(0x300a, 2) + le(props.size(), 4) + le(0, 4) + le(props.size(), 4);
    return std::string("II") + le(26, 4) + "HEAPCCDR" + le(0x0001'0002, 4) +
           std::string(8, '\0') + root;
}

}  // namespace korimba::testing
