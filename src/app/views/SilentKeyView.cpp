/*
 * Catches leftover keys in a widget stacked below its siblings and sized to its parent. Qt sends
 * ShortcutOverride ahead of a key press: accepting it turns the key into an ordinary press instead
 * of a shortcut, and the key handlers then accept that press so it travels no further.
 */
#include "app/views/SilentKeyView.h"

#include <QKeyEvent>

namespace tavlo {

SilentKeyView::SilentKeyView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SilentKeyView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    lower();
}

bool SilentKeyView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        // Alt with a key is the menus' access keys (AltGr is not Alt).
        const bool menus =
            (held & Qt::ControlModifier) || ((held & Qt::AltModifier) && !(held & Qt::GroupSwitchModifier));
        // Ctrl+K counts as a menu key and stays unaccepted, so its shortcut runs; Ctrl+Backspace
        // counts as one too but is claimed here.
        if (!menus || key->key() == Qt::Key_Backspace)
            event->accept();
        return true;
    }
    case QEvent::Show:
        setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SilentKeyView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The parent still has to handle its own resize.
    return false;
}

void SilentKeyView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void SilentKeyView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

}  // namespace tavlo
