#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace tavlo {

// Where a shared image can go, as interfaces that tests replace: the real
// ones are a save dialog and the system clipboard (platform/views). GUI
// thread.
class ImageFileChooser {
public:
    virtual ~ImageFileChooser() = default;
    // The path the user picked for a PNG, none when cancelled.
    virtual std::optional<QString> choosePngPath(const QString& suggestedName) = 0;
};

class ImageClipboard {
public:
    virtual ~ImageClipboard() = default;
    virtual void setImage(const QImage& image) = 0;
};

}  // namespace tavlo
