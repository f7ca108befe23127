/*
 * Offers an image for saving or copying through a chooser and a clipboard passed in by reference,
 * both of which must outlive the menu. Each action calls the public method of the same purpose, so
 * a direct call takes the same path. Saving runs from the chosen path through PNG encoding in
 * memory to an atomic file write.
 */
#include "platform/views/ShareImageMenu.h"

#include "platform/Files.h"
#include "platform/Localized.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace tavlo {
namespace {

TAVLO_LOGGING_CATEGORY(shareLog, "com.tavlo.ShareImageMenu")

}  // namespace

std::optional<QString> DialogImageFileChooser::choosePngPath(const QString& suggestedName)
{
    const QString path = QFileDialog::getSaveFileName(
        nullptr, localized(QStringLiteral("share.save.title"), QStringLiteral("Save Image")), suggestedName,
        localized(QStringLiteral("share.save.filter"), QStringLiteral("PNG Image")) + QStringLiteral(" (*.png)"));
    // The dialog returns an empty path when the user cancels.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void SystemImageClipboard::setImage(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

ShareImageMenu::ShareImageMenu(QImage image, ImageFileChooser& chooser, ImageClipboard& clipboard, QWidget* parent)
    : QMenu(parent), image_(std::move(image)), chooser_(chooser), clipboard_(clipboard)
{
    setAttribute(Qt::WA_DeleteOnClose);
    save_ = addAction(localized(QStringLiteral("share.menu.saveImage"), QStringLiteral("Save Image…")));
    copy_ = addAction(localized(QStringLiteral("share.menu.copyImage"), QStringLiteral("Copy Image")));
    // The triggered action drops saveImage's result, so a failure started from the menu shows only
    // in the log.
    connect(save_, &QAction::triggered, this, [this] { saveImage(); });
    connect(copy_, &QAction::triggered, this, [this] { copyImage(); });
}

void ShareImageMenu::popUpAbove(QWidget* view, QPoint point)
{
    // Without a view, `point` is taken as a global position already.
    const QPoint global = view ? view->mapToGlobal(point) : point;
    // popup() places the top-left corner, so the menu's height is subtracted: a point at y 500 and
    // a height of 60 open it at 440.
    popup(QPoint(global.x(), global.y() - sizeHint().height()));
}

bool ShareImageMenu::saveImage()
{
    const std::optional<QString> path = chooser_.choosePngPath(QStringLiteral("Tavlo.png"));
    if (!path)
        return false;
    // Encoded in memory first, so a failed encoding never touches the chosen file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image_.save(&buffer, "PNG")) {
        qCWarning(shareLog) << "could not encode the shared image";
        return false;
    }
    QString error;
    if (!Files::writeAtomically(*path, bytes, &error)) {
        qCWarning(shareLog) << "could not save the shared image:" << error;
        return false;
    }
    return true;
}

void ShareImageMenu::copyImage()
{
    clipboard_.setImage(image_);
}

}  // namespace tavlo
