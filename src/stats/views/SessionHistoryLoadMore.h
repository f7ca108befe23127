#pragma once

#include <QAbstractButton>
#include <functional>

namespace tavlo {

// "Load more" at the foot of a paged history list: 12 px medium
// dashboardLabel centred across the full width, 10 above and below, on
// rowActive at 15 %. Every click runs the action. GUI thread.
class SessionHistoryLoadMore final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SessionHistoryLoadMore(std::function<void()> action, QWidget* parent = nullptr);

    static QString label();
    static QFont labelFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> action_;
};

}  // namespace tavlo
