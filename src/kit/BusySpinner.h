#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tavlo {

class AccessibilityPrefs;

// A small indeterminate progress indicator: an open arc in the palette's
// text colour, turning once a second while visible; it stands still while
// reduce motion is on. Its accessible name says what is in progress.
// GUI thread.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    // `prefs`: none is AccessibilityPrefs::shared().
    explicit BusySpinner(int size, QWidget* parent = nullptr, AccessibilityPrefs* prefs = nullptr);

    QSize sizeHint() const override { return QSize(size_, size_); }
    bool isTurning() const;
    qreal angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateMotion();

    int size_;
    AccessibilityPrefs* prefs_;
    QVariantAnimation* animation_;
    qreal angle_ = 0;
};

}  // namespace tavlo
