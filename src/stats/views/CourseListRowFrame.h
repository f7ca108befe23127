#pragma once

#include <QAbstractButton>
#include <QColor>

class QHBoxLayout;

namespace tavlo {

class ProfileViewModel;
class StatsHoverState;

// The frame every row of the Learn tab's course list shares: a button whose
// whole rectangle takes clicks and hover, its content 8 apart inside 10/5
// of padding, on a radius-6 ground 4 in from the sides (rowActive when its
// stage is selected, rowActive at 0.4 when hovered, else none) with a 1 px
// learnAccent at 0.7 outline while selected. A click selects the row's
// stage through the model unless the row refuses it; entering hovers the
// stage, leaving clears the hover only while it is still the row's. It
// follows the model's selection and the shared hover at once. The model
// and the hover state must outlive the row. GUI thread.
class CourseListRowFrame : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kOuterPadding = 4;
    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 5;
    static constexpr int kSpacing = 8;
    static constexpr qreal kRadius = 6;

    qint64 stageIndex() const { return stage_; }
    bool isSelected() const;
    bool isHovered() const;
    // What the ground and outline are drawn in now (transparent: none).
    QColor backgroundColor() const;
    QColor outlineColor() const;

protected:
    CourseListRowFrame(qint64 stage, ProfileViewModel& viewModel, StatsHoverState& hoverState,
                       QWidget* parent = nullptr);

    QHBoxLayout* content() const { return content_; }
    // Adds a drawn part that takes no pointer events of its own.
    void addPart(QWidget* part, int stretch = 0);
    // False: a click leaves the selection as it is.
    virtual bool acceptsSelection() const = 0;
    // The hover changed for this row (the status icon's swap).
    virtual void hoverChanged() {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    ProfileViewModel& viewModel_;
    StatsHoverState& hoverState_;

private:
    void select();

    qint64 stage_;
    QHBoxLayout* content_;
};

}  // namespace tavlo
