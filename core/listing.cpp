#include "core/listing.h"

#include <cerrno>
#include <ctime>
#include <optional>

#include "core/ordering.h"
#include "platform/directory.h"
#include "platform/user_folders.h"

namespace korimba {

void InsertListColumns(FileList& list) {
    list.InsertColumn({"File", ColumnAlignment::Left, 150});
    list.InsertColumn({"Size", ColumnAlignment::Right, 80});
    list.InsertColumn({"Date", ColumnAlignment::Left, 120});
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

int FillFileList(FileList& list, const platform::Directory& folder, FolderSnapshot* snapshot,
                 RunControl* control) {
    using platform::Directory;
    // A folder that can be read but not entered gives names without sizes
    // or dates: it lists as one that cannot be entered.
    if (const platform::Result<void> enterable = folder.CheckEnterable(); !enterable)
        return enterable.error().code();
    bool stopped = false;
    // A file that cannot be looked at (an I/O error, a folder that stopped
    // answering) is not listed, and the listing says so as for a folder not
    // read to its end; the first such error is kept.
    std::optional<platform::Error> lookFailed;
    // In a folder with the sticky bit only a file's owner, the folder's
    // owner or root may rename a file: the preview predicts the refusal.
    const std::optional<std::uint32_t> stickyOwner = snapshot ? folder.StickyOwner() : std::nullopt;
    const std::uint32_t user = platform::EffectiveUser();
    const auto refusalOf = [&](const Directory::Status& status) {
        if (status.locked)
            return EPERM;
        if (stickyOwner && user != 0 && status.owner != user && *stickyOwner != user)
            return EPERM;
        return 0;
    };
    // A read error part way leaves the rows found so far, and is returned.
    const auto read = folder.ForEachName(
        [&](std::string_view name, Directory::NameType type, std::uint64_t inode) {
            if (control) {
                if (control->StopRequested()) {
                    stopped = true;
                    return false;
                }
                control->Report(list.Count(), 0, {});  // the count alone: cheap per file
            }
            if (type == Directory::NameType::Directory) {
                if (snapshot)
                    snapshot->Set(name, EntryKind::Directory, inode);
                return true;
            }
            const platform::Result<Directory::Status> status = folder.StatusOf(name.data());
            if (!status) {
                if (!lookFailed)
                    lookFailed = status.error();
                if (snapshot)
                    snapshot->Set(name, EntryKind::File, inode);  // there, whatever it is
                return true;
            }
            if (status->kind == Directory::Kind::Missing)
                return true;  // gone already
            if (status->kind == Directory::Kind::Directory) {
                if (snapshot)
                    snapshot->Set(name, EntryKind::Directory, inode);
                return true;
            }
            // The status of a link, or of a name of untold type, may be that of
            // the file it leads to: its inode, owner and attributes tell nothing
            // of the name's own file.
            const bool own = type == Directory::NameType::Other;
            if (snapshot) {
                snapshot->Set(name, EntryKind::File, inode);
                if (own)
                    if (const int refusal = refusalOf(*status))
                        snapshot->SetRefusal(name, refusal);
            }
            AppendRow(list, name, *status, own ? status->inode : 0);
            return true;
        });
    if (stopped) {
        // Half a folder would look like the whole of it.
        list.DeleteAll();
        return ECANCELED;
    }
    if (control)
        control->Report(list.Count(), 0, {});
    if (snapshot) {
        if (!read || lookFailed)
            snapshot->MarkIncomplete();
        snapshot->LearnCase(folder);
    }
    list.ShrinkToFit();
    if (!read)
        return read.error().code();
    return lookFailed ? lookFailed->code() : 0;
}

int RefreshFileList(FileList& list, const platform::Directory& folder, SortDirection direction,
                    RunControl* control) {
    list.DeleteAll();
    const int error = FillFileList(list, folder, nullptr, control);
    SortByColumn(list, kColumnDate, direction);
    return error;
}

FolderListing ListFolder(const platform::Directory& folder, SortDirection direction) {
    FolderListing listing;
    listing.error = FillFileList(listing.list, folder, &listing.snapshot);
    SortByColumn(listing.list, kColumnDate, direction);
    return listing;
}

int RefreshFileList(FileList& list, const std::string& folder, SortDirection direction,
                    RunControl* control) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir) {
        list.DeleteAll();  // a folder that cannot be entered leaves no rows
        return dir.error().code();
    }
    return RefreshFileList(list, *dir, direction, control);
}

}  // namespace korimba
