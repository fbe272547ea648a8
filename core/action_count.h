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

}  // namespace korimba
