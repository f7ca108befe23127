#pragma once

#include "kit/PopoverWindow.h"
#include "whatsnew/ReleaseNotes.h"

#include <QAbstractButton>
#include <QPointer>

namespace tavlo {

class WhatsNewMediaPopover;

// The 18 × 18 icon at the end of an entry's title row: a screenshot or a
// video symbol in the section's tint. A click opens the media popover on
// its leading side (flipped when the screen has no room there); any way of
// closing it stops the load and presented goes back to false. GUI thread.
class WhatsNewMediaButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 18;

    WhatsNewMediaButton(ReleaseMedia media, QColor tint, QWidget* parent = nullptr);
    ~WhatsNewMediaButton() override;

    bool isPresented() const { return popup_ != nullptr; }
    PopoverWindow* popup() const { return popup_; }
    WhatsNewMediaPopover* content() const;
    QString symbolName() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();
    void closePopover();

    ReleaseMedia media_;
    QColor tint_;
    QPointer<PopoverWindow> popup_;
};

}  // namespace tavlo
