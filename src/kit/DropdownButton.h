#pragma once

#include "kit/KitAccessibility.h"
#include "kit/KitControl.h"
#include "kit/SolidPopoverButton.h"
#include "kit/SymbolIcons.h"
#include "model/CardInfoContent.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class CardInfoButton;

// The button of every dropdown: a symbol, a label and a small chevron; a
// click opens a popover pointing at the middle of its bottom edge (top edge
// for ArrowEdge::top) with the caller's panel in a column (spacing 2,
// padding 6). The panel is built anew at each opening and handed the close
// action. The anchor's x is the button's width as last measured while
// closed, so an open popover never moves. Keyboard: Tab focus only; Space,
// Return or Down opens with the first row focused. GUI thread.
class DropdownButton final : public KitControl {
    Q_OBJECT
public:
    using PanelFactory = std::function<QWidget*(std::function<void()> close)>;

    // The most of a label kept, measured and drawn (UTF-16 code units, cut
    // between code points): wider than any screen in any font, so a label
    // of any length costs no more than one this long.
    static constexpr qsizetype kMaxLabelUnits = 1024;

    DropdownButton(QString icon, QString label, ArrowEdge edge, bool compact, std::optional<qreal> labelMaxWidth,
                   PanelFactory panel, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    // Its first kMaxLabelUnits code units.
    QString label() const { return label_; }
    void setLabel(const QString& label);
    std::optional<qreal> labelMaxWidth() const { return labelMaxWidth_; }
    void setLabelMaxWidth(std::optional<qreal> labelMaxWidth);
    // The label as drawn: cut at its end only when the face lacks the room.
    QString shownLabel() const;
    // Called at every change to closed, never at the first show.
    void setOnDismiss(std::function<void()> onDismiss) { onDismiss_ = std::move(onDismiss); }

    bool isOpen() const { return popover_->isOpen(); }
    void setOpen(bool open) { popover_->setOpen(open); }
    SolidPopoverButton* popoverButton() const { return popover_; }
    qreal anchorWidth() const { return anchorWidth_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return label_; }
    void addAccessibleState(QAccessible::State& state) const override;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void activate() override;
    bool handleKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Metrics;
    Metrics metrics() const;
    qreal labelWidth() const;
    // The label's room on the face as it is now.
    qreal labelRoom() const;
    void measureAnchor();
    QWidget* buildPanel();

    QString icon_;
    QString label_;
    ArrowEdge edge_;
    bool compact_;
    std::optional<qreal> labelMaxWidth_;
    PanelFactory panel_;
    std::function<void()> onDismiss_;
    SolidPopoverButton* popover_;
    qreal anchorWidth_ = 0;
};

// The small capitalised heading that opens a section of a dropdown panel,
// with an optional divider above it and, with `info`, the prominent "i" at
// the trailing end (keeping its own open state).
class DropdownSectionHeader final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    DropdownSectionHeader(QString title, bool showDivider, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    bool showsDivider() const { return showDivider_; }
    void setInfo(const std::optional<CardInfoContent>& info);
    CardInfoButton* infoButton() const { return infoButton_; }
    // Where the title's text starts.
    QPointF titleOrigin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal rowHeight() const;
    void placeInfoButton();

    QString title_;
    bool showDivider_;
    CardInfoButton* infoButton_ = nullptr;
};

}  // namespace tavlo
