#pragma once

#include "kit/Tween.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace tavlo {

class AppViewModel;
class FontDropdown;
class SoundDropdown;
class SoundPackChooser;
class StatusBarToggle;

// The row every status bar shares: spacing 10, padding 40 / 5 / 40 / 8, no
// background of its own. Chips are added in order; `addSpacer` pushes what
// follows to the right edge.
class StatusBarRow : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarRow(QWidget* parent = nullptr);

protected:
    QHBoxLayout* row() const { return row_; }

private:
    QHBoxLayout* row_;
};

// The typing screen's bar: font, sound, the two hint chips while the
// keyboard shows, then Show Keyboard and Stats at the right. While an
// overlay is up the left group and Show Keyboard are at 0.4 and inert;
// while a session runs Stats is. Writes only the settings model.
class StatusBarView final : public StatusBarRow {
    Q_OBJECT
public:
    static constexpr qreal kDimmed = 0.4;

    StatusBarView(AppViewModel* settings, SoundPackChooser* sounds, QWidget* parent = nullptr);

    void setSessionActive(bool active);
    void setOverlayVisible(bool visible);

    FontDropdown* fontDropdown() const { return font_; }
    SoundDropdown* soundDropdown() const { return sound_; }
    StatusBarToggle* keyHints() const { return keyHints_; }
    StatusBarToggle* fingerHints() const { return fingerHints_; }
    StatusBarToggle* showKeyboard() const { return showKeyboard_; }
    StatusBarToggle* stats() const { return stats_; }
    // The hint chips' fade-in.
    const Tween& hintFade() const { return hintFade_; }

private:
    void refresh();
    void keyboardChanged();

    QPointer<AppViewModel> settings_;
    FontDropdown* font_;
    SoundDropdown* sound_;
    StatusBarToggle* keyHints_;
    StatusBarToggle* fingerHints_;
    StatusBarToggle* showKeyboard_;
    StatusBarToggle* stats_;
    bool sessionActive_ = false;
    bool overlayVisible_ = false;
    Tween hintFade_{1};
};

// The results screen's bar: Delete Session and Share (actions; nothing
// without a callback) and Stats, which runs `onStats`.
class ResultsStatusBarView final : public StatusBarRow {
    Q_OBJECT
public:
    ResultsStatusBarView(AppViewModel* settings, std::function<void()> onStats, std::function<void()> onDeleteSession,
                         QWidget* parent = nullptr, std::function<void()> onShare = {});

    // The Share chip's object name: the share menu opens at it.
    static inline const QString kShareChipName = QStringLiteral("shareChip");

    StatusBarToggle* deleteSession() const { return delete_; }
    StatusBarToggle* share() const { return share_; }
    StatusBarToggle* stats() const { return stats_; }

private:
    StatusBarToggle* delete_;
    StatusBarToggle* share_;
    StatusBarToggle* stats_;
};

// The statistics screen's bar: Request a Feature, Contact Support, and
// Stats, which closes the statistics.
class StatsStatusBarView final : public StatusBarRow {
    Q_OBJECT
public:
    StatsStatusBarView(AppViewModel* settings, std::function<void()> openFeatureRequestMail,
                       std::function<void()> showContactSupportAlert, QWidget* parent = nullptr);

    StatusBarToggle* requestFeature() const { return feature_; }
    StatusBarToggle* contactSupport() const { return support_; }
    StatusBarToggle* stats() const { return stats_; }

private:
    StatusBarToggle* feature_;
    StatusBarToggle* support_;
    StatusBarToggle* stats_;
};

}  // namespace tavlo
