/*
 * Turns error numbers and failed moves into text for the user. BuildFailureList goes through the
 * moves once and fills two texts: the details, with names at full length, and the summary, with
 * names measured in the dialog's font and cut to fit the box. The reason in each FailedMove is
 * used as given, so no error is looked up while the list is built.
 */
#include "ui/failure_text.h"

#include <QFile>
#include <QFontMetrics>
#include <QStringList>

#include <cerrno>
#include <system_error>

#include "core/rename/run.h"
#include "ui/box_text.h"
#include "ui/dialog_font.h"
#include "ui/strings.h"

namespace korimba::ui {

QString Shown(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// One switch takes both errno values and the run's own codes, such as kGroupHeldBack, so a new
// code must differ from each errno listed here or the duplicate case will not compile.
QString ReasonText(int error) {
    switch (error) {
        case kGroupHeldBack:
            return text::Q(text::kReasonGroupHeldBack);
        case kUnderTwoNames:
            return text::Q(text::kReasonUnderTwoNames);
        // Renaming onto a folder that is not empty may give either of these two, so they share one
        // text.
        case EEXIST:
        case ENOTEMPTY:
            return text::Q(text::kReasonExists);
        case kFolderHoldsName:
            return text::Q(text::kReasonFolderExists);
        case EACCES:
        case EPERM:
            return text::Q(text::kReasonDenied);
        case ENAMETOOLONG:
            return text::Q(text::kReasonTooLong);
        case EROFS:
            return text::Q(text::kReasonReadOnly);
        case ENOSPC:
        case EDQUOT:
            return text::Q(text::kReasonNoSpace);
        case ENOENT:
            return text::Q(text::kReasonMissing);
        case ENOTCONN:
        case EIO:
        case ENODEV:
            return text::Q(text::kReasonNotAnswering);
        case EBUSY:
        case ETXTBSY:
            return text::Q(text::kReasonBusy);
        case EISDIR:
            return text::Q(text::kReasonIsFolder);
        case EINVAL:
        case EILSEQ:
            return text::Q(text::kReasonInvalidName);
        case EMFILE:
        case ENFILE:
            return text::Q(text::kReasonTooMany);
        default:
            return QString::fromStdString(std::generic_category().message(error));
    }
}

FailureList BuildFailureList(const QString& heading, const std::vector<FailedMove>& failures) {
    const QString arrow = QStringLiteral(" → ");
    const int lineWidth = BoxLineWidth();
    const QFontMetrics metrics(DialogFont());
    // In the box, each name gets half a line at most; a longer one is cut
    // and ends in an ellipsis (the details hold it whole).
    const int nameWidth = (lineWidth - metrics.horizontalAdvance(arrow)) / 2;
    QStringList lines;
    QStringList shown;
    lines.reserve(static_cast<qsizetype>(failures.size()));
    for (const FailedMove& failure : failures) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(failure.name));
        const QString target = QFile::decodeName(QByteArray::fromStdString(failure.target));
        // One arg() call for all four: a name holding "%2" stays as it is.
        lines << QStringLiteral("%1%2%3: %4").arg(name, arrow, target, failure.reason);
        // Skips rather than stops: the details still need the moves after the tenth, while cutting
        // and measuring end with it.
        if (shown.size() == kFailuresShown)
            continue;
        // The line break is placed by counting back from the end, as a name may itself hold a
        // colon and a space. In "a → b: Busy", 11 characters long, 11 - 4 - 1 = 6 is the space
        // before the reason.
        QString line =
            QStringLiteral("%1%2%3: %4")
                .arg(CutName(name, nameWidth), arrow, CutName(target, nameWidth), failure.reason);
        // Too long for one line of the box: the reason goes on a line of
        // its own, after the colon.
        if (metrics.horizontalAdvance(line) > lineWidth)
            line.replace(line.size() - failure.reason.size() - 1, 1, QStringLiteral("\n    "));
        shown << line;
    }
    FailureList list;
    list.summary = heading + QStringLiteral("\n\n") + shown.join(u'\n');
    // With 12 failures the summary names 10 and this line counts the other 2; with exactly 10
    // nothing is added.
    if (lines.size() > kFailuresShown)
        list.summary += u'\n' + text::N(text::kMovesFailedMore, lines.size() - kFailuresShown);
    list.details = lines.join(u'\n');
    return list;
}

}  // namespace korimba::ui
