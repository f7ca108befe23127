#pragma once

#include "kit/KitControl.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

// One row of a popover menu: a check slot (14 px, kept when empty so titles
// line up), an optional symbol and leading text, and the title (natural
// width up to 300, cut at its end). The whole row takes clicks; a
// disabled row is drawn at 0.3, shows no hover and ignores clicks and keys.
// Setters update the row in place while its popover is open. GUI thread.
class PopoverMenuItem final : public KitControl {
    Q_OBJECT
public:
    static constexpr qreal kTitleMaxWidth = 300;

    PopoverMenuItem(QString title, std::function<void()> onTap, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    void setIcon(const std::optional<QString>& icon);
    const std::optional<QString>& leadingText() const { return leadingText_; }
    void setLeadingText(const std::optional<QString>& text);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    bool isDisabled() const { return disabled_; }
    void setDisabled(bool disabled);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    bool isHovered() const override { return KitControl::isHovered() && !disabled_; }
    // Where the title is drawn, and the text drawn there.
    QRectF titleRect() const;
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    QString accessibleText() const override { return title_; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal leadingWidth() const;
    qreal naturalTitleWidth() const;
    void changed();

    QString title_;
    std::optional<QString> icon_;
    std::optional<QString> leadingText_;
    bool checked_ = false;
    bool disabled_ = false;
    std::function<void()> onTap_;
};

}  // namespace tavlo
