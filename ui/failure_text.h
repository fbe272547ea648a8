// What the dialog says about files it could not rename or move back: the
// reason for an errno in words, and the warning that lists such files.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace korimba::ui {

// Why a move failed, in words: the common reasons in the dialog's language,
// the rest in the system's words.
QString ReasonText(int error);

// A name or path (bytes, as the folder holds it) as the window shows it.
QString Shown(std::string_view bytes);

// A file that kept its name: the name it has, the name it was to take, and
// why it could not.
struct FailedMove {
    std::string name;    // as the folder holds it (bytes)
    std::string target;  // the same
    QString reason;
};

// The text of one warning about failed moves.
struct FailureList {
    // The heading, a blank line, the first kFailuresShown moves one a line,
    // and how many more there are.
    QString summary;
    // Every move, one a line.
    QString details;
};

// Moves named in the summary itself; the rest are in the details only.
inline constexpr qsizetype kFailuresShown = 10;

// Each move reads "name → target: reason", names shown as the file system's
// encoding decodes them. In the summary, a name wider than half a line of the
// box is cut and ends in an ellipsis, and a move too wide for one line has
// its reason on the next.
FailureList BuildFailureList(const QString& heading, const std::vector<FailedMove>& failures);

}  // namespace korimba::ui
