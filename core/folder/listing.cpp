#include "core/folder/listing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "core/folder/name_parts.h"
#include "core/folder/ordering.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
#include "platform/user_folders.h"

namespace korimba {

void InsertListColumns(FileList& list) {
    list.InsertColumn({"File", ColumnAlignment::Left});
    list.InsertColumn({"Size", ColumnAlignment::Right});
    list.InsertColumn({"Date", ColumnAlignment::Left});
}

std::string SizeText(std::uint64_t size) {
    return std::to_string(size);
}

std::int64_t CreatedFromBirthTime(std::int64_t seconds) {
    return seconds < 0 ? -1 : seconds;
}

namespace {

// Writes `value` as two digits at `out`.
void TwoDigits(char* out, int value) {
    out[0] = static_cast<char>('0' + (value / 10) % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

void AppendRow(FileList& list, std::string_view name, const platform::Directory::Status& status,
               std::uint64_t inode) {
    list.Append({name, CreatedFromBirthTime(status.birthTime), status.size, status.modifiedTime,
                 inode, status.birthNanoseconds});
}

}  // namespace

std::size_t DateFormatter::Format(std::int64_t created, char* out) {
    if (created < 0)
        return 0;
    const std::int64_t block = created / kBlock;
    if (block != block_) {
        block_ = block;
        uniform_ = false;
        const std::time_t start = static_cast<std::time_t>(block * kBlock);
        const std::time_t last = start + kBlock - 1;
        std::tm lastLocal;
        if (localtime_r(&start, &blockStart_) != nullptr &&
            localtime_r(&last, &lastLocal) != nullptr) {
            // The block's local times follow from its start's only where the
            // start is a local quarter hour (no carry into the hour) and the
            // offset from UTC is the same at its first and last second. Zones
            // change their offset at any minute (St. John's and Moncton at
            // 00:01), but never twice within a quarter hour, so equal offsets
            // at both ends mean no change inside.
            uniform_ = blockStart_.tm_sec == 0 && blockStart_.tm_min % 15 == 0 &&
                       lastLocal.tm_gmtoff == blockStart_.tm_gmtoff;
        }
    }
    if (!uniform_)
        return FormatSlow(created, out);
    const int within = static_cast<int>(created - block * kBlock);
    std::tm local = blockStart_;
    local.tm_min += within / 60;
    local.tm_sec = within % 60;
    Write(local, out);
    return kLength;
}

std::size_t DateFormatter::FormatSlow(std::int64_t created, char* out) {
    const std::time_t t = static_cast<std::time_t>(created);
    std::tm local;
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    Write(local, out);
    return kLength;
}

// mm/dd/yy HH:MM:SS, fixed whatever the locale
void DateFormatter::Write(const std::tm& local, char* out) {
    TwoDigits(out, local.tm_mon + 1);
    out[2] = '/';
    TwoDigits(out + 3, local.tm_mday);
    out[5] = '/';
    TwoDigits(out + 6, (local.tm_year + 1900) % 100);
    out[8] = ' ';
    TwoDigits(out + 9, local.tm_hour);
    out[11] = ':';
    TwoDigits(out + 12, local.tm_min);
    out[14] = ':';
    TwoDigits(out + 15, local.tm_sec);
}

std::string DateText(std::int64_t created) {
    char buffer[DateFormatter::kLength + 1];
    DateFormatter dates;
    return std::string(buffer, dates.Format(created, buffer));
}

namespace {

using platform::Directory;
using Look = platform::Result<Directory::Status>;

// What a listing does with one name of the folder once the file has been
// looked at: a row where it is a file, and its place in the snapshot.
class NameSorter {
  public:
    NameSorter(FileList& list, const Directory& folder, FolderSnapshot* snapshot,
               std::vector<std::string>* parked)
        : list_(list),
          snapshot_(snapshot),
          parked_(parked),
          // In a folder with the sticky bit only a file's owner, the
          // folder's owner or root may rename a file: the preview predicts
          // the refusal.
          stickyOwner_(snapshot ? folder.StickyOwner() : std::nullopt),
          user_(platform::EffectiveUser()) {}

    // A folder needs no look; every other name does (Take's `look`).
    static bool NeedsLook(Directory::NameType type) {
        return type != Directory::NameType::Directory;
    }

    // The snapshot's place for `name` is fetched while the file is looked
    // at: the look's system call hides the wait for memory.
    void Prefetch(std::string_view name) const {
        if (snapshot_)
            snapshot_->Prefetch(name);
    }
    void Take(std::string_view name, Directory::NameType type, std::uint64_t inode,
              const Look* look) {
        if (look == nullptr) {
            Set(name, EntryKind::Directory, inode);
            return;
        }
        if (!*look) {
            // A file that cannot be looked at (an I/O error, a folder that
            // stopped answering) is not listed, and the listing says so as
            // for a folder not read to its end; the first such error is kept.
            if (!lookFailed_)
                lookFailed_ = look->error();
            Set(name, EntryKind::File, inode);  // there, whatever it is
            return;
        }
        const Directory::Status& status = **look;
        if (status.kind == Directory::Kind::Missing)
            return;  // gone already
        if (status.kind == Directory::Kind::Directory) {
            Set(name, EntryKind::Directory, inode);
            return;
        }
        // The status of a link, or of a name of untold type, may be that of
        // the file it leads to: its inode, owner and attributes tell nothing
        // of the name's own file.
        const bool own = type == Directory::NameType::Other;
        Set(name, EntryKind::File, inode);
        if (snapshot_ && own) {
            if (const int refusal = RefusalOf(status))
                snapshot_->SetRefusal(name, refusal);
        }
        // A file a renumbering parked is no user's file: the snapshot keeps
        // its name, so that no run takes it, the list shows no row of it.
        if (IsParkedName(name)) {
            if (parked_)
                parked_->emplace_back(name);
            return;
        }
        AppendRow(list_, name, status, own ? status.inode : 0);
    }

    const std::optional<platform::Error>& lookFailed() const { return lookFailed_; }

  private:
    void Set(std::string_view name, EntryKind kind, std::uint64_t inode) {
        if (snapshot_)
            snapshot_->Set(name, kind, inode);
    }
    int RefusalOf(const Directory::Status& status) const {
        if (status.locked)
            return EPERM;
        if (stickyOwner_ && user_ != 0 && status.owner != user_ && *stickyOwner_ != user_)
            return EPERM;
        return 0;
    }

    FileList& list_;
    FolderSnapshot* snapshot_;
    std::vector<std::string>* parked_;
    std::optional<std::uint32_t> stickyOwner_;
    std::uint32_t user_;
    std::optional<platform::Error> lookFailed_;
};

// One look at a time, each name as the directory gives it.
platform::Result<void> ListOneByOne(const Directory& folder, NameSorter& sorter, FileList& list,
                                    RunControl* control, bool& stopped) {
    return folder.ForEachName(
        [&](std::string_view name, Directory::NameType type, std::uint64_t inode) {
            if (control) {
                if (control->StopRequested()) {
                    stopped = true;
                    return false;
                }
                control->Report(list.Count(), 0, {});  // the count alone: cheap per file
            }
            if (!NameSorter::NeedsLook(type)) {
                sorter.Take(name, type, inode, nullptr);
                return true;
            }
            sorter.Prefetch(name);
            const Look look = folder.StatusOf(name.data());
            sorter.Take(name, type, inode, &look);
            return true;
        });
}

// Several looks at once: every name first, then the looks, `lookups` of them
// in flight (one on this thread, the others each on a thread of its own),
// then the rows in the directory's order.
platform::Result<void> ListInFlight(const Directory& folder, NameSorter& sorter,
                                    std::size_t lookups, RunControl* control, bool& stopped) {
    constexpr std::uint32_t kNoLook = UINT32_MAX;
    struct Name {
        std::size_t offset;  // into `names`, where it ends in a NUL
        std::size_t length;
        std::uint64_t inode;
        Directory::NameType type;
        std::uint32_t look;  // into `looks`, or kNoLook
    };
    std::string names;
    std::vector<Name> entries;
    std::vector<std::uint32_t> toLook;  // into `entries`
    const platform::Result<void> read = folder.ForEachName(
        [&](std::string_view name, Directory::NameType type, std::uint64_t inode) {
            if (control && control->StopRequested()) {
                stopped = true;
                return false;
            }
            std::uint32_t look = kNoLook;
            if (NameSorter::NeedsLook(type)) {
                look = static_cast<std::uint32_t>(toLook.size());
                toLook.push_back(static_cast<std::uint32_t>(entries.size()));
            }
            entries.push_back({names.size(), name.size(), inode, type, look});
            names.append(name);
            names.push_back('\0');
            return true;
        });
    if (stopped)
        return read;

    std::vector<std::optional<Look>> looks(toLook.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    auto work = [&](bool reports) {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= toLook.size() || stop.load())
                return;
            looks[i] = folder.StatusOf(names.data() + entries[toLook[i]].offset);
            const std::size_t count = done.fetch_add(1) + 1;
            if (reports && control) {
                if (control->StopRequested())
                    stop = true;
                control->Report(count, 0, {});
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t wanted = std::min(lookups, toLook.size());
        for (std::size_t i = 1; i < wanted; ++i)
            helpers.emplace_back(work, false);
        work(true);
    }
    if (stop) {
        stopped = true;
        return read;
    }
    for (const Name& entry : entries) {
        const std::string_view name(names.data() + entry.offset, entry.length);
        sorter.Take(name, entry.type, entry.inode,
                    entry.look == kNoLook ? nullptr : &*looks[entry.look]);
    }
    return read;
}

}  // namespace

std::size_t LookupsInFlightFor(const platform::Directory& folder) {
    return platform::LooksAreRoundTrips(folder) ? kLookupsInFlight : 1;
}

platform::Result<void> ListFolder(FileList& list, const platform::Directory& folder,
                                  const ListOptions& options) {
    list.DeleteAll();
    if (options.parked)
        options.parked->clear();
    // A folder that can be read but not entered gives names without sizes
    // or dates: it lists as one that cannot be entered.
    if (platform::Result<void> enterable = folder.CheckEnterable(); !enterable)
        return enterable;
    const std::size_t lookupsInFlight =
        options.lookupsInFlight != 0 ? options.lookupsInFlight : LookupsInFlightFor(folder);
    FolderSnapshot* snapshot = options.snapshot;
    RunControl* control = options.control;
    NameSorter sorter(list, folder, snapshot, options.parked);
    bool stopped = false;
    // A read error part way leaves the rows found so far, and is returned.
    const platform::Result<void> read =
        lookupsInFlight > 1 ? ListInFlight(folder, sorter, lookupsInFlight, control, stopped)
                            : ListOneByOne(folder, sorter, list, control, stopped);
    if (stopped) {
        // Half a folder would look like the whole of it.
        list.DeleteAll();
        if (options.parked)
            options.parked->clear();
        return platform::Error(ECANCELED, "listing");
    }
    if (control)
        control->Report(list.Count(), 0, {});
    const std::optional<platform::Error>& lookFailed = sorter.lookFailed();
    if (snapshot) {
        if (!read || lookFailed)
            snapshot->MarkIncomplete();
        snapshot->LearnCase(folder);
    }
    list.ShrinkToFit();
    if (options.byDate)
        SortByColumn(list, kColumnDate, *options.byDate);
    if (!read)
        return read;
    if (lookFailed)
        return *lookFailed;
    return {};
}

}  // namespace korimba
