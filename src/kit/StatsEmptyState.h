#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace tavlo {

// What a statistics panel shows while it has nothing: a symbol, a title and
// an optional message, centred, 8 apart (large) or 6 (compact); the symbol
// 32 or 18 px in the given colour or dashboardLabelFaint, the title 16 or
// 12 px medium in dashboardLabelDim, the message 13 or 11 px in
// dashboardLabelFaint. No frame or padding of its own. GUI thread.
class StatsEmptyState final : public QWidget {
    Q_OBJECT
public:
    enum class Size { large, compact };
    struct Metrics {
        int spacing;
        int symbol;
        int title;
        int message;
    };

    StatsEmptyState(QString icon, QString title, std::optional<QString> message, Size size,
                    std::optional<QColor> iconColor = std::nullopt, QWidget* parent = nullptr);

    static Metrics metrics(Size size);
};

}  // namespace tavlo
