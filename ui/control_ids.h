// Control identifiers of the main dialog. The two direction buttons' ids
// double as stored values and come from the settings.
#pragma once

#include "settings/sort_ids.h"

namespace korimba {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_FOLDER_PLACEHOLDER = 1000;
inline constexpr int IDC_BROWSE = 1001;
inline constexpr int IDC_FILE_LIST = 1002;
inline constexpr int IDC_ADD_NAME = 1003;
inline constexpr int IDC_DIGITS = 1006;
inline constexpr int IDC_DIGITS_SPIN = 1007;
inline constexpr int IDC_SELECT_ALL = 1008;
inline constexpr int IDC_DESELECT_ALL = 1009;

}  // namespace korimba
