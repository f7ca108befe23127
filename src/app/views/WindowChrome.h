#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

// The dark backdrop of heads-up panels. Opaque: a desktop without a
// compositor would show nothing behind a translucent window.
class VisualEffectBackground final : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectBackground(QWidget* parent = nullptr);
    static QColor fillColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Writes whether its window is in full screen into a binding: once when it
// is placed in a window (one event-loop turn later), then on each change,
// and false once it leaves the window. The binding is written only when its
// value differs. Invisible; watches the top-level widget it lives in.
class WindowFullScreenReporter final : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<bool()> read;
        std::function<void(bool)> write;
    };

    explicit WindowFullScreenReporter(Binding isFullScreen, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void report(bool fullScreen);

    Binding binding_;
    QPointer<QWidget> watched_;
};

}  // namespace tavlo
