#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QShortcut;

namespace tavlo {

class CelebrationButton;
class OnboardingPageIndicator;

// The tour's foot row: a 36 px leading slot with the back button (a clear
// 28 × 28 placeholder without one), a flexible space, the secondary and the
// primary button 12 apart at the trailing edge, and the step dots centred
// over the whole row. Return and Enter press the primary button while it is
// enabled; Escape the secondary one while it exists. GUI thread.
//
// The primary button's fill (not its focus-ring margin) is what lines up
// with the row: the widget reaches kBleed px beyond the row on every side,
// so a parent places it with that margin.
class OnboardingActionRow final : public QWidget {
    Q_OBJECT
public:
    struct Params {
        int pageCount = 0;
        int currentIndex = 0;
        std::function<void()> onBack;           // none: no back button
        std::optional<QString> secondaryTitle;  // shown only with onSecondary
        std::function<void()> onSecondary;
        QString primaryTitle;
        std::function<void()> onPrimary;
        bool primaryEnabled = true;
    };

    explicit OnboardingActionRow(Params params, QWidget* parent = nullptr);

    // Changes the row in place, so the step dots animate from where they were.
    void setParams(Params params);

    CelebrationButton* backButton() const { return back_; }
    CelebrationButton* secondaryButton() const { return secondary_; }
    CelebrationButton* primaryButton() const { return primary_; }
    OnboardingPageIndicator* indicator() const { return indicator_; }
    // The row's own rectangle inside the widget (the widget less kBleed).
    QRect rowRect() const;

    QSize sizeHint() const override;

    static constexpr int kRowHeight = 34;
    static constexpr int kBleed = 3;
    static constexpr int kLeadingSlot = 36;
    static constexpr int kBackSide = 28;
    static constexpr int kSpacing = 12;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void pressPrimary();
    void pressSecondary();

    Params params_;
    CelebrationButton* back_ = nullptr;
    CelebrationButton* secondary_ = nullptr;
    CelebrationButton* primary_ = nullptr;
    OnboardingPageIndicator* indicator_ = nullptr;
    QShortcut* escape_ = nullptr;
};

}  // namespace tavlo
