// How many rows of a plan or an outcome end with one action.
#pragma once

#include <cstddef>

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

}  // namespace korimba
