#pragma once

#include "engine/ShareResultPresenter.h"
#include "platform/ImageShareTargets.h"

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace tavlo {

class ShareImageMenu;

// The interface's share step: renders the card at scale 2, makes the image
// of half its pixel size in points, and opens the Save/Copy menu above the
// main view's shown Share chip (its left edge on the chip's), or, without
// one, above a point 140 in from the right and 30 up from the bottom of the
// main window's central widget. Nothing opens without a bitmap or a window.
// GUI thread.
class ResultsSharePresenter final : public ShareResultPresenter {
public:
    struct Targets {
        // The view the menu opens over; the active window's central widget
        // when none.
        std::function<QWidget*()> mainView;
        ImageFileChooser* chooser = nullptr;  // the save dialog when none
        ImageClipboard* clipboard = nullptr;  // the system clipboard when none
    };

    ResultsSharePresenter();
    explicit ResultsSharePresenter(Targets targets);
    ~ResultsSharePresenter() override;

    void present(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs) override;

    // The menu opened last, while it is open (tests).
    ShareImageMenu* menu() const;
    // Where the menu's bottom-left corner goes in a view of that size when
    // the view shows no Share chip.
    static QPoint menuAnchor(QSize viewSize);
    // The view's visible Share chip of the results bar, or none.
    static QWidget* shareChip(QWidget* view);
    // The active window's central widget, or none.
    static QWidget* activeMainView();

private:
    Targets targets_;
    std::unique_ptr<ImageFileChooser> ownChooser_;
    std::unique_ptr<ImageClipboard> ownClipboard_;
    QPointer<ShareImageMenu> menu_;
};

}  // namespace tavlo
