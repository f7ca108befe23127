#pragma once

#include <QUrl>
#include <functional>

namespace tavlo {

// Opens a web page in the desktop's browser (QDesktopServices); fire and
// forget: the answer is not looked at. Tests replace the handler. GUI thread.
class UrlOpener {
public:
    using Handler = std::function<void(const QUrl&)>;

    static void open(const QUrl& url);
    // Replaces the desktop for the whole process; an empty handler restores it.
    static void setHandler(Handler handler);
};

}  // namespace tavlo
