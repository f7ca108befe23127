#pragma once

#include <QMetaObject>
#include <QScrollArea>

namespace tavlo {

// A window's content that scrolls only where the window's screen is too
// small to show it whole: a frameless scroll area whose size hint is its
// content's, so a window sized by hints shows the whole content where it
// fits, and whose least size is the content's as far as the screen holds it
// (the screen's room less what the window shows around the area), so a
// window on a small or scaled screen may be held to it. Bars show only
// while needed; a control the keyboard focuses scrolls into view. The
// content keeps its own least size (the size it is designed for). GUI
// thread.
class FittingScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kLeastSide = 120;

    explicit FittingScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QMetaObject::Connection screenWatch_;
};

}  // namespace tavlo
