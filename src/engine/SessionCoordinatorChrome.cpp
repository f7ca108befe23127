// What the main window's chrome shows: the toolbar, the reading progress of
// a custom text and the timer label.
#include "engine/SessionCoordinator.h"

#include "customtext/CustomTextReader.h"
#include "customtext/CustomTextStore.h"
#include "platform/Localized.h"
#include "platform/TimeOfDay.h"
#include "settings/LocalizationManager.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tavlo {

bool SessionCoordinator::isChromeVisible() const
{
    if (isTypingActive_ || appViewModel_->showResults())
        return false;
    return !appViewModel_->isSessionActive();
}

std::optional<int> SessionCoordinator::customTextProgressPercent() const
{
    const QString id = appViewModel_->effectiveWordSetId();
    if (!id.startsWith(QLatin1String("custom_")))
        return std::nullopt;
    const std::optional<CustomText> entry = customTexts_->entry(id);
    // An unknown start mode resumes exactly when the text remembers its
    // position.
    if (!entry || entry->startMode() != CustomTextStartMode::resume)
        return std::nullopt;
    const qint64 total = entry->wordCount;
    if (total <= 0)
        return std::nullopt;
    qint64 position = entry->cursorIndex;
    if (appViewModel_->isSessionActive() && activeCustomTextReader_ && activeCustomTextReader_->textId() == id) {
        if (const std::optional<ReadingPlace> place =
                readingPlace(*activeCustomTextReader_, sessionViewModel_->wordsTyped()))
            position = place->place;
    }
    return int(std::llround(double(position) / double(total) * 100.0));
}

QString SessionCoordinator::timerText() const
{
    if (historicalResult_) {
        const DateFormat& format = historicalDateFormat();
        const QDateTime local = historicalResult_->date.toLocalTime();
        return format.locale.toString(local, format.pattern) + QLatin1String(", ") + TimeOfDay::text(local);
    }
    if (appViewModel_->showResults()) {
        // The kind of the session shown, whatever the mode became since.
        return !resultsViewModel_->result().learnGroupIndex
                   ? localized(QStringLiteral("app.timer.practiceSessionComplete"),
                               QStringLiteral("Practice Session Complete"))
                   : localized(QStringLiteral("app.timer.learningSessionComplete"),
                               QStringLiteral("Learning Session Complete"));
    }
    if (sessionViewModel_->totalDuration() != 0)
        return QString::number(sessionViewModel_->timeRemaining());
    return formatSeconds(sessionViewModel_->elapsedSeconds());
}

QString SessionCoordinator::formatSeconds(int seconds)
{
    if (seconds <= 59)
        return QString::number(seconds);
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    if (seconds < 3600)
        return QString::asprintf("%d:%02d", minutes, rest);
    return QString::asprintf("%d:%02d:%02d", seconds / 3600, minutes, rest);
}

// A medium date in the interface language; the time of day follows, as the
// desktop writes it (the history beside it does the same). Qt has no medium
// date, so the locale's long date loses its weekday and spells the month
// short ("Mar 7, 2024", "7. März 2024").
const SessionCoordinator::DateFormat& SessionCoordinator::historicalDateFormat() const
{
    if (!historicalDateFormat_) {
        const QLocale locale = LocalizationManager::shared().currentLocale();
        QString date = locale.dateFormat(QLocale::LongFormat);
        static const QRegularExpression leadingWeekday(QStringLiteral("^\\s*dddd[,\\s]*"));
        static const QRegularExpression trailingWeekday(QStringLiteral("[,\\s]*dddd\\s*$"));
        date.remove(leadingWeekday);
        date.remove(trailingWeekday);
        date.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
        historicalDateFormat_ = DateFormat{locale, date};
    }
    return *historicalDateFormat_;
}

}  // namespace tavlo
