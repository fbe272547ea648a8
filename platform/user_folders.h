// The user's own folders (home, configuration, state) and the making of
// private folders inside them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace korimba::platform {

// The home folder: $HOME where it is an absolute path, else the home of the
// password entry of the effective user; empty where neither is known.
std::string UserHome();

// $XDG_CONFIG_HOME where it is an absolute path (relative values are ignored,
// as the XDG Base Directory rules say), else <home>/.config; empty without a
// home.
std::string UserConfigHome();

// $XDG_STATE_HOME where it is an absolute path, else <home>/.local/state;
// empty without a home.
std::string UserStateHome();

// The effective user of the process.
std::uint32_t EffectiveUser();

// Creates `folder` and any missing parents, each with mode 0700 (what the
// program keeps of its own is private). Succeeds where `folder` is a
// directory afterwards (ENOENT for an empty path).
Result<void> MakePrivateFolders(const std::string& folder);

}  // namespace korimba::platform
