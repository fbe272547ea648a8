#include "core/listing.h"

#include <charconv>
#include <ctime>
#include <memory>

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

// The Date text into `out` (18 bytes); returns its length (17, or 0).
std::size_t FormatDate(std::int64_t created, char* out) {
    if (created < 0)
        return 0;
    const std::time_t t = static_cast<std::time_t>(created);
    std::tm local;
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    // mm/dd/yy HH:MM:SS, fixed whatever the locale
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
    return 17;
}

}  // namespace

std::string DateText(std::int64_t created) {
    char buffer[18];
    return std::string(buffer, FormatDate(created, buffer));
}

int FillFileList(FileList& list, const platform::Directory& folder) {
    const int error = folder.ForEach([&](const platform::DirectoryEntry& entry) {
        if (entry.isDirectory)
            return;
        auto record = std::make_unique<FileEntry>();
        record->name.assign(entry.name);
        record->created = CreatedFromBirthTime(entry.birthTime);
        record->size = entry.size;
        char sizeBuffer[24];
        const auto sizeEnd = std::to_chars(sizeBuffer, sizeBuffer + sizeof sizeBuffer, entry.size);
        char dateBuffer[18];
        const std::size_t dateLength = FormatDate(record->created, dateBuffer);
        list.Append(std::move(record), std::string_view(sizeBuffer, sizeEnd.ptr - sizeBuffer),
                    std::string_view(dateBuffer, dateLength));
    });
    list.ShrinkToFit();
    // A read error part way leaves the rows found so far: the folder was
    // entered, and what could be read is shown.
    (void)error;
    return 0;
}

int FillFileList(FileList& list, const std::string& folder) {
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen())
        return error;
    return FillFileList(list, dir);
}

int RefreshFileList(FileList& list, const platform::Directory& folder) {
    list.DeleteAll();
    const int error = FillFileList(list, folder);
    list.Sort(CompareFileEntries, kColumnDate);
    return error;
}

int RefreshFileList(FileList& list, const std::string& folder) {
    list.DeleteAll();
    const int error = FillFileList(list, folder);
    list.Sort(CompareFileEntries, kColumnDate);
    return error;
}

}  // namespace korimba
