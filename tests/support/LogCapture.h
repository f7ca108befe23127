/*
 * Declares a capture whose lines can be read from one thread while others log, since the stored
 * list is only touched under mutex_.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <mutex>

namespace tavlo::test {

// Collects log messages while alive (all categories, all levels, any thread).
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    QList<Line> lines() const;
    QList<Line> lines(const QString& category) const;
    bool contains(const QString& category, const QString& message) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    QList<Line> lines_;
    // The handler found at construction, reinstalled by the destructor.
    QtMessageHandler previous_;
};

}  // namespace tavlo::test
