/*
 * Finds the local path in what a drag carries and gives the folder field its drag and mouse
 * behaviour. Each drag event passes through TakeItemsOnly, which looks only at the formats on
 * offer; the path is worked out at the drop, by TakeDrop and FirstLocalPath, and then sent out
 * with folderDropped. Paths stay bytes from the URI list to the signal, so a name that is not
 * valid UTF-8 comes through unchanged.
 */
#include "ui/folder_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSysInfo>
#include <QUrl>

#include "platform/path.h"

namespace korimba::ui {

namespace {

constexpr char kUriListFormat[] = "text/uri-list";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; a '%' without two hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the very end is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is not scanned again, so
                // "%2541" becomes "%41" and no further.
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// Only `text` is folded to lower case, and only its ASCII letters, so `prefix` must be given in
// lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (a != prefix[i])
            return false;
    }
    return true;
}

bool DropCarriesItems(const QMimeData* data) {
    return data != nullptr &&
           (data->hasFormat(QString::fromLatin1(kUriListFormat)) || data->hasUrls());
}

}  // namespace

// Takes the base class of the drag enter and drag move events, so one check serves all three
// stages of a drag.
bool TakeItemsOnly(QDropEvent* event) {
    if (!DropCarriesItems(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

// The event is accepted before the path is known: a dropped web link is taken, yet gives nullopt.
std::optional<std::string> TakeDrop(QDropEvent* event) {
    if (!TakeItemsOnly(event))
        return std::nullopt;
    return FirstLocalPath(*event->mimeData());
}

std::optional<std::string> FirstLocalPath(const QByteArray& uriList, const QString& hostName) {
    const std::string_view all(uriList.constData(), static_cast<std::size_t>(uriList.size()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        // Moved on before the checks below, so that `continue` on a blank or comment line reaches
        // the next one.
        start = end + 1;
        // Lines of a URI list end in CR LF; the search above stops at the LF, which leaves the CR
        // to be removed here.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;

        // The first item decides; whatever follows it is not looked at.
        if (!StartsWithNoCase(line, "file:"))
            return std::nullopt;
        std::string_view rest = line.substr(5);
        // Cut before the escapes are decoded, so a '#' or '?' belonging to a name survives:
        // "/a%23b" is not cut here and becomes "/a#b".
        const std::size_t cut = rest.find_first_of("?#");
        if (cut != std::string_view::npos)
            rest = rest.substr(0, cut);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            const std::string_view host = rest.substr(0, slash);
            const QString hostText =
                QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
            // With an empty `hostName` only an empty host or "localhost" passes.
            if (!host.empty() &&
                hostText.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0 &&
                (hostName.isEmpty() || hostText.compare(hostName, Qt::CaseInsensitive) != 0))
                return std::nullopt;
            if (slash == std::string_view::npos)
                return std::nullopt;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest.front() != '/')
            return std::nullopt;
        const std::string path = PercentDecoded(rest);
        // An escape "%00" decodes to a NUL, where system calls would end the path and so reach a
        // different file.
        if (path.find('\0') != std::string::npos)
            return std::nullopt;
        return platform::WithoutTrailingSlash(path);
    }
    return std::nullopt;
}

std::optional<std::string> FirstLocalPath(const QMimeData& data) {
    const QString uriList = QString::fromLatin1(kUriListFormat);
    // Where there is a URI list its answer is final: a nullopt from it does not lead on to the
    // URLs below.
    if (data.hasFormat(uriList))
        return FirstLocalPath(data.data(uriList), QSysInfo::machineHostName());
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return std::nullopt;
    const std::string path =
        platform::WithoutTrailingSlash(QFile::encodeName(urls.front().toLocalFile()).toStdString());
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

CFolderEdit::CFolderEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);  // the sunken edge
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setDragEnabled(false);
}

// Until this is called, drops are reported under 0.
void CFolderEdit::SetOwner(int ownerId) {
    ownerId_ = ownerId;
}

// QLineEdit's own handler is left out here and in the two below, as it would take dragged text
// into the field.
void CFolderEdit::dragEnterEvent(QDragEnterEvent* event) {
    TakeItemsOnly(event);
}

void CFolderEdit::dragMoveEvent(QDragMoveEvent* event) {
    TakeItemsOnly(event);
}

void CFolderEdit::dropEvent(QDropEvent* event) {
    // Nothing of the drop goes into the text; the receiver decides.
    if (const std::optional<std::string> path = TakeDrop(event))
        emit folderDropped(ownerId_, *path);
}

// Accepting the event also keeps the click from going on to the parent widget. Other buttons keep
// QLineEdit's behaviour.
void CFolderEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CFolderEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CFolderEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

// Tests buttons(), the buttons held down, because button() is always NoButton for a mouse move.
void CFolderEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

}  // namespace korimba::ui
