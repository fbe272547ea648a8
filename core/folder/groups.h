// Files that travel together and keep one number: a photo and its companion
// files. A camera writes IMG_1234.CR2 beside IMG_1234.JPG, a phone a Live
// Photo as IMG_4821.HEIC + IMG_4821.MOV (+ IMG_4821.AAE), the editors keep
// their work beside the photo (IMG_1234.CR2.xmp, IMG_1234.xmp,
// IMG_1234.CR2.pp3), devices their proxies (GL014839.LRV beside
// GX014839.MP4) and a Mac its AppleDouble twins (._IMG_1234.JPG). Renamed,
// such a group takes one number, and each member keeps what follows the
// group's stem: photo0001.CR2, photo0001.JPG, photo0001.CR2.xmp.
//
// The groups of a listing are found from its names (and, where known, its
// capture times) in its order; nothing here touches a file.
//
// Among the listed files:
// - A companion has a companion extension (companions.h), or is an
//   AppleDouble `._NAME`, or a Sony `<S>M<2 digits>.XML`. The stem of a name
//   is the name without its last extension; an empty stem groups nothing.
// - Main files (every other file, litter aside) group only as known pairs of
//   one stem, never by stem alone: a raw with a JPEG, HEIF or TIFF; a photo
//   (HEIC, HEIF, JPG, JPEG) with a movie (MOV, MP4).
// - A companion `X.ext` joins the file named exactly X where there is one,
//   else the first group or main file whose stem is X; a darktable duplicate
//   `S_NN.E.xmp` joins `S.E` where no file `S_NN.E` exists; `._NAME` joins
//   NAME; `GL<digits>.LRV` joins `GX<digits>.*` or `GH<digits>.*`;
//   `<S>M<2 digits>.XML` the main file whose stem is S.
// - Two main files of one stem whose capture times are known on the same
//   clock and lie more than 30 s apart are not paired (two cameras whose
//   counters overlap).
// - Litter (.DS_Store, Thumbs.db, ehthumbs.db, desktop.ini, .nomedia, and an
//   AppleDouble whose file is not in the folder or is litter itself) never
//   takes a number.
// - A companion whose file is not in the folder is a file on its own.
// Extensions, the device prefixes and the litter names compare without
// regard to case; stems and names as bytes, or as the folder compares them
// where it ignores case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/name_parts.h"

namespace korimba {

class CaptureTimes;

// How a listing's files are grouped.
struct GroupingOptions {
    // The folder compares names without regard to case (exFAT, FAT, NTFS
    // with ignore_case): so do its stems and names here.
    bool ignoresCase = false;
    // The files' capture times where they were read (the taken order): main
    // files of one stem taken more than 30 s apart on the same clock are
    // not paired. Without them every known pair is.
    const CaptureTimes* taken = nullptr;
};

// A file's part in the groups of its listing.
enum class GroupRole : std::uint8_t {
    Alone,   // a file on its own, numbered as any file
    Leader,  // a group's first main file in the list's order: the group's
             // place and number
    Member,  // a further main file, or a companion, of a group
    Litter,  // a system file: never takes a number
};

class FileGroups {
  public:
    static constexpr std::size_t kNone = SIZE_MAX;

    // The groups of `list`'s files, in its order.
    static FileGroups Find(const FileList& list, const GroupingOptions& options = {});

    GroupRole Role(std::size_t row) const {
        return slots_.empty() ? GroupRole::Alone : static_cast<GroupRole>(slots_[row].role);
    }
    // Whether the file at `row` is a companion (a sidecar, a twin, a proxy)
    // rather than a main file.
    bool IsCompanion(std::size_t row) const {
        return !slots_.empty() && slots_[row].companion != 0;
    }
    // The next member of the group after `row` in the list's order (after a
    // leader, its first further member), or kNone.
    std::size_t NextMember(std::size_t row) const {
        return slots_.empty() || slots_[row].next == kEnd ? kNone : slots_[row].next;
    }
    // What the file at `row`, named `name`, keeps of its name where its
    // group (or it alone) takes the base `base` (added name and number): its
    // prefix ("._" for an AppleDouble twin) before the base, and after it
    // what follows the stem it is tied to (".CR2.xmp", "_01.CR2.xmp",
    // "M01.XML", or its extension).
    std::string_view KeptBefore(std::size_t row, std::string_view name) const {
        return name.substr(0, slots_.empty() ? 0 : slots_[row].prefix);
    }
    std::string_view KeptAfter(std::size_t row, std::string_view name) const {
        return slots_.empty() ? ExtensionOf(name) : name.substr(slots_[row].keepFrom);
    }
    // Its new name: KeptBefore, the base, KeptAfter.
    std::string NewName(std::size_t row, std::string_view name, std::string_view base) const;
    // How many bytes of the new name are not the base.
    std::size_t KeptBytes(std::size_t row, std::string_view name) const {
        return KeptBefore(row, name).size() + KeptAfter(row, name).size();
    }

    std::size_t groups() const { return groups_; }    // groups of two or more files
    std::size_t members() const { return members_; }  // their further members
    std::size_t litter() const { return litter_; }

  private:
    static constexpr std::uint32_t kEnd = UINT32_MAX;
    // 8 bytes a row.
    struct Slot {
        std::uint32_t next = kEnd;  // the next member of the row's group
        std::uint8_t role = 0;      // GroupRole
        std::uint8_t keepFrom = 0;  // where what follows the stem starts in the name
        std::uint8_t prefix = 0;    // an AppleDouble twin's "._" (2), or 0
        std::uint8_t companion = 0;
    };
    static_assert(sizeof(Slot) == 8);
    friend class GroupFinder;

    // A slot a row; none where every file is on its own (most folders).
    std::vector<Slot> slots_;
    std::size_t groups_ = 0;
    std::size_t members_ = 0;
    std::size_t litter_ = 0;
};

}  // namespace korimba
