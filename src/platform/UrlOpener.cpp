/*
 * Passes a URL to the handler in place, or to the desktop when none is set; setHandler swaps it
 * for later calls.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace tavlo {
namespace {

UrlOpener::Handler& handler()
{
    static UrlOpener::Handler current;
    return current;
}

}  // namespace

void UrlOpener::open(const QUrl& url)
{
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
}

void UrlOpener::setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}

}  // namespace tavlo
