/*
 * Qt takes a plain function as its message handler, so the static handler finds the live capture
 * through gActive and appends each message to its lines_. Messages are not passed on to the
 * previous handler. The handler locks gActiveMutex before mutex_, while readers lock only mutex_
 * and get copies.
 */
#include "support/LogCapture.h"

#include <QLoggingCategory>

namespace tavlo::test {
namespace {
LogCapture* gActive = nullptr;
std::mutex gActiveMutex;
}  // namespace

LogCapture::LogCapture()
{
    // Debug and info lines are off by default for our categories in tests;
    // turn them on so info-level lines can be asserted.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.*=true"));
    std::lock_guard lock(gActiveMutex);
    gActive = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // Waits for a handler call under way on another thread, so lines_ is not destroyed during its
    // append.
    std::lock_guard lock(gActiveMutex);
    qInstallMessageHandler(previous_);
    gActive = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard lock(gActiveMutex);
    // A thread that entered before the destructor restored the old handler may get the lock only
    // afterwards.
    if (!gActive)
        return;
    std::lock_guard inner(gActive->mutex_);
    gActive->lines_.append(Line{type, QString::fromUtf8(context.category ? context.category : ""), message});
}

QList<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

QList<LogCapture::Line> LogCapture::lines(const QString& category) const
{
    std::lock_guard lock(mutex_);
    QList<Line> out;
    for (const auto& l : lines_)
        if (l.category == category)
            out.append(l);
    return out;
}

bool LogCapture::contains(const QString& category, const QString& message) const
{
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.category == category && l.message == message)
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace tavlo::test
