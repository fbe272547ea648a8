// How many rows of a plan or an outcome end with one action.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korimba {

// The rows of `rows` whose action is `action`: rows kept compactly answer
// ActionAt(i), rows kept as structs carry an `action` member.
template <typename Rows, typename Action>
std::size_t CountAction(const Rows& rows, Action action) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if constexpr (requires { rows.ActionAt(i); })
            count += rows.ActionAt(i) == action ? 1 : 0;
        else
            count += rows[i].action == action ? 1 : 0;
    }
    return count;
}

// The rows of `rows` whose action is `action` with `error` as its reason
// (Skip rows of system files): rows kept compactly answer ActionAt(i) and
// ErrorAt(i), rows kept as structs carry `action` and `error` members.
template <typename Rows, typename Action>
std::size_t CountAction(const Rows& rows, Action action, int error) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if constexpr (requires { rows.ActionAt(i); })
            count += rows.ActionAt(i) == action && rows.ErrorAt(i) == error ? 1 : 0;
        else
            count += rows[i].action == action && rows[i].error == error ? 1 : 0;
    }
    return count;
}

// What a run renamed: its files, and the groups among them (a photo with its
// companion files, one number).
struct RunTally {
    std::uint64_t files = 0;
    std::uint64_t groups = 0;

    bool operator==(const RunTally&) const = default;
};

// The tally of `count` rows in their order: `renamed(i)` tells whether row
// `i`'s file ended under a new name, `member(i)` whether row `i` is a
// further member of the group of the rows before it. A group counts once,
// where any of its files was renamed.
template <typename Renamed, typename Member>
RunTally TallyRows(std::size_t count, Renamed&& renamed, Member&& member) {
    RunTally tally;
    bool groupCounted = true;
    for (std::size_t i = 0; i < count; ++i) {
        const bool opensGroup = !member(i) && i + 1 < count && member(i + 1);
        if (opensGroup)
            groupCounted = false;
        else if (!member(i))
            groupCounted = true;  // a file on its own
        if (!renamed(i))
            continue;
        ++tally.files;
        if (!groupCounted) {
            ++tally.groups;
            groupCounted = true;
        }
    }
    return tally;
}

}  // namespace korimba
