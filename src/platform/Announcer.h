#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// Speaks a short text to assistive technologies once (an unlock, a
// milestone). Views take one injected; the widget form is
// platform/views/WidgetAnnouncer. GUI thread.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text) = 0;
};

// Keeps every announcement in order (tests, tavlo-shot).
class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override { announcements.append(text); }

    QStringList announcements;
};

}  // namespace tavlo
