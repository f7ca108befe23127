/*
 * Hides the pointer through Qt's stack of override cursors; showing pops the top entry, so an
 * unpaired show could remove an override pushed elsewhere.
 */
#include "platform/PointerVisibility.h"

#include <QCursor>
#include <QGuiApplication>

namespace tavlo {
namespace {

class OverrideCursorPointer final : public PointerVisibility {
public:
    void hide() override { QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor)); }
    void show() override { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

PointerVisibility& PointerVisibility::application()
{
    static OverrideCursorPointer pointer;
    return pointer;
}

}  // namespace tavlo
