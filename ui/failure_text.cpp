#include "ui/failure_text.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <system_error>

#include "ui/strings.h"

namespace korimba::ui {

QString ReasonText(int error) {
    switch (error) {
        case EEXIST:
        case ENOTEMPTY:
            return text::Q(text::kReasonExists);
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
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(failures.size()));
    for (const FailedMove& failure : failures) {
        // One arg() call for all three: a name holding "%2" stays as it is.
        lines << QStringLiteral("%1 → %2: %3")
                     .arg(QFile::decodeName(QByteArray::fromStdString(failure.name)),
                          QFile::decodeName(QByteArray::fromStdString(failure.target)),
                          failure.reason);
    }
    FailureList list;
    list.summary = heading + QStringLiteral("\n\n") + lines.mid(0, kFailuresShown).join(u'\n');
    if (lines.size() > kFailuresShown)
        list.summary += u'\n' + text::Q(text::kMovesFailedMore).arg(lines.size() - kFailuresShown);
    list.details = lines.join(u'\n');
    return list;
}

}  // namespace korimba::ui
