#include "core/folder/groups.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "core/folder/capture_time.h"
#include "core/folder/companions.h"
#include "core/folder/name_parts.h"
#include "core/folder/name_table.h"
#include "platform/case_fold.h"

namespace korimba {
namespace {

// How far apart two main files of one stem may have been taken and still
// be one photo.
constexpr std::int64_t kPairSeconds = 30;

// Extensions in lower case, packed (name_parts.h) for comparing at once.
constexpr std::array<std::uint64_t, 21> kRawExtensions = {
    Packed(".cr2"), Packed(".cr3"), Packed(".crw"), Packed(".nef"), Packed(".nrw"), Packed(".arw"),
    Packed(".srf"), Packed(".sr2"), Packed(".dng"), Packed(".raf"), Packed(".orf"), Packed(".rw2"),
    Packed(".pef"), Packed(".srw"), Packed(".x3f"), Packed(".iiq"), Packed(".3fr"), Packed(".erf"),
    Packed(".mrw"), Packed(".kdc"), Packed(".mos")};
constexpr std::array<std::uint64_t, 4> kStillExtensions = {Packed(".jpg"), Packed(".jpeg"),
                                                           Packed(".heic"), Packed(".heif")};
constexpr std::array<std::uint64_t, 2> kTiffExtensions = {Packed(".tif"), Packed(".tiff")};
constexpr std::array<std::uint64_t, 2> kMovieExtensions = {Packed(".mov"), Packed(".mp4")};

// In lower case, as every list here: names compare without regard to the
// case of their ASCII letters.
constexpr std::array<std::string_view, 5> kLitterNames = {".ds_store", "thumbs.db", "ehthumbs.db",
                                                          "desktop.ini", ".nomedia"};

constexpr std::string_view kAppleDouble = "._";

// What a main file may pair with, by its extension.
enum PairClass : std::uint8_t {
    kRaw = 1,         // a camera's raw photo
    kRawPartner = 2,  // what a raw pairs with: a JPEG, HEIF or TIFF
    kStill = 4,       // the photo of a Live Photo: HEIC, HEIF, JPG, JPEG
    kMovie = 8,       // the movie of a Live Photo: MOV, MP4
};

// Whether `text` is `lower` (a text in lower case) without regard to the case
// of its ASCII letters.
bool Is(std::string_view text, std::string_view lower) {
    return ShortLowerCase(text) == lower;
}

// `lower`: the extension in lower case.
std::uint8_t PairClassOf(const ShortLowerCase& lower) {
    const std::uint64_t packed = lower.packed();
    const auto in = [packed](const auto& list) {
        return std::find(list.begin(), list.end(), packed) != list.end();
    };
    if (packed == 0)
        return 0;
    if (in(kRawExtensions))
        return kRaw;
    if (in(kStillExtensions))
        return kRawPartner | kStill;
    if (in(kTiffExtensions))
        return kRawPartner;
    if (in(kMovieExtensions))
        return kMovie;
    return 0;
}

bool MayPair(std::uint8_t a, std::uint8_t b) {
    return ((a & kRaw) && (b & kRawPartner)) || ((b & kRaw) && (a & kRawPartner)) ||
           ((a & kStill) && (b & kMovie)) || ((b & kStill) && (a & kMovie));
}

// The longest system file's name.
constexpr std::size_t kLongestLitterName = 11;

bool IsLitterName(std::string_view name) {
    if (name.size() > kLongestLitterName)
        return false;
    const ShortLowerCase lower(name);
    return std::any_of(kLitterNames.begin(), kLitterNames.end(),
                       [&](std::string_view litter) { return lower == litter; });
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view StemOf(std::string_view name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// What a file is, by its name alone.
enum class Kind : std::uint8_t { Main, Companion, AppleDouble, Litter };

// `stem` is the name's stem; `lower` its extension in lower case.
Kind KindOf(std::string_view name, std::string_view stem, const ShortLowerCase& lower) {
    if (IsLitterName(name))
        return Kind::Litter;
    if (name.size() > kAppleDouble.size() && name.starts_with(kAppleDouble))
        return Kind::AppleDouble;
    if (IsCompanionExtension(lower.packed()))
        return Kind::Companion;
    // A Sony clip's metadata: <S>M<2 digits>.XML.
    if (lower == ".xml" && stem.size() >= 4 &&
        (stem[stem.size() - 3] == 'M' || stem[stem.size() - 3] == 'm') &&
        AllDigits(stem.substr(stem.size() - 2)))
        return Kind::Companion;
    return Kind::Main;
}

}  // namespace

// Finds the groups of one listing.
class GroupFinder {
  public:
    GroupFinder(const FileList& list, const GroupingOptions& options)
        : list_(list), options_(options), count_(list.Count()) {}

    FileGroups Find() {
        FileGroups groups;
        groups.slots_.resize(count_);
        kinds_.resize(count_);
        pairClasses_.resize(count_);
        std::uint8_t classes = 0;  // of every main file
        bool companions = false;   // or litter
        for (std::size_t row = 0; row < count_; ++row) {
            const std::string_view name = list_.Name(row);
            const std::string_view stem = StemOf(name);
            const ShortLowerCase extension(name.substr(stem.size()));
            kinds_[row] = KindOf(name, stem, extension);
            groups.slots_[row].keepFrom = static_cast<std::uint8_t>(stem.size());
            groups.slots_[row].companion =
                kinds_[row] == Kind::Companion || kinds_[row] == Kind::AppleDouble;
            if (kinds_[row] == Kind::Main) {
                pairClasses_[row] = PairClassOf(extension);
                classes |= pairClasses_[row];
            } else {
                companions = true;
            }
        }
        // Most folders hold no companion, no litter and no kind of main file
        // that pairs with another kind there: every file is on its own.
        if (!companions && !MayPair(classes, classes))
            return groups;
        owner_.resize(count_);
        for (std::size_t row = 0; row < count_; ++row)
            owner_[row] = static_cast<std::uint32_t>(row);
        IndexNames();
        PairMainFiles();
        for (std::size_t row = 0; row < count_; ++row) {
            if (kinds_[row] == Kind::Companion)
                JoinCompanion(row, groups);
        }
        for (std::size_t row = 0; row < count_; ++row) {
            if (kinds_[row] == Kind::AppleDouble)
                JoinAppleDouble(row, groups);
        }
        Link(groups);
        return groups;
    }

  private:
    static constexpr std::uint32_t kNoRow = UINT32_MAX;

    // The key a name or stem is found by: its bytes, or where the folder
    // ignores case, its folded form.
    std::string_view Key(std::string_view text) {
        if (!options_.ignoresCase)
            return text;
        folded_ = platform::FoldCase(text);
        return folded_;
    }

    std::uint32_t RowNamed(std::string_view name) {
        const std::uint32_t* row = byName_.Find(Key(name));
        return row ? *row : kNoRow;
    }
    // The first main file (in the list's order) whose stem is `stem`.
    std::uint32_t FirstMainOfStem(std::string_view stem) {
        if (stem.empty())
            return kNoRow;
        const std::uint32_t* row = byStem_.Find(Key(stem));
        return row ? *row : kNoRow;
    }

    void IndexNames() {
        byName_.Reserve(count_);
        nextOfStem_.assign(count_, kNoRow);
        // The last main file of each stem so far, by its first one's row.
        std::vector<std::uint32_t> lastOfStem(count_, kNoRow);
        for (std::size_t row = 0; row < count_; ++row) {
            const std::string_view name = list_.Name(row);
            if (kinds_[row] == Kind::Litter)
                continue;
            byName_.Set(Key(name), static_cast<std::uint32_t>(row));
            const std::string_view stem = StemOf(name);
            if (kinds_[row] != Kind::Main || stem.empty())
                continue;
            const std::string_view key = Key(stem);
            const auto index = static_cast<std::uint32_t>(row);
            if (const std::uint32_t* first = byStem_.Find(key)) {
                nextOfStem_[lastOfStem[*first]] = index;
                lastOfStem[*first] = index;
            } else {
                byStem_.Set(key, index);
                lastOfStem[row] = index;
            }
        }
    }

    // The group a main file belongs to: its first main file's row.
    std::uint32_t Root(std::uint32_t row) {
        while (owner_[row] != row) {
            owner_[row] = owner_[owner_[row]];
            row = owner_[row];
        }
        return row;
    }
    void Unite(std::uint32_t a, std::uint32_t b) {
        a = Root(a);
        b = Root(b);
        if (a != b)
            owner_[std::max(a, b)] = std::min(a, b);  // the first in the list leads
    }

    // Whether two main files were taken too far apart to be one photo: both
    // times known on the same clock, more than 30 s apart.
    bool TakenApart(std::uint32_t a, std::uint32_t b) const {
        if (options_.taken == nullptr)
            return false;
        const CaptureTime* ta = options_.taken->Find(list_.Name(a));
        const CaptureTime* tb = options_.taken->Find(list_.Name(b));
        if (ta == nullptr || tb == nullptr || ta->clock != tb->clock)
            return false;
        const std::int64_t apart = PointOf(*ta, TakenComparison::Instants).seconds -
                                   PointOf(*tb, TakenComparison::Instants).seconds;
        return apart > kPairSeconds || apart < -kPairSeconds;
    }

    void PairMainFiles() {
        for (std::size_t row = 0; row < count_; ++row) {
            if (kinds_[row] != Kind::Main)
                continue;
            const std::uint8_t mine = pairClasses_[row];
            if (mine == 0)
                continue;
            for (std::uint32_t other = nextOfStem_[row]; other != kNoRow;
                 other = nextOfStem_[other]) {
                const std::uint8_t theirs = pairClasses_[other];
                if (MayPair(mine, theirs) && !TakenApart(static_cast<std::uint32_t>(row), other))
                    Unite(static_cast<std::uint32_t>(row), other);
            }
        }
    }

    // `row` joins the group of `target`, keeping its name from `keepFrom`.
    void Join(std::size_t row, std::uint32_t target, std::size_t keepFrom, FileGroups& groups) {
        owner_[row] = Root(target);
        groups.slots_[row].keepFrom = static_cast<std::uint8_t>(keepFrom);
    }

    void JoinCompanion(std::size_t row, FileGroups& groups) {
        const std::string_view name = list_.Name(row);
        const std::string_view tied = StemOf(name);  // X of X.ext
        if (tied.empty())
            return;
        // The file named exactly X.
        if (const std::uint32_t file = RowNamed(tied);
            file != kNoRow && kinds_[file] == Kind::Main) {
            Join(row, file, StemOf(tied).size(), groups);
            return;
        }
        // A darktable duplicate S_NN.E.xmp of S.E.
        if (Is(ExtensionOf(name), ".xmp")) {
            const std::string_view duplicate = StemOf(tied);  // S_NN
            const std::size_t underscore = duplicate.rfind('_');
            if (underscore != std::string_view::npos && underscore > 0 &&
                duplicate.size() - underscore - 1 >= 2 &&
                AllDigits(duplicate.substr(underscore + 1))) {
                const std::string_view stem = duplicate.substr(0, underscore);
                std::string original(stem);
                original += ExtensionOf(tied);
                if (const std::uint32_t file = RowNamed(original);
                    file != kNoRow && kinds_[file] == Kind::Main) {
                    Join(row, file, stem.size(), groups);
                    return;
                }
            }
        }
        // The first group or main file whose stem is X (a Sony XML's: S).
        std::string_view stem = tied;
        if (Is(ExtensionOf(name), ".xml"))
            stem = tied.substr(0, tied.size() - 3);
        if (const std::uint32_t file = FirstMainOfStem(stem); file != kNoRow) {
            Join(row, file, stem.size(), groups);
            return;
        }
        // A GoPro proxy GL<digits>.LRV of GX<digits> or GH<digits>.
        if (Is(ExtensionOf(name), ".lrv") && tied.size() > 2 && Is(tied.substr(0, 2), "gl") &&
            AllDigits(tied.substr(2))) {
            const bool lower = tied[0] == 'g';
            for (const char* prefix : {lower ? "gx" : "GX", lower ? "gh" : "GH"}) {
                const std::string device = prefix + std::string(tied.substr(2));
                if (const std::uint32_t file = FirstMainOfStem(device); file != kNoRow) {
                    Join(row, file, tied.size(), groups);
                    return;
                }
            }
        }
    }

    // `._NAME` joins NAME; without NAME (or where NAME is litter), it is
    // litter itself.
    void JoinAppleDouble(std::size_t row, FileGroups& groups) {
        const std::string_view doubled = list_.Name(row).substr(kAppleDouble.size());
        const std::uint32_t file = IsLitterName(doubled) ? kNoRow : RowNamed(doubled);
        if (file == kNoRow || kinds_[file] == Kind::AppleDouble) {
            kinds_[row] = Kind::Litter;
            return;
        }
        const std::uint32_t target = kinds_[file] == Kind::Main ? file : owner_[file];
        owner_[row] = Root(target);
        groups.slots_[row].keepFrom =
            static_cast<std::uint8_t>(kAppleDouble.size() + groups.slots_[file].keepFrom);
        groups.slots_[row].prefix = static_cast<std::uint8_t>(kAppleDouble.size());
    }

    // Each group's members chained from its first main file in the list's
    // order; the roles and the counts.
    void Link(FileGroups& groups) {
        std::vector<std::uint32_t> tail(count_, kNoRow);
        for (std::size_t row = 0; row < count_; ++row) {
            FileGroups::Slot& slot = groups.slots_[row];
            if (kinds_[row] == Kind::Litter) {
                slot.role = static_cast<std::uint8_t>(GroupRole::Litter);
                ++groups.litter_;
                continue;
            }
            const std::uint32_t leader =
                kinds_[row] == Kind::Main ? Root(static_cast<std::uint32_t>(row)) : owner_[row];
            if (leader == row)
                continue;  // alone, or a leader: told once a member is met
            FileGroups::Slot& head = groups.slots_[leader];
            if (head.role != static_cast<std::uint8_t>(GroupRole::Leader)) {
                head.role = static_cast<std::uint8_t>(GroupRole::Leader);
                ++groups.groups_;
            }
            const std::uint32_t last = tail[leader] == kNoRow ? leader : tail[leader];
            groups.slots_[last].next = static_cast<std::uint32_t>(row);
            tail[leader] = static_cast<std::uint32_t>(row);
            slot.role = static_cast<std::uint8_t>(GroupRole::Member);
            ++groups.members_;
        }
    }

    const FileList& list_;
    const GroupingOptions& options_;
    const std::size_t count_;
    std::vector<Kind> kinds_;
    std::vector<std::uint8_t> pairClasses_;  // a main file's PairClass bits
    // A main file's parent toward its group's first main file; a
    // companion's group (that first main file), or itself.
    std::vector<std::uint32_t> owner_;
    std::vector<std::uint32_t> nextOfStem_;  // the next main file of the same stem
    NameTable<std::uint32_t> byName_;
    NameTable<std::uint32_t> byStem_;
    std::string folded_;
};

FileGroups FileGroups::Find(const FileList& list, const GroupingOptions& options) {
    return GroupFinder(list, options).Find();
}

std::string FileGroups::NewName(std::size_t row, std::string_view name,
                                std::string_view base) const {
    const Slot& slot = slots_[row];
    std::string newName;
    newName.reserve(slot.prefix + base.size() + name.size() - slot.keepFrom);
    newName.append(name.substr(0, slot.prefix));
    newName.append(base);
    newName.append(name.substr(slot.keepFrom));
    return newName;
}

}  // namespace korimba
