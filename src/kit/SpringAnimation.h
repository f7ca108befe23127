#pragma once

#include "kit/Spring.h"

#include <QVariantAnimation>

namespace tavlo {

// A QVariantAnimation whose progress follows a spring: it runs for the
// spring's settling duration and may pass its end value before it comes to
// rest there. Any type QVariantAnimation interpolates (double, QPointF,
// QRectF, …) works.
class SpringAnimation final : public QVariantAnimation {
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring, QObject* parent = nullptr);

    const Spring& spring() const { return spring_; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Spring spring_;
};

}  // namespace tavlo
