/*
 * Reads a directory into a table of names and keeps it in step with later moves, so that whether a
 * name is taken can be told from memory. Take fills the table, then LearnCase settles whether the
 * folder ignores case. Only where it does is a second table kept, from each folded name to a count
 * and one spelling. Set, SetEntry and Rename must change both tables together, because IsTaken and
 * HeldName rely on their agreeing.
 */
#include "core/folder/folder_snapshot.h"

#include <algorithm>
#include <optional>

#include "platform/case_fold.h"
#include "platform/directory.h"

namespace korimba {
namespace {

bool HasAsciiLetter(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Whether `dir` ignores case, told by the first of `probes` (names with
// letters) that answers: a name whose other spelling `holds` too lives
// beside it (the folder heeds case); else the folder is asked for that
// spelling. Nullopt where none answers.
template <typename Holds>
std::optional<bool> CaseOf(const platform::Directory& dir, const std::vector<std::string>& probes,
                           Holds&& holds) {
    for (const std::string& name : probes) {
        if (!holds(name))
            continue;  // renamed or gone since
        if (holds(platform::SwapAsciiCase(name)))
            return false;  // both spellings live side by side
        if (const std::optional<bool> ignores = platform::FindsWithCaseSwapped(dir, name))
            return ignores;
    }
    return std::nullopt;
}

}  // namespace

bool ListedFolderIgnoresCase(const platform::Directory& dir, const FileList& list) {
    std::vector<std::string> probes;
    for (std::size_t i = 0; i < list.Count() && probes.size() < FolderSnapshot::kProbes; ++i) {
        if (HasAsciiLetter(list.Name(i)))
            probes.emplace_back(list.Name(i));
    }
    // Runs at most twice a probe, so with kProbes at 4 the list is walked at most 8 times and
    // needs no index.
    const std::optional<bool> ignores = CaseOf(dir, probes, [&](std::string_view name) {
        for (std::size_t i = 0; i < list.Count(); ++i) {
            if (list.Name(i) == name)
                return true;
        }
        return false;
    });
    return ignores ? *ignores : platform::FileSystemIgnoresCase(dir);
}

FolderSnapshot::FolderSnapshot(
    std::initializer_list<std::pair<std::string_view, EntryKind>> entries) {
    for (const auto& [name, kind] : entries)
        Set(name, kind);
}

FolderSnapshot FolderSnapshot::Take(const platform::Directory& dir) {
    using platform::Directory;
    FolderSnapshot snapshot;
    const auto read =
        dir.ForEachName([&](std::string_view name, Directory::NameType type, std::uint64_t inode) {
            EntryKind kind = EntryKind::File;
            if (type == Directory::NameType::Directory) {
                kind = EntryKind::Directory;
            } else if (type == Directory::NameType::Link || type == Directory::NameType::Unknown) {
                // A name that cannot be looked at is still there: it counts as a
                // file, so that nothing is moved onto it.
                const platform::Result<Directory::Status> status = dir.StatusOf(name.data());
                if (status && status->kind == Directory::Kind::Missing)
                    return;  // gone already
                if (status && status->kind == Directory::Kind::Directory)
                    kind = EntryKind::Directory;
            }
            snapshot.Set(name, kind, inode);
        });
    if (!read)
        snapshot.MarkIncomplete();
    // Has to follow the pass: the probes are gathered by Set, and their other spellings are sought
    // among the names held.
    snapshot.LearnCase(dir);
    return snapshot;
}

void FolderSnapshot::LearnCase(const platform::Directory& dir) {
    const std::optional<bool> ignores =
        CaseOf(dir, probes_, [this](std::string_view name) { return Contains(name); });
    probes_.clear();
    probes_.shrink_to_fit();
    SetIgnoresCase(ignores ? *ignores : platform::FileSystemIgnoresCase(dir));
}

void FolderSnapshot::SetIgnoresCase(bool ignoresCase) {
    if (ignoresCase == ignoresCase_)
        return;
    ignoresCase_ = ignoresCase;
    // Starts from an empty table, so that each held name is counted exactly once.
    folded_ = {};
    if (ignoresCase_) {
        folded_.Reserve(names_.size());
        names_.ForEach([&](std::string_view name, const Entry&) { CountFolded(name, 1); });
    }
}

void FolderSnapshot::CountFolded(std::string_view name, int change) {
    const std::string key = platform::FoldCase(name);
    const Folded* found = folded_.Find(key);
    Folded now = found ? *found : Folded{};
    // A change of -1 becomes 4294967295, and the unsigned sum wraps: 2 + 4294967295 gives 1.
    now.count += static_cast<std::uint32_t>(change);
    if (now.count == 0) {
        folded_.Remove(key);
        return;
    }
    if (change > 0 && now.spelling.empty()) {
        now.spelling.assign(name);
    } else if (change < 0 && now.spelling == name) {
        // Another name folds alike (the file system folds differently from
        // us): it becomes the spelling.
        now.spelling.clear();
        // The folded table knows how many names share the key but not which, so all names are
        // walked. Callers have already taken `name` out of names_.
        names_.ForEach([&](std::string_view other, const Entry&) {
            if (now.spelling.empty() && other != name && platform::FoldCase(other) == key)
                now.spelling.assign(other);
        });
    }
    folded_.Set(key, now);
}

std::optional<std::string_view> FolderSnapshot::HeldName(std::string_view name) const {
    // The exact bytes go first: where two held names fold alike, each still finds itself.
    if (const auto held = names_.HeldName(name))
        return held;
    if (!ignoresCase_)
        return std::nullopt;
    const Folded* folded = folded_.Find(platform::FoldCase(name));
    if (folded == nullptr || folded->spelling.empty())
        return std::nullopt;
    // The view points into the folded table, so it holds only until that entry changes.
    return std::string_view(folded->spelling);
}

void FolderSnapshot::SetRefusal(std::string_view name, int error) {
    if (const Entry* entry = names_.Find(name)) {
        // Changes a copy and writes it back, which keeps the kind and inode. The set of names
        // stays the same, so no folded count moves.
        Entry changed = *entry;
        changed.refusal = static_cast<std::uint8_t>(error);
        names_.Set(name, changed);
    }
}

void FolderSnapshot::PassOver(std::string_view name) {
    if (!PassedOver(name))
        passedOver_.emplace_back(name);
}

void FolderSnapshot::Set(std::string_view name, EntryKind kind, std::uint64_t inode) {
    if (kind == EntryKind::Missing) {
        // Counts down only if the name was held: otherwise a count of 0 would wrap to 4294967295
        // and the name would seem taken.
        if (names_.Remove(name) && ignoresCase_)
            CountFolded(name, -1);
        return;
    }
    SetEntry(name, Entry{kind, 0, inode});
}

void FolderSnapshot::SetEntry(std::string_view name, const Entry& entry) {
    if (!ignoresCase_ && probes_.size() >= kProbes) {
        names_.Set(name, entry);  // the common case: one look-up
        return;
    }
    // Asked before the name is stored, since afterwards it is always held. A name set again must
    // not be counted twice.
    const bool isNew = !Contains(name);
    names_.Set(name, entry);
    if (!isNew)
        return;
    if (ignoresCase_)
        CountFolded(name, 1);
    else if (probes_.size() < kProbes && HasAsciiLetter(name))
        probes_.emplace_back(name);
}

bool FolderSnapshot::IsTaken(std::string_view to, std::string_view from) const {
    if (to != from && Contains(to))
        return true;
    if (!ignoresCase_)
        return false;
    // With only IMG.jpg held, a move to img.jpg finds a count of 1, less 1 for `from` itself: not
    // taken. A second name folding alike would leave 1: taken.
    const std::string key = platform::FoldCase(to);
    const Folded* folded = folded_.Find(key);
    std::uint32_t others = folded ? folded->count : 0;
    if (others > 0 && Contains(from) && platform::FoldCase(from) == key)
        --others;  // `from` itself
    return others > 0;
}

void FolderSnapshot::Rename(std::string_view from, std::string_view to) {
    Entry entry;
    // Takes the entry out whole, so its inode and refusal go along. Removing `from` first lets a
    // change of case alone drop the old spelling before `to` is counted.
    if (!names_.Remove(from, &entry))
        return;
    if (ignoresCase_)
        CountFolded(from, -1);
    SetEntry(to, entry);
}

}  // namespace korimba
