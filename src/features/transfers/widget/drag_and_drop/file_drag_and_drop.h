#pragma once

#include <qcoro/qcorotask.h>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_file.h"
#include "features/transfers/cubit/copy_action/copy_action_state.h"

class QAbstractScrollArea;
class QDrag;

namespace corvanta {

class Clock;
class CopyActionCubit;
class FileDragDropCubit;
class FileManagerCubit;
class IFileManagerRepository;
class Timer;
struct CVThemeData;

// The MIME type of the program's own drags: the drag's id and its marker ("multi", or "file_"
// and a search hit's id). Foreign drags never carry it.
inline constexpr const char* kOwnDragMimeType = "application/x-corvanta-items";

struct OwnDrag {
    QString dragId;
    QString marker;
};
void setOwnDrag(QMimeData& data, const OwnDrag& drag);
// None for data without the program's own type.
std::optional<OwnDrag> ownDragOf(const QMimeData* data);

// The drag data of one stored file: besides the program's own type it offers the file to other
// programs as a local file, written from the repository's stream when the target first asks.
// A failed stream offers nothing (no truncated file).
class VirtualFileMimeData : public QMimeData {
public:
    VirtualFileMimeData(std::shared_ptr<IFileManagerRepository> repository, FileManagerFile file,
                        QString folder);
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // The written file, empty until a target has asked or when writing failed.
    const QString& writtenPath() const { return written_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<IFileManagerRepository> repository_;
    FileManagerFile file_;
    QString folder_;
    mutable QString written_;
    mutable bool tried_ = false;
};

// The picture of one dragged file: its type icon and name on a tinted rounded box; the name is
// drawn as plain text and cut to `maxWidth`.
QPixmap fileDragSnapshot(const QString& name, const CVThemeData& theme, int maxWidth = 300);
// The picture of several dragged files: at most five, longest name first, stacked, and the
// count of all of them in a badge when more than one is dragged.
QPixmap multiFileDragImage(const std::vector<FileManagerFile>& files, const CVThemeData& theme);
inline constexpr int kDragImageMaxFiles = 5;

// A drag of a listing's files ready to run.
struct FileDragStart {
    QString dragId;
    std::vector<FileManagerFile> files;
    QMimeData* data = nullptr;  // owned by the caller until handed to a QDrag
    QPixmap image;
};
// The files of a drag that starts on the file `fileId`: the tab's selected files when that file
// is selected, else that file alone. Sets the drag state. None when there is no file.
std::optional<FileDragStart> prepareFileDrag(const std::shared_ptr<FileManagerCubit>& tab,
                                             const QString& fileId, FileDragDropCubit& drag,
                                             const CVThemeData& theme, QString tempFolder);
// Runs the drag from `source` (copy only) and clears the drag state when it has ended.
void runFileDrag(QWidget* source, FileDragStart start, FileDragDropCubit& drag);

// What a folder view's drop region uses.
struct FileDropServices {
    FileDragDropCubit& drag;
    CopyActionCubit& clipboard;
    // The shared holder of the tab that shows the view.
    std::function<std::shared_ptr<FileManagerCubit>()> target = {};
    // Copy or cut; none when the question is closed.
    std::function<QCoro::Task<std::optional<CopyActionType>>(QWidget* context)> askCopyOrCut = {};
    // Pastes the clipboard into the tab; none: `CopyActionCubit::runPasteAction`.
    std::function<void(std::shared_ptr<FileManagerCubit>)> paste = {};
};

// The question of a drop, with "Copy" and "Cut".
QCoro::Task<std::optional<CopyActionType>> askCopyOrCutDialog(QWidget* context);

// An auto-scroll strip over a listing while a drag of the program's items is over it: each drag
// event over it scrolls one pixel per millisecond tick towards its edge, until 100 ms after the
// last one.
class DragScrollStrip : public QWidget {
public:
    static constexpr std::chrono::milliseconds kTick{1};
    static constexpr std::chrono::milliseconds kLinger{100};
    DragScrollStrip(QAbstractScrollArea& view, bool up, Clock& clock, QWidget* parent);
    ~DragScrollStrip() override;
    bool hovered() const { return hovered_; }
    bool up() const { return up_; }
    // A drag moved over the strip.
    void dragMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    void tick();
    QAbstractScrollArea& view_;
    bool up_;
    Clock& clock_;
    std::unique_ptr<Timer> timer_;
    QDateTime lastMove_;
    bool hovered_ = false;
};

// The drop target of a folder view: takes the program's own drags of another folder, asks copy
// or cut, and pastes into the tab's folder; refuses foreign data, the files' own folder and a
// listing that loads. Tints the listing and shows the scroll strips while a drag is over it.
class FileDropRegion : public QObject {
    Q_OBJECT
public:
    FileDropRegion(QAbstractScrollArea& view, FileManagerCubit& tab, FileDropServices services,
                   Clock& clock);
    ~FileDropRegion() override;
    bool isDragOver() const { return dragOver_; }
    bool canDrop() const { return canDrop_; }
    DragScrollStrip* topStrip() const { return top_; }
    DragScrollStrip* bottomStrip() const { return bottom_; }
    // A drag resting for `delay` on the item that `keyAt` names (none: no such item there)
    // runs `open` with it.
    void setRowHover(std::function<std::optional<QString>(QPoint)> keyAt,
                     std::function<void(const QString&)> open, std::chrono::milliseconds delay);
    const std::optional<QString>& hoveredRow() const { return hoverKey_; }

Q_SIGNALS:
    // A drop was taken and its paste started (or nothing was chosen).
    void dropHandled(bool pasted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dragMoved(QDropEvent* event);
    void leave();
    QCoro::Task<void> dropped(QString dragId);
    void placeOverlays();
    void hoverRow(std::optional<QString> key);
    QAbstractScrollArea& view_;
    FileManagerCubit& tab_;
    FileDropServices services_;
    // Children of the view; gone first when the view goes.
    QPointer<QWidget> tint_;
    QPointer<DragScrollStrip> top_;
    QPointer<DragScrollStrip> bottom_;
    std::function<std::optional<QString>(QPoint)> keyAt_;
    std::function<void(const QString&)> open_;
    std::chrono::milliseconds hoverDelay_{750};
    std::unique_ptr<Timer> hoverTimer_;
    std::optional<QString> hoverKey_;
    bool dragOver_ = false;
    bool canDrop_ = false;
};

// Starts a drag of files from a listing: a press with the left button on a file and a move
// beyond the platform's drag distance.
class FileDragSource : public QObject {
public:
    FileDragSource(QAbstractScrollArea& view, std::function<std::optional<QString>(QPoint)> fileAt,
                   std::function<void(const QString&)> start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea& view_;
    std::function<std::optional<QString>(QPoint)> fileAt_;
    std::function<void(const QString&)> start_;
    std::optional<QString> pressed_;
    QPoint pressedAt_;
};

// Runs `action` when a drag of the program's items rests on `target` for `delay`; tints the
// target meanwhile, or tells `targetChanged` when the target has a look of its own for it.
// Foreign drags, and every drag while `enabled` says no, are refused; a drop does nothing.
class FileLongHoverRegion : public QObject {
public:
    static constexpr std::chrono::milliseconds kDelay{750};
    static constexpr std::chrono::milliseconds kFolderTileDelay{1500};
    FileLongHoverRegion(QWidget& target, std::function<void()> action, Clock& clock,
                        std::chrono::milliseconds delay = kDelay,
                        std::function<bool()> enabled = {},
                        std::function<void(bool)> targetChanged = {});
    ~FileLongHoverRegion() override;
    bool hovered() const { return hovered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& target_;
    std::function<void()> action_;
    std::function<bool()> enabled_;
    std::function<void(bool)> targetChanged_;
    std::chrono::milliseconds delay_;
    std::unique_ptr<Timer> timer_;
    QWidget* tint_ = nullptr;
    bool hovered_ = false;
};

}  // namespace corvanta
