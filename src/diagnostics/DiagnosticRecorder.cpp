/*
 * Turns a category, a code and named fields into one redacted, timestamped event and hands it on
 * in a fixed order: into the memory ring, to the journal through the serial queue, to the test
 * sink, then to the live logger. The ring and the sample counters are shared between threads under
 * one mutex, while the journal needs none because only queue work touches it. The launch call
 * fills the ring from the front with what the journal holds for today. Readers copy events out
 * under the mutex and sort or format the copy afterwards.
 */
#include "diagnostics/DiagnosticRecorder.h"

#include "diagnostics/DiagnosticJournal.h"
#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticSink.h"
#include "diagnostics/Redaction.h"
#include "platform/AppPaths.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <deque>

namespace tavlo {

struct DiagnosticRecorder::Impl {
    Impl(Dependencies d)
        : deps(std::move(d)),
          clock(deps.clock ? *deps.clock : Clock::system()),
          queue(deps.queue ? *deps.queue : SerialQueue::named(QStringLiteral("com.tavlo.diagnostics.journal"))),
          journal(deps.folder, clock)
    {
    }

    // Declared first because members are initialised in declaration order: the references and the
    // journal read from it after the constructor's argument has been moved away. A clock or queue
    // passed in is only referenced, so it must outlive this object, which running queue work can
    // keep alive a little longer than the recorder.
    Dependencies deps;
    const Clock& clock;
    SerialQueue& queue;

    // Guards the ring, `started`, `dropped` and the sample counters; held
    // only for in-memory steps, never while a file or another component is
    // touched.
    mutable std::mutex lock;
    std::deque<DiagEvent> ring;
    bool started = false;
    qint64 dropped = 0;
    QHash<QString, qint64> sampleCounters;

    // Belongs to the queue: touched only by work running on it.
    DiagnosticJournal journal;

