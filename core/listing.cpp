#include "core/listing.h"

#include <cerrno>
#include <ctime>

#include "core/ordering.h"
#include "platform/directory.h"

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

void AppendRow(FileList& list, std::string_view name, std::uint64_t size, std::int64_t birthTime,
               std::int64_t modified, std::uint64_t inode) {
    list.Append({name, CreatedFromBirthTime(birthTime), size, modified, inode});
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

int FillFileList(FileList& list, const platform::Directory& folder, const KnownFiles& known,
                 FolderSnapshot* snapshot, RunControl* control) {
    using platform::Directory;
    // A folder that can be read but not entered gives names without sizes
    // or dates: it lists as one that cannot be entered.
    if (const platform::Result<void> enterable = folder.CheckEnterable(); !enterable)
        return enterable.error().code();
    bool stopped = false;
    // A read error part way leaves the rows found so far, and is returned.
    const auto read = folder.ForEachName([&](std::string_view name, Directory::NameType type) {
        if (control) {
            if (control->StopRequested()) {
                stopped = true;
                return false;
            }
            control->Report(list.Count(), 0, {});  // the count alone: cheap per file
        }
        if (type == Directory::NameType::Directory) {
            if (snapshot)
                snapshot->Set(name, EntryKind::Directory);
            return true;
        }
        if (!known.empty()) {
            if (const KnownFile* file = known.Find(name)) {
                if (snapshot)
                    snapshot->Set(name, EntryKind::File);
                AppendRow(list, name, file->size, file->birthTime, file->modified, file->inode);
                return true;
            }
        }
        const Directory::Status status = folder.StatusOf(name.data());
        if (status.kind == Directory::Kind::Missing)
            return true;  // gone already
        if (status.kind == Directory::Kind::Directory) {
            if (snapshot)
                snapshot->Set(name, EntryKind::Directory);
            return true;
        }
        if (snapshot)
            snapshot->Set(name, EntryKind::File);
        // The status of a link, or of a name of untold type, may be that of
        // the file it leads to: its inode tells nothing of the name's own file.
        const std::uint64_t inode = type == Directory::NameType::Other ? status.inode : 0;
        AppendRow(list, name, status.size, status.birthTime, status.modifiedTime, inode);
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
        if (!read)
            snapshot->MarkIncomplete();
        snapshot->LearnCase(folder);
    }
    list.ShrinkToFit();
    return platform::ErrnoOf(read);
}

int RefreshFileList(FileList& list, const platform::Directory& folder, SortDirection direction,
                    const KnownFiles& known, RunControl* control) {
    list.DeleteAll();
    const int error = FillFileList(list, folder, known, nullptr, control);
    SortByColumn(list, kColumnDate, direction);
    return error;
}

FolderListing ListFolder(const platform::Directory& folder, SortDirection direction) {
    FolderListing listing;
    listing.error = FillFileList(listing.list, folder, {}, &listing.snapshot);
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
    return RefreshFileList(list, *dir, direction, {}, control);
}

}  // namespace korimba
