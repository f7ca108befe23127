/*
 * Binds Escape to close() through a shortcut that lives as long as its window.
 */
#include "kit/WindowKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tavlo {

void closeOnEscape(QWidget& window)
{
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(QStringLiteral("closeOnEscape"));
    escape->setContext(Qt::WindowShortcut);
    // close() sends a close event, which the window may refuse.
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

}  // namespace tavlo
