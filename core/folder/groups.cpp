#include "core/folder/groups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/folder/capture_time.h"
#include "core/folder/companions.h"
#include "core/folder/name_parts.h"
#include "core/folder/name_table.h"
#include "platform/case_fold.h"
#include "platform/code_page.h"

namespace korimba {
namespace {

// How far apart two main files of one stem may have been taken and still
// be one photo.
constexpr std::int64_t kPairSeconds = 30;

// Extensions in lower case.
constexpr std::array<std::string_view, 21> kRawExtensions = {
    ".cr2", ".cr3", ".crw", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".dng", ".raf", ".orf",
    ".rw2", ".pef", ".srw", ".x3f", ".iiq", ".3fr", ".erf", ".mrw", ".kdc", ".mos"};
constexpr std::array<std::string_view, 4> kStillExtensions = {".jpg", ".jpeg", ".heic", ".heif"};
constexpr std::array<std::string_view, 2> kTiffExtensions = {".tif", ".tiff"};
constexpr std::array<std::string_view, 2> kMovieExtensions = {".mov", ".mp4"};
constexpr std::array<std::string_view, 1> kXmlExtension = {".xml"};

// In lower case, as every list here: names compare without regard to the
// case of their ASCII letters.
constexpr std::array<std::string_view, 5> kLitterNames = {".ds_store", "thumbs.db", "ehthumbs.db",
                                                          "desktop.ini", ".nomedia"};

constexpr std::string_view kAppleDouble = "._";

// What a file's extension tells of it: a main file's PairClass (what it may
// pair with), a companion, or the XML of a Sony clip where its stem says so.
enum ExtensionClass : std::uint8_t {
    kRaw = 1,         // a camera's raw photo
    kRawPartner = 2,  // what a raw pairs with: a JPEG, HEIF or TIFF
    kStill = 4,       // the photo of a Live Photo: HEIC, HEIF, JPG, JPEG
    kMovie = 8,       // the movie of a Live Photo: MOV, MP4
    kCompanion = 16,  // a companion's extension (companions.h)
    kXml = 32,        // .xml
};
constexpr std::uint8_t kPairClasses = kRaw | kRawPartner | kStill | kMovie;

// Every extension named above with its class, in a small table of packed
// extensions (name_parts.h, open addressing): one multiplication and
// mostly one comparison find any extension's class.
class ExtensionClasses {
  public:
    constexpr ExtensionClasses();

    // The class of `packed`, an extension packed in lower case: 0 for any
    // other extension, a longer one or none.
    constexpr std::uint8_t Of(std::uint64_t packed) const {
        for (std::size_t i = SlotOf(packed);; i = (i + 1) % kSlots) {
            if (keys_[i] == packed || keys_[i] == 0)
                return classes_[i];
        }
    }

  private:
    static constexpr std::size_t kSlots = 128;

    static constexpr std::size_t SlotOf(std::uint64_t packed) {
        return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 57);
    }

    template <std::size_t N>
    constexpr void Add(const std::array<std::string_view, N>& extensions, std::uint8_t kind) {
        for (const std::string_view extension : extensions) {
            const std::uint64_t packed = PackedLowerCase(extension);
            std::size_t i = SlotOf(packed);
            while (keys_[i] != 0 && keys_[i] != packed)
                i = (i + 1) % kSlots;
            keys_[i] = packed;
            classes_[i] |= kind;
        }
    }

