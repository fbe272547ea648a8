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

constexpr std::array<std::string_view, 21> kRawExtensions = {
    ".cr2", ".cr3", ".crw", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".dng", ".raf", ".orf",
    ".rw2", ".pef", ".srw", ".x3f", ".iiq", ".3fr", ".erf", ".mrw", ".kdc", ".mos"};

constexpr std::array<std::string_view, 5> kLitterNames = {".DS_Store", "Thumbs.db", "ehthumbs.db",
                                                          "desktop.ini", ".nomedia"};

constexpr std::string_view kAppleDouble = "._";

// What a main file may pair with, by its extension.
enum PairClass : std::uint8_t {
    kRaw = 1,         // a camera's raw photo
    kRawPartner = 2,  // what a raw pairs with: a JPEG, HEIF or TIFF
    kStill = 4,       // the photo of a Live Photo: HEIC, HEIF, JPG, JPEG
    kMovie = 8,       // the movie of a Live Photo: MOV, MP4
};

bool Is(std::string_view a, std::string_view b) {
    return platform::EqualIgnoringCase(a, b);
}

std::uint8_t PairClassOf(std::string_view extension) {
    for (const std::string_view raw : kRawExtensions) {
        if (Is(extension, raw))
            return kRaw;
    }
    for (const std::string_view still : {".jpg", ".jpeg", ".heic", ".heif"}) {
        if (Is(extension, still))
            return kRawPartner | kStill;
    }
    for (const std::string_view tiff : {".tif", ".tiff"}) {
        if (Is(extension, tiff))
            return kRawPartner;
    }
    for (const std::string_view movie : {".mov", ".mp4"}) {
        if (Is(extension, movie))
            return kMovie;
    }
    return 0;
}

bool MayPair(std::uint8_t a, std::uint8_t b) {
    return ((a & kRaw) && (b & kRawPartner)) || ((b & kRaw) && (a & kRawPartner)) ||
           ((a & kStill) && (b & kMovie)) || ((b & kStill) && (a & kMovie));
}

bool IsLitterName(std::string_view name) {
    return std::any_of(kLitterNames.begin(), kLitterNames.end(),
                       [&](std::string_view litter) { return Is(name, litter); });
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

Kind KindOf(std::string_view name) {
    if (IsLitterName(name))
        return Kind::Litter;
    if (name.size() > kAppleDouble.size() && name.starts_with(kAppleDouble))
        return Kind::AppleDouble;
    if (HasCompanionExtension(name))
        return Kind::Companion;
    // A Sony clip's metadata: <S>M<2 digits>.XML.
    const std::string_view stem = StemOf(name);
    if (Is(ExtensionOf(name), ".xml") && stem.size() >= 4 &&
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
        owner_.resize(count_);
        for (std::size_t row = 0; row < count_; ++row) {
            const std::string_view name = list_.Name(row);
            kinds_[row] = KindOf(name);
            owner_[row] = static_cast<std::uint32_t>(row);
            groups.slots_[row].keepFrom = static_cast<std::uint8_t>(StemOf(name).size());
            groups.slots_[row].companion =
                kinds_[row] == Kind::Companion || kinds_[row] == Kind::AppleDouble;
        }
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
        std::vector<std::uint32_t> lastOfStem;
        for (std::size_t row = 0; row < count_; ++row) {
            const std::string_view name = list_.Name(row);
            if (kinds_[row] == Kind::Litter)
                continue;
            byName_.Set(Key(name), static_cast<std::uint32_t>(row));
            const std::string_view stem = StemOf(name);
            if (kinds_[row] != Kind::Main || stem.empty())
                continue;
            const std::uint32_t* first = byStem_.Find(Key(stem));
            if (first == nullptr) {
                byStem_.Set(Key(stem), static_cast<std::uint32_t>(row));
                stemTail_.Set(Key(stem), static_cast<std::uint32_t>(row));
            } else {
                const std::uint32_t tail = *stemTail_.Find(Key(stem));
                nextOfStem_[tail] = static_cast<std::uint32_t>(row);
                stemTail_.Set(Key(stem), static_cast<std::uint32_t>(row));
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
            const std::uint8_t mine = PairClassOf(ExtensionOf(list_.Name(row)));
            if (mine == 0)
                continue;
            for (std::uint32_t other = nextOfStem_[row]; other != kNoRow;
                 other = nextOfStem_[other]) {
                const std::uint8_t theirs = PairClassOf(ExtensionOf(list_.Name(other)));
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
        if (Is(ExtensionOf(name), ".lrv") && tied.size() > 2 && Is(tied.substr(0, 2), "GL") &&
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
    // A main file's parent toward its group's first main file; a
    // companion's group (that first main file), or itself.
    std::vector<std::uint32_t> owner_;
    std::vector<std::uint32_t> nextOfStem_;  // the next main file of the same stem
    NameTable<std::uint32_t> byName_;
    NameTable<std::uint32_t> byStem_;
    NameTable<std::uint32_t> stemTail_;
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
