#pragma once

#include "kit/KitAccessibility.h"
#include "learn/views/LessonPickerRules.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace tavlo {

class LetterChipsRow;
class PickerSymbol;
class PickerText;

// The lesson selector as the toolbar shows it: an icon (the seal while the
// Final Test is shown, else the gear shift), the title, and unless the Final
// Test is merely offered a dash with the stage's letter chips (or "Final
// Test" while it runs), a middle dot and the drill letters' chips when there
// are any, then a chevron; 6 apart, padded 8 across and 4 along. While a
// session runs the icon, title, dash and chevron fade out (0.5 s,
// ease-in-out) and come back at once after it; the letters stay. A fill of
// textUntyped at 0.08 shows while the pointer is over it outside a session.
// A click is clicked() for the selector, which ignores it during a session.
// One accessibility element. Takes no focus. GUI thread.
class LessonSelectorFace final : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    explicit LessonSelectorFace(QWidget* parent = nullptr);

    // What to show; the drill letters are the button's (toolbarDrillLetters).
    void setContent(const LessonPickerSnapshot& snapshot, const QStringList& drillLetters);
    // Animated: the fade-out takes 0.5 s; otherwise it is set at once.
    void setSessionActive(bool active, bool animated = true);
    bool isSessionActive() const { return sessionActive_; }

    // 1 shown, 0 faded out: the opacity of icon, title, dash and chevron.
    qreal fade() const { return fade_; }
    bool isHovered() const { return hovered_; }

    PickerSymbol* icon() const { return icon_; }
    PickerText* title() const { return title_; }
    PickerText* dash() const { return dash_; }
    LetterChipsRow* groupChips() const { return groupChips_; }
    PickerText* finalTestText() const { return finalTestText_; }
    PickerText* dot() const { return dot_; }
    LetterChipsRow* drillChips() const { return drillChips_; }
    PickerSymbol* chevron() const { return chevron_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    QString accessibleHint() const override;
    bool accessibleLeaf() const override { return true; }
    bool accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setFade(qreal fade);
    void recolor();

    LessonPickerSnapshot snapshot_;
    QStringList drillLetters_;
    bool sessionActive_ = false;
    bool hovered_ = false;
    qreal fade_ = 1;
    QVariantAnimation* fadeAnimation_;
    PickerSymbol* icon_;
    PickerText* title_;
    PickerText* dash_;
    LetterChipsRow* groupChips_;
    PickerText* finalTestText_;
    PickerText* dot_;
    LetterChipsRow* drillChips_;
    PickerSymbol* chevron_;
};

}  // namespace tavlo
