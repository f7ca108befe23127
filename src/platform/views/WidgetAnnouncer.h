#pragma once

#include "platform/Announcer.h"

#include <QPointer>
#include <QWidget>

namespace tavlo {

// Announces through a widget's accessible element. Qt 6.4 has no
// announcement event: the text becomes the widget's accessible description
// and a description change is posted on every call, a repeated text
// included. Does nothing once the widget is gone. GUI thread.
class WidgetAnnouncer final : public Announcer {
public:
    explicit WidgetAnnouncer(QWidget* anchor) : anchor_(anchor) {}

    void announce(const QString& text) override;

private:
    QPointer<QWidget> anchor_;
};

}  // namespace tavlo