    // Adds events at the back (recorded) or the front (read back), then
    // drops the oldest beyond the capacity.
    void addToRing(QList<DiagEvent> events, bool atFront)
    {
        // One lock covers insertion and trimming, so no reader sees the ring above its capacity.
        std::lock_guard guard(lock);
        const auto at = atFront ? ring.begin() : ring.end();
        ring.insert(at, std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
        // Trimming takes from the front even after a front insertion, so read-back events go
        // before newer ones. With 4,990 events in the ring and 30 read back, the size is 5,020,
        // the surplus 20, and the first 20 of the read-back are erased.
        const auto surplus = static_cast<qsizetype>(ring.size()) - kRingCapacity;
        if (surplus > 0) {
            ring.erase(ring.begin(), ring.begin() + surplus);
            dropped += surplus;
        }
    }
};

DiagnosticRecorder& DiagnosticRecorder::shared()
{
    static DiagnosticRecorder* recorder = [] {
        Dependencies d;
        // Without a support folder the result stays empty; appending regardless would give
        // "/Diagnostics" at the root of the disk.
        d.folder = [] {
            const QString support = AppPaths::applicationSupportDir();
            return support.isEmpty() ? QString() : support + QStringLiteral("/Diagnostics");
        };
        d.bundle = BundleInfo::main();
        d.locale = QLocale::system().name();
        d.homePath = QDir::homePath();
        // Never destroyed: any thread may record until the process ends.
        return new DiagnosticRecorder(std::move(d));
    }();
    return *recorder;
}

DiagnosticRecorder::DiagnosticRecorder(Dependencies dependencies)
    : impl_(std::make_shared<Impl>(std::move(dependencies)))
{
}

DiagnosticRecorder::~DiagnosticRecorder() = default;

void DiagnosticRecorder::record(const QString& category, const QString& code, const Fields& fields)
{
    shared().recordEvent(category, code, fields);
}

void DiagnosticRecorder::record(DiagCategory category, const QString& code, const Fields& fields)
{
    shared().recordEvent(category.rawValue(), code, fields);
}

void DiagnosticRecorder::recordEvent(const QString& category, const QString& code, const Fields& fields)
{
    // Field names, category and code go in as given; only field values are redacted. That happens
    // before the event is handed on, so ring, journal, sink and logger get the same redacted
    // values.
    DiagEvent event;
    for (const DiagField& field : fields)
        event.fields.append(field.first, redact(field.second));
    // Taken outside the ring's lock, so two threads can append in the opposite order of their
    // times; eventsForToday sorts its copy and evens that out.
    event.t = impl_->clock.now();
    event.cat = category;
    event.code = code;

    impl_->addToRing({event}, false);
    // The weak pointer keeps waiting work from extending the recorder's life; once locked, it
    // holds the state, journal included, until the write ends.
    impl_->queue.async([weak = std::weak_ptr<Impl>(impl_), event] {
        if (const auto impl = weak.lock())
            impl->journal.write(event);
    });
    detail::callDiagnosticSink(event);
    // Last, with no lock of ours held: the logger's start holds its own lock
    // while it asks for today's lines.
    DiagnosticLogger& logger = impl_->deps.logger ? *impl_->deps.logger : DiagnosticLogger::shared();
    if (logger.isActive())
        logger.log(formatLine(event));
}

void DiagnosticRecorder::recordLaunch()
{
    {
        // Test and set share one lock, so of two simultaneous calls only one goes on. The block
        // must end before recordEvent, which locks the same non-recursive mutex.
        std::lock_guard guard(impl_->lock);
        if (impl_->started)
            return;
        impl_->started = true;
    }
    // The queue is serial: the read-back runs before the launch event's own
    // write.
    impl_->queue.async([weak = std::weak_ptr<Impl>(impl_)] {
        const auto impl = weak.lock();
        if (!impl)
            return;
        // The launch event and others may already be in the ring when this runs, hence the
        // insertion at the front.
        QList<DiagEvent> earlier = impl->journal.readBackToday();
        if (!earlier.isEmpty())
            impl->addToRing(std::move(earlier), true);
        impl->journal.prune();
    });
    const auto text = [this](const char* key) {
        return BundleInfo::text(impl_->deps.bundle, key).value_or(QStringLiteral("?"));
    };
    recordEvent(QStringLiteral("app"), QStringLiteral("launch"),
                {{QStringLiteral("version"), text("CFBundleShortVersionString")},
                 {QStringLiteral("build"), text("CFBundleVersion")},
                 {QStringLiteral("locale"), impl_->deps.locale}});
}

bool DiagnosticRecorder::shouldSample(const QString& key, qint64 every)
{
    std::lock_guard guard(impl_->lock);
    qint64& count = impl_->sampleCounters[key];
    // Holds the count before this call: with `every` at 6 it is 0, 6 and 12 on calls 1, 7 and 13,
    // which return true. The count belongs to the key alone, whatever `every` is passed.
    const qint64 read = count++;
    if (read == 0)
        return true;
    // The range test comes first and keeps 0 out of the modulo.
    return every >= 1 && read % every == 0;
}

QList<DiagEvent> DiagnosticRecorder::eventsForToday() const
{
    const QDate today = impl_->clock.nowDate().toLocalTime().date();
    const QDateTime start = today.startOfDay(Qt::LocalTime);
    // Asking for the next day's start instead of adding 24 hours keeps the window right on days of
    // 23 or 25 hours at a clock change.
    QDateTime end = today.addDays(1).startOfDay(Qt::LocalTime);
    if (!end.isValid())
        end = start.addSecs(86'400);
    const double from = static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0;
    const double to = static_cast<double>(end.toMSecsSinceEpoch()) / 1000.0;

    QList<DiagEvent> events;
    {
        std::lock_guard guard(impl_->lock);
        // The window is half-open, so an event at exactly midnight belongs to the day that begins.
        // A process running past midnight still holds yesterday's events, which this filter leaves
        // out.
        for (const DiagEvent& event : impl_->ring) {
            if (event.t >= from && event.t < to)
                events.append(event);
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const DiagEvent& a, const DiagEvent& b) { return a.t < b.t; });
    return events;
}

QStringList DiagnosticRecorder::todayLines() const
{
    QStringList lines;
    for (const DiagEvent& event : eventsForToday())
        lines.append(formatLine(event));
    return lines;
}

QString DiagnosticRecorder::formatLine(const DiagEvent& event)
{
    // Rounding down keeps an event in its own second: 59.9996 s becomes 59,999 ms and shows second
    // 59, where rounding to nearest would show the next minute.
    const auto ms = static_cast<qint64>(std::floor(event.t * 1000.0));
    const QString time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("HH:mm:ss"));
    QStringList fields;
    for (const DiagField& field : event.fields)
        fields.append(field.first + QLatin1Char('=') + field.second);
    // Padding never cuts: a longer category or code stays whole and shifts the rest. "[app]" gets
    // 5 blanks, "launch" 7.
    return QLatin1Char('[') + time + QStringLiteral("] ")
           + (QLatin1Char('[') + event.cat + QLatin1Char(']')).leftJustified(10) + QLatin1Char(' ')
           + event.code.leftJustified(13) + QLatin1Char(' ') + fields.join(QStringLiteral("  "));
}

qint64 DiagnosticRecorder::ringDropped() const
{
    std::lock_guard guard(impl_->lock);
    return impl_->dropped;
}

QString DiagnosticRecorder::redact(const QString& value) const
{
    return diagnostics::redactValue(value, impl_->deps.homePath);
}

QList<DiagEvent> DiagnosticRecorder::ring() const
{
    std::lock_guard guard(impl_->lock);
    return QList<DiagEvent>(impl_->ring.begin(), impl_->ring.end());
}

QString errorDomainAndCode(const QString& domain, qint64 code)
{
    return domain + QLatin1Char(' ') + QString::number(code);
}

}  // namespace tavlo
