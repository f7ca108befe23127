#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace tavlo {

class AccessibilityPrefs;
class Scheduler;
class ScheduledItem;

// Shakes its one child sideways when the trigger turns true: +2 (0.08 s
// ease-out), −1.5 (0.08 s), back to 0 (0.1 s) while the trigger turns false.
// Only changes count: setting false does nothing; with reduce motion a true
// is reset at once and nothing moves. A new shake cancels the running one,
// which snaps to 0 and leaves the trigger alone. The host lays its child
// out over its whole rect, moved by the offset. GUI thread.
class ShakeHost final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool trigger READ trigger WRITE setTrigger NOTIFY triggerChanged)
public:
    explicit ShakeHost(QWidget* child, QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                       AccessibilityPrefs* prefs = nullptr);
    ~ShakeHost() override;

    QWidget* child() const { return child_; }
    bool trigger() const { return trigger_; }
    void setTrigger(bool trigger);
    qreal offset() const { return offset_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void triggerChanged(bool trigger);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void moveTo(qreal target, int milliseconds);
    void setOffset(qreal offset);
    void writeTrigger(bool trigger);

    QPointer<QWidget> child_;
    Scheduler& scheduler_;
    AccessibilityPrefs& prefs_;
    std::unique_ptr<ScheduledItem> step_;
    QVariantAnimation* motion_;
    bool trigger_ = false;
    qreal offset_ = 0;
};

}  // namespace tavlo
