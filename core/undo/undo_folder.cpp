/*
 * Checks and removes second names on disk, and plays moves through in memory for the preview. The
 * simulated folder maps a name to the real name whose file it now stands for, or to nothing once
 * it is moved away; a name without an entry is read from disk. Move and RemoveSecondName write
 * this map and Identity reads it, so each call sees the effect of those before it.
 */
#include "core/undo/undo_folder.h"

#include <cerrno>

#include "platform/move.h"

namespace korimba {

platform::Result<bool> SameFileUnderBoth(const platform::Directory& dir, const std::string& a,
                                         const std::string& b) {
    const platform::Result<platform::Directory::Identity> first = dir.IdentityOf(a);
    if (!first)
        return first.error();
    const platform::Result<platform::Directory::Identity> second = dir.IdentityOf(b);
    if (!second)
        return second.error();
    // Two files never share all of these at one look, even where a FUSE file
    // system makes its inode numbers up (it gives each file its own).
    const bool bothNamesOfOne = first->links >= 2 && second->links >= 2;
    // A birth time known for just one of the two counts as a difference; known for neither, it
    // decides nothing.
    const bool sameBirth = first->hasBirthTime == second->hasBirthTime &&
                           (!first->hasBirthTime || first->birthTime == second->birthTime);
    return !first->isDirectory && !second->isDirectory && bothNamesOfOne &&
           first->device == second->device && first->inode == second->inode &&
           first->size == second->size && first->modifiedSeconds == second->modifiedSeconds &&
           first->modifiedNanoseconds == second->modifiedNanoseconds && sameBirth;
}

platform::Result<bool> RemoveNameOfSameFile(const platform::Directory& dir, const std::string& a,
                                            const std::string& b) {
    const platform::Result<bool> same = SameFileUnderBoth(dir, a, b);
    if (!same.ok() || !*same)
        return same;
    if (const platform::Result<void> removed = dir.RemoveName(a); !removed)
        return removed.error();
    return true;
}

platform::Result<FileIdentity> SimulatedUndoFolder::Identity(const std::string& name) {
    const auto it = overlay_.find(name);
    if (it == overlay_.end())
        return IdentityOfName(dir_, name, inodesStable_);
    if (!it->second)
        return platform::Error(ENOENT, "statx");  // moved away by the preview
    // One lookup is enough, since Move stores real names and never a name that is itself moved.
    return IdentityOfName(dir_, *it->second, inodesStable_);
}

platform::Result<void> SimulatedUndoFolder::Move(const std::string& from, const std::string& to) {
    if (!writable_)
        return platform::Error(EACCES, "renameat2");
    // Any answer but ENOENT, even a failed look, counts as taken.
    if (platform::ErrnoOf(Identity(to)) != ENOENT)
        return platform::Error(EEXIST, "renameat2");
    const auto it = overlay_.find(from);
    // Copied before the insertion below, which may rehash and invalidate `it`. After b to a, then
    // a to c, the map holds c as "b", with a and b empty.
    std::optional<std::string> source = it == overlay_.end() ? from : it->second;
    overlay_[to] = std::move(source);
    overlay_[from] = std::nullopt;
    return {};
}

platform::Result<bool> SimulatedUndoFolder::RemoveSecondName(const std::string& a,
                                                             const std::string& b) {
    // The look below reads the disk, which no longer matches a name the preview has touched.
    if (overlay_.contains(a) || overlay_.contains(b))
        return false;
    const platform::Result<bool> same = SameFileUnderBoth(dir_, a, b);
    if (same.ok() && *same)
        overlay_[a] = std::nullopt;
    return same;
}

}  // namespace korimba
