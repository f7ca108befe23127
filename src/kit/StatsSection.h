#pragma once

#include "kit/KitAccessibility.h"
#include "settings/LocalizedText.h"

#include <QWidget>
#include <optional>

namespace tavlo {

// The statistics screens' small header: 11 px semibold, 1 px tracking, in
// dashboardLabel at the given opacity, on one line that shrinks to 0.85 of
// its size before it is cut. A heading for assistive technologies. A key is
// looked up at every paint, so a language change shows at once.
class StatsHeaderText final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    StatsHeaderText(LocalizedKey key, qreal opacity, QWidget* parent = nullptr);
    StatsHeaderText(QString text, qreal opacity, QWidget* parent = nullptr);

    QString text() const;
    // A text of the caller's (a format it fills anew, say at a change of
    // language); the key, if any, is dropped.
    void setText(const QString& text);
    qreal opacity() const { return opacity_; }
    static QFont font();
    // The scale it draws at in `width` (down to 0.85).
    qreal fittedScale(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<LocalizedKey> key_;
    QString text_;
    qreal opacity_;
};

// A titled section: the header line (title, then `trailing` at the far end,
// centred vertically) and `spacing` below it the content. The statistics
// screens pass opacity 0.8 and spacing 8. Write the title's key and default
// literally at the call: StatsSection(LocalizedKey{"stats.key", "Default"}, …).
class StatsSection final : public QWidget {
    Q_OBJECT
public:
    StatsSection(LocalizedKey title, qreal headerOpacity, int spacing, QWidget* trailing, QWidget* content,
                 QWidget* parent = nullptr);

    StatsHeaderText* header() const { return header_; }

    static StatsHeaderText* headerText(const QString& text, qreal opacity);

private:
    StatsHeaderText* header_;
};

}  // namespace tavlo
