// korimba-cli's output compared whole with the files in tests/cli/golden/.
//
// The program runs with LC_ALL=C.UTF-8 and TZ=UTC. Before the comparison,
// what changes from one run to the next is replaced by a placeholder: the
// fixture folder's path by @FOLDER@, the state folder's by @STATE@ (and a
// folder's history in it by @HISTORY@), times ("2026-01-02 03:04:05" and
// "run_time" in JSON) by @TIME@, the path of an undo record by @RECORD@ and
// the temporary name of a renumbering cycle by @TEMP@.
//
// After a deliberate change of the output, rewrite the golden files instead
// of comparing, and look at the difference with git before committing it:
//
//     KORIMBA_UPDATE_GOLDEN=1 ctest --test-dir build -R 'Golden|Cli'
#pragma once

#include <string>

namespace korimba::testing {

// The whole content of the file at `path`; empty where it cannot be read.
std::string ReadWholeFile(const std::string& path);

// `text` with placeholders where a path under `folder`, a time or a random
// name stands; where `stateFolder` (where undo records are kept) is given,
// its path by @STATE@ and the name of a folder's history in it by @HISTORY@.
std::string Masked(std::string text, const std::string& folder,
                   const std::string& stateFolder = {});

// Compares `printed` with the golden file `name`, or rewrites the file where
// KORIMBA_UPDATE_GOLDEN=1.
void ExpectGolden(const std::string& name, const std::string& printed);

}  // namespace korimba::testing
