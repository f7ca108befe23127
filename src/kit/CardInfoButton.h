#pragma once

#include "kit/KitControl.h"
#include "model/CardInfoContent.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

class SolidPopoverButton;

// An open state owned by the caller, so a dashboard card and its "i" drive
// one popover and the state outlives the button. GUI thread.
class OpenState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool value() const { return value_; }
    void setValue(bool value);

Q_SIGNALS:
    void changed(bool value);

private:
    bool value_ = false;
};

// The "i" that explains a figure, a setting or a section: a painted
// "info.circle" in a square that takes clicks as a whole. A click toggles the
// open state, which opens the card below the button (arrow on its bottom
// edge). Prominent: 22 × 22 with a 13 px symbol, textUntyped at 0.6, full
// while hovered or open. Quiet (a dashboard card's corner): 16 × 16 with a
// 10 px symbol in dashboardLabel, 0.75 rising to full with the card's hover
// or while open; hover over the icon alone changes nothing, and it takes no
// focus (the card is the Tab stop). The state is the caller's `OpenState`
// when given, else the button's own. GUI thread.
class CardInfoButton final : public KitControl {
    Q_OBJECT
public:
    CardInfoButton(CardInfoContent info, bool prominent, OpenState* externalState = nullptr, QWidget* parent = nullptr);

    const CardInfoContent& info() const { return info_; }
    void setInfo(const CardInfoContent& info);
    bool isProminent() const { return prominent_; }
    // In a standard window (the desktop's palette, not the theme's ground):
    // the symbol takes the palette's text colour, so a dark theme's light
    // ink does not vanish on a light window.
    void setStandardWindowLook(bool standard);

    bool isOpen() const;
    void setOpen(bool open);
    // The state the button keeps when no external one is given.
    bool internalIsOpen() const { return internalOpen_; }

    // The card's hover, 0 to 1 along its hover animation (quiet look only).
    void setCardHoverProgress(qreal progress);
    // The symbol's opacity now.
    qreal iconOpacity() const;

    SolidPopoverButton* popoverButton() const { return popover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    QString accessibleHint() const override;
    void addAccessibleState(QAccessible::State& state) const override;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyOpen(bool open);

    CardInfoContent info_;
    bool standardWindowLook_ = false;
    bool prominent_;
    QPointer<OpenState> external_;
    bool internalOpen_ = false;
    qreal cardHover_ = 0;
    SolidPopoverButton* popover_;
};

// The panel inside the "i"'s popover: exactly 320 wide with 16 of padding,
// title, description, variant rows (a 14 px marker column: a 12 px symbol
// 3 down or a 9 × 9 dot 4 down), footer (2 px lower with a footer title) and
// link, 10 apart; an absent block takes no room. Its height follows its
// texts at that width. Colours follow the theme while it is open.
class CardInfoPopoverBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kPadding = 16;

    explicit CardInfoPopoverBody(const CardInfoContent& info, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

}  // namespace tavlo
