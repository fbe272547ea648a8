// The folder field: shows the working folder and takes folders dropped from
// the file manager. Laid over the template's hidden placeholder 1000.
#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <optional>
#include <string>

class QDropEvent;
class QMimeData;

namespace korimba::ui {

// The local path of the first item of a text/uri-list (RFC 2483), as bytes:
// comment lines skipped, percent escapes decoded, a trailing '/' dropped
// (except for the root). nullopt where the first item is not a file: URL of
// this machine (`hostName`, "localhost" or none) or decodes to a NUL byte.
std::optional<std::string> FirstLocalPath(const QByteArray& uriList, const QString& hostName);

// The same for what a drag carries: its text/uri-list where it has one (the
// bytes of the names as the file manager sent them), else the URLs Qt made
// of its other formats.
std::optional<std::string> FirstLocalPath(const QMimeData& data);

// Accepts a drag (entering, moving or dropped) that carries items (a
// text/uri-list, or URLs) and refuses any other: the folder field and the
// list take such drags only. True where it was accepted.
bool TakeItemsOnly(QDropEvent* event);
// A drop, taken as TakeItemsOnly takes it: the first local path of its
// items (FirstLocalPath), where it has one.
std::optional<std::string> TakeDrop(QDropEvent* event);

class CFolderEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit CFolderEdit(QWidget* parent);

    // The identifier drops are reported under (folderDropped).
    void SetOwner(int ownerId);

  signals:
    // A drop whose first item is a local path, reported under `ownerId`;
    // whether that is a folder is for the receiver to find out. Nothing of
    // the drop goes into the field's text.
    void folderDropped(int ownerId, const std::string& path);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Left clicks are consumed: no focus, no caret, no selection.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int ownerId_ = 0;
};

}  // namespace korimba::ui
