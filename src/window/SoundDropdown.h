#pragma once

#include "kit/KitControl.h"

#include <QPointer>
#include <optional>

namespace tavlo {

class SoundPackChooser;
class SolidPopoverButton;

// The status bar's key-click chip: the chosen pack's name (or "Off") beside
// a speaker, opening upwards a panel with the on/off switch, the volume and
// the packs in one 190-px column per switch type. A pack row selects the
// pack when it is not yet chosen and previews it; every closing stops the
// preview. Reads and calls only the chooser. GUI thread.
class SoundDropdown final : public KitControl {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 190;
    // Where the popover's arrow points, from the chip's leading-edge centre.
    static constexpr QPoint kAnchorOffset{43, -12};

    explicit SoundDropdown(SoundPackChooser* sounds, QWidget* parent = nullptr);

    QString chipLabel() const;
    QString chipIcon() const;
    bool isOpen() const;
    void setOpen(bool open);
    SolidPopoverButton* popoverButton() const { return popover_; }
    std::optional<QString> hoveredPackId() const { return hoveredPackId_; }
    // A row's hover: entering marks it; leaving clears the mark only while
    // it still names that row.
    void packHovered(const QString& id, bool entered);
    // A row's click.
    void packClicked(const QString& id);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    QString accessibleValue() const override { return chipLabel(); }

Q_SIGNALS:
    void hoveredPackIdChanged();

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildPanel();

    QPointer<SoundPackChooser> sounds_;
    SolidPopoverButton* popover_;
    std::optional<QString> hoveredPackId_;
};

// The state symbol of a pack row, first match wins: previewing, selected,
// hovered; empty for none.
struct PackRowIcon {
    QString name;
    qreal px = 0;
    bool accent = false;  // accentActive, else menuIconInactive
    bool semibold = false;
};
PackRowIcon packRowIcon(bool previewing, bool selected, bool hovered);

}  // namespace tavlo