    std::array<std::uint64_t, kSlots> keys_{};  // 0: an empty slot
    std::array<std::uint8_t, kSlots> classes_{};
};

// Defined once the class is complete: a constant expression may only call
// the member templates it has seen defined.
constexpr ExtensionClasses::ExtensionClasses() {
    Add(kRawExtensions, kRaw);
    Add(kStillExtensions, kRawPartner | kStill);
    Add(kTiffExtensions, kRawPartner);
    Add(kMovieExtensions, kMovie);
    Add(kCompanionExtensions, kCompanion);
    Add(kXmlExtension, kXml);
}

constexpr ExtensionClasses kExtensionClasses;

static_assert(kExtensionClasses.Of(PackedLowerCase(".CR2")) == kRaw);
static_assert(kExtensionClasses.Of(PackedLowerCase(".jpeg")) == (kRawPartner | kStill));
static_assert(kExtensionClasses.Of(PackedLowerCase(".Xmp")) == kCompanion);
static_assert(kExtensionClasses.Of(PackedLowerCase(".txt")) == 0);
static_assert(kExtensionClasses.Of(PackedLowerCase("")) == 0);

bool MayPair(std::uint8_t a, std::uint8_t b) {
    return ((a & kRaw) && (b & kRawPartner)) || ((b & kRaw) && (a & kRawPartner)) ||
           ((a & kStill) && (b & kMovie)) || ((b & kStill) && (a & kMovie));
}

// The longest system file's name.
constexpr std::size_t kLongestLitterName = 11;

bool IsLitterName(std::string_view name) {
    return name.size() <= kLongestLitterName &&
           std::any_of(kLitterNames.begin(), kLitterNames.end(),
                       [name](std::string_view litter) { return IsLowerCaseOf(name, litter); });
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view StemOf(std::string_view name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// The file a darktable duplicate S_NN.E.xmp stands for: S.E, and the size
// of S.
struct Original {
    std::string name;
    std::size_t stem;
};

// `tied` is a companion's X (of X.ext), `extension` its .ext.
std::optional<Original> DarktableOriginal(std::string_view extension, std::string_view tied) {
    if (!IsLowerCaseOf(extension, ".xmp"))
        return std::nullopt;
    const std::string_view duplicate = StemOf(tied);  // S_NN
    const std::size_t underscore = duplicate.rfind('_');
    if (underscore == std::string_view::npos || underscore == 0 ||
        duplicate.size() - underscore - 1 < 2 || !AllDigits(duplicate.substr(underscore + 1)))
        return std::nullopt;
    const std::string_view stem = duplicate.substr(0, underscore);
    std::string name(stem);
    name += ExtensionOf(tied);
    return Original{std::move(name), stem.size()};
}

// What a file is, by its name alone.
enum class Kind : std::uint8_t { Main, Companion, AppleDouble, Litter };

// `stem` is the name's stem; `known` its extension's class.
Kind KindOf(std::string_view name, std::string_view stem, std::uint8_t known) {
    if (IsLitterName(name))
        return Kind::Litter;
    if (name.size() > kAppleDouble.size() && name[0] == kAppleDouble[0] &&
        name[1] == kAppleDouble[1])  // starts with "._", byte by byte: no call
        return Kind::AppleDouble;
    if ((known & kCompanion) != 0)
        return Kind::Companion;
    // A Sony clip's metadata: <S>M<2 digits>.XML.
    if ((known & kXml) != 0 && stem.size() >= 4 &&
        (stem[stem.size() - 3] == 'M' || stem[stem.size() - 3] == 'm') &&
        AllDigits(stem.substr(stem.size() - 2)))
        return Kind::Companion;
    return Kind::Main;
}

// What a file's name tells at first sight.
struct Look {
    Kind kind;
    std::uint8_t known;  // its extension's class
    std::size_t stem;    // its stem's size
};

// Looks at the names of a list in turn. Most files of a folder share their
// extension: a name that ends in the bytes of the extension looked up last
// has that extension, whose class is then not looked up again. That holds
// where a dot is always a character of its own; in CP932 it may be the
// second byte of a double-byte character, and there each name's extension
// is looked for.
class NameLooks {
  public:
    Look At(std::string_view name) {
        // The name's last eight bytes, its last byte at the top.
        std::uint64_t last = 0;
        const bool word = std::endian::native == std::endian::little && name.size() >= sizeof last;
        if (word)
            std::memcpy(&last, name.data() + name.size() - sizeof last, sizeof last);
        if (!remembered_ || !word || (last >> shift_) != extension_) {
            const std::string_view extension = ExtensionOf(name);
            size_ = extension.size();
            known_ = kExtensionClasses.Of(PackedLowerCase(extension));
            remembered_ = bytewise_ && word && size_ > 0 && size_ < sizeof last;
            if (remembered_) {
                shift_ = 8 * (sizeof last - size_);
                extension_ = last >> shift_;
            }
        }
        const std::size_t stem = name.size() - size_;
        return {KindOf(name, name.substr(0, stem), known_), known_, stem};
    }

  private:
    const bool bytewise_ = platform::CodePage::Process().kind() != platform::CodePage::Kind::Cp932;
    // The extension looked up last: its size and class, and where it is
    // remembered, its bytes as a name's last eight bytes hold them shifted
    // down by `shift_`.
    std::size_t size_ = 0;
    std::uint8_t known_ = 0;
    bool remembered_ = false;
    unsigned shift_ = 0;
    std::uint64_t extension_ = 0;
};

}  // namespace

// Finds the groups of one listing.
class GroupFinder {
  public:
    GroupFinder(const FileList& list, const GroupingOptions& options)
        : list_(list), options_(options), count_(list.Count()) {}

    FileGroups Find() {
        FileGroups groups;
        if (!MayGroup())
            return groups;  // every file on its own
        groups.slots_.resize(count_);
        kinds_.resize(count_);
        pairClasses_.resize(count_);
        bool companions = false;  // companions or AppleDouble twins
        NameLooks looks;
        for (std::size_t row = 0; row < count_; ++row) {
            const Look look = looks.At(list_.Name(row));
            kinds_[row] = look.kind;
            FileGroups::Slot& slot = groups.slots_[row];
            slot.keepFrom = static_cast<std::uint8_t>(look.stem);
            if (look.kind == Kind::Main) {
                pairClasses_[row] = look.known & kPairClasses;
            } else if (look.kind != Kind::Litter) {
                slot.companion = 1;
                companions = true;
            }
        }
        owner_.resize(count_);
        for (std::size_t row = 0; row < count_; ++row)
            owner_[row] = static_cast<std::uint32_t>(row);
        IndexStems(groups);
        if (companions)
            IndexSoughtNames(groups);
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

    // Whether any file may group with another, or is litter: most folders
    // hold no companion, no litter and no kind of main file that pairs with
    // another kind there. Looks no further than the first that tells.
    bool MayGroup() const {
        NameLooks looks;
        std::uint8_t classes = 0;  // of the main files so far
        for (std::size_t row = 0; row < count_; ++row) {
            const Look look = looks.At(list_.Name(row));
            if (look.kind != Kind::Main)
                return true;
            if ((look.known & ~classes) != 0) {
                classes |= look.known;
                if (MayPair(classes, classes))
                    return true;
            }
        }
        return false;
    }

    // The key a name or stem is found by: its bytes, or where the folder
    // ignores case, its folded form.
    std::string_view Key(std::string_view text) {
        if (!options_.ignoresCase)
            return text;
        folded_ = platform::FoldCase(text);
        return folded_;
    }

    // The last file but litter named `name`, one of the names sought.
    std::uint32_t RowNamed(std::string_view name) {
        const std::uint32_t* row = sought_.Find(Key(name));
        return row ? *row : kNoRow;
    }
    // The first main file (in the list's order) whose stem is `stem`.
    std::uint32_t FirstMainOfStem(std::string_view stem) {
        if (stem.empty())
            return kNoRow;
        const std::uint32_t* row = byStem_.Find(Key(stem));
        return row ? *row : kNoRow;
    }

    // The stem of the file at `row`, named `name`, as the first look at the
    // names found it (until the row joins a group).
    static std::string_view StemAt(std::size_t row, std::string_view name,
                                   const FileGroups& groups) {
        // keepFrom holds the stem's size as one byte: a longer name (never
        // one a file system gives) is looked at again.
        if (name.size() > UINT8_MAX)
            return StemOf(name);
        return name.substr(0, groups.slots_[row].keepFrom);
    }

    // The main files by stem: each stem's first, and the next of each. (The
    // table grows with the stems: the files of a pair share one, and room
    // for every main file would be twice what such a folder needs.)
    void IndexStems(const FileGroups& groups) {
        nextOfStem_.assign(count_, kNoRow);
        // The last main file of each stem so far, by its first one's row.
        std::vector<std::uint32_t> lastOfStem(count_, kNoRow);
        for (std::size_t row = 0; row < count_; ++row) {
            if (kinds_[row] != Kind::Main)
                continue;
            const std::string_view stem = StemAt(row, list_.Name(row), groups);
            if (stem.empty())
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

    // The names companions and twins look for (RowNamed), each with the
    // last file but litter of that name: far fewer than the files.
    void IndexSoughtNames(const FileGroups& groups) {
        for (std::size_t row = 0; row < count_; ++row) {
            const std::string_view name = list_.Name(row);
            if (kinds_[row] == Kind::Companion) {
                if (const std::string_view tied = StemAt(row, name, groups); !tied.empty())
                    Seek(tied);
            } else if (kinds_[row] == Kind::AppleDouble) {
                if (const std::string_view doubled = name.substr(kAppleDouble.size());
                    !IsLitterName(doubled))
                    Seek(doubled);
            }
        }
        FindSought();
        // A darktable duplicate's original, sought where its X is no main
        // file (most sidecars look like duplicates: IMG_0001.CR2.xmp).
        bool originals = false;
        for (std::size_t row = 0; row < count_; ++row) {
            if (kinds_[row] != Kind::Companion)
                continue;
            const std::string_view name = list_.Name(row);
            const std::string_view tied = StemAt(row, name, groups);
            if (tied.empty() || IsMain(RowNamed(tied)))
                continue;
            if (const auto original = DarktableOriginal(name.substr(tied.size()), tied)) {
                Seek(original->name);
                originals = true;
            }
        }
        if (originals)
            FindSought();
    }
    void Seek(std::string_view name) {
        const std::string_view key = Key(name);
        if (sought_.Find(key) == nullptr)
            sought_.Set(key, kNoRow);
    }
    // Each name sought with the last file but litter of that name.
    void FindSought() {
        for (std::size_t row = 0; row < count_ && !sought_.empty(); ++row) {
            if (kinds_[row] == Kind::Litter)
                continue;
            const std::string_view key = Key(list_.Name(row));
            if (sought_.Find(key) != nullptr)
                sought_.Set(key, static_cast<std::uint32_t>(row));
        }
    }
    bool IsMain(std::uint32_t row) const { return row != kNoRow && kinds_[row] == Kind::Main; }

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
        const std::string_view tied = StemAt(row, name, groups);  // X of X.ext
        if (tied.empty())
            return;
        const std::string_view extension = name.substr(tied.size());
        // The file named exactly X.
        if (const std::uint32_t file = RowNamed(tied); IsMain(file)) {
            Join(row, file, StemOf(tied).size(), groups);
            return;
        }
        // A darktable duplicate S_NN.E.xmp of S.E.
        if (const auto original = DarktableOriginal(extension, tied)) {
            if (const std::uint32_t file = RowNamed(original->name); IsMain(file)) {
                Join(row, file, original->stem, groups);
                return;
            }
        }
        // The first group or main file whose stem is X (a Sony XML's: S).
        std::string_view stem = tied;
        if (IsLowerCaseOf(extension, ".xml"))
            stem = tied.substr(0, tied.size() - 3);
        if (const std::uint32_t file = FirstMainOfStem(stem); file != kNoRow) {
            Join(row, file, stem.size(), groups);
            return;
        }
        // A GoPro proxy GL<digits>.LRV of GX<digits> or GH<digits>.
        if (IsLowerCaseOf(extension, ".lrv") && tied.size() > 2 &&
            IsLowerCaseOf(tied.substr(0, 2), "gl") && AllDigits(tied.substr(2))) {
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
    NameTable<std::uint32_t> sought_;
    NameTable<std::uint32_t> byStem_;
    std::string folded_;
};

FileGroups FileGroups::Find(const FileList& list, const GroupingOptions& options) {
    return GroupFinder(list, options).Find();
}

std::string FileGroups::NewName(std::size_t row, std::string_view name,
                                std::string_view base) const {
    const std::string_view before = KeptBefore(row, name);
    const std::string_view after = KeptAfter(row, name);
    std::string newName;
    newName.reserve(before.size() + base.size() + after.size());
    newName.append(before);
    newName.append(base);
    newName.append(after);
    return newName;
}

}  // namespace korimba
