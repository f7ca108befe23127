#pragma once

#include "platform/ImageShareTargets.h"

#include <QImage>
#include <QMenu>

namespace tavlo {

// The save dialog and the system clipboard.
class DialogImageFileChooser final : public ImageFileChooser {
public:
    std::optional<QString> choosePngPath(const QString& suggestedName) override;
};

class SystemImageClipboard final : public ImageClipboard {
public:
    void setImage(const QImage& image) override;
};

// What offers a shared image here: a menu of "Save Image…" (a PNG written
// atomically where the chooser says) and "Copy Image". It deletes itself
// when closed. GUI thread.
class ShareImageMenu final : public QMenu {
    Q_OBJECT
public:
    ShareImageMenu(QImage image, ImageFileChooser& chooser, ImageClipboard& clipboard, QWidget* parent = nullptr);

    QAction* saveAction() const { return save_; }
    QAction* copyAction() const { return copy_; }
    const QImage& image() const { return image_; }

    // Opens upwards with its bottom-left corner on `point` of `view`.
    void popUpAbove(QWidget* view, QPoint point);

    // Asks for a path and writes the image there as PNG; false when
    // cancelled or the write failed (logged).
    bool saveImage();
    void copyImage();

private:
    QImage image_;
    ImageFileChooser& chooser_;
    ImageClipboard& clipboard_;
    QAction* save_;
    QAction* copy_;
};

}  // namespace tavlo
