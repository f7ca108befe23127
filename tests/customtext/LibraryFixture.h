#pragma once

#include "StoreFixture.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/views/CustomTextManagerView.h"
#include "platform/Announcer.h"
#include "platform/Scheduler.h"
#include "support/SourcePaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <deque>
#include <memory>

namespace tavlo::test {

// The library window's desktop, answering at once and keeping a record:
// "chooseFile", "alert <style>: <title> | <message>",
// "confirm: <title> | <buttons>".
struct FakeDesktop {
    using Desktop = CustomTextManagerView::Desktop;

    // The answers of the next file dialogs, in order; none when the list
    // runs out or holds none (a cancel).
    std::deque<std::optional<QString>> files;
    QString clipboard;
    // The answers of the next confirmations; none (Cancel) when out.
    std::deque<std::optional<int>> confirmations;
    QStringList calls;

    Desktop desktop()
    {
        Desktop d;
        d.chooseFile = [this](std::function<void(std::optional<QString>)> chosen) {
            calls << QStringLiteral("chooseFile");
            std::optional<QString> answer;
            if (!files.empty()) {
                answer = files.front();
                files.pop_front();
            }
            chosen(answer);
        };
        d.clipboardText = [this] { return clipboard; };
        d.showAlert = [this](const Desktop::Alert& alert, std::function<void()> dismissed) {
            calls << QStringLiteral("alert %1: %2 | %3")
                         .arg(alert.style == Desktop::Style::warning ? QStringLiteral("warning")
                                                                     : QStringLiteral("informational"),
                              alert.title, alert.message);
            if (dismissed)
                dismissed();
        };
        d.confirm = [this](const Desktop::Confirmation& c, std::function<void(std::optional<int>)> answered) {
            calls << QStringLiteral("confirm: %1 | %2").arg(c.title, c.buttons.join(u','));
            std::optional<int> answer;
            if (!confirmations.empty()) {
                answer = confirmations.front();
                confirmations.pop_front();
            }
            if (answered)
                answered(answer);
        };
        return d;
    }
    // The recorded alerts alone.
    QStringList alerts() const { return calls.filter(QStringLiteral("alert ")); }
};

// The library every library-window test works on, in store order:
//
//   kLighthouse  English, at a reading position (word 40)
//   kGarden      German
//   kHarbour     English
//   kMarket      German
//   kLoose       no language code
//   kVillage     Japanese
//   kUntitled    created empty (byteSize 0, no words)
//   kShortDraft  English; its raw file cleans to fewer than 50 words
//   kBroken      German; its cleaned file is not UTF-8
//
// Every text meant to be typed has at least 50 words. The texts go in
// through the store's own import and are then read back by a fresh store,
// so nothing is cached. The state works on a manual scheduler and speaks
// into a recording announcer; the window's dialogs go to a FakeDesktop.
class LibraryFixture : public StoreFixture {
protected:
    static inline const QString kLighthouse = QStringLiteral("The Lighthouse Keeper");
    static inline const QString kGarden = QStringLiteral("Der Garten am Fluss");
    static inline const QString kHarbour = QStringLiteral("Harbour Notes");
    static inline const QString kMarket = QStringLiteral("Der Markt");
    static inline const QString kLoose = QStringLiteral("Loose Notes");
    static inline const QString kVillage = QStringLiteral("山の上の 小さな村");
    static inline const QString kUntitled = QStringLiteral("Untitled Text");
    static inline const QString kShortDraft = QStringLiteral("Short Draft");
    static inline const QString kBroken = QStringLiteral("Broken");
    static constexpr qint64 kReadingPosition = 40;

    LibraryFixture()
    {
        store().loadIfNeeded();
        add(kLighthouse, shotText("english.txt"), QStringLiteral("en"));
        add(kGarden, shotText("german.txt"), QStringLiteral("de"));
        add(kHarbour, shotText("unreadable.txt"), QStringLiteral("en"));
        add(kMarket,
            repeated(QStringLiteral("Am Samstag kauft die Familie Brot, Käse und frisches Obst auf dem Markt. "), 5),
            QStringLiteral("de"));
        add(kLoose, repeated(QStringLiteral("List: 12 pens, 3 pads, ink; call Ana at 9; return books, pay rent. "), 5),
            std::nullopt);
        add(kVillage, shotText("japanese.txt"), QStringLiteral("ja"));
        store().createEmptyText();
        add(kShortDraft, repeated(QStringLiteral("A first draft of a letter that is still being written today. "), 6),
            QStringLiteral("en"));
        writeBytes(*store().textFilePath(idOf(kShortDraft), CustomTextStore::TextFile::raw),
                   QByteArrayLiteral("Only a few words remain here."));
        add(kBroken, repeated(QStringLiteral("Der Wind weht über das Feld und die Vögel fliegen nach Süden. "), 5),
            QStringLiteral("de"));
        writeBytes(*store().textFilePath(idOf(kBroken), CustomTextStore::TextFile::cleaned),
                   QByteArrayLiteral("Der Wind \xff\xfe weht"));
        store().setCursor(idOf(kLighthouse), kReadingPosition, false, false);
        destroyStore();
        hooks.calls.clear();
        store().loadIfNeeded();
    }

    ~LibraryFixture() override { state_.reset(); }

    // Made on first use over store().
    CustomTextManagerState& state()
    {
        if (!state_) {
            state_ = std::make_unique<CustomTextManagerState>(store(), scheduler);
            state_->setAnnouncer(&announcer);
        }
        return *state_;
    }
    void destroyState() { state_.reset(); }

    // Runs background imports and what they hand back, and what that
    // starts in turn, until nothing is left.
    static void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The id of the visible text of that name; empty when there is none.
    QString idOf(const QString& name)
    {
        for (const CustomText& text : store().visibleEntries())
            if (text.name == name)
                return text.id;
        return {};
    }

    static QString shotText(const char* file)
    {
        QFile in(sourcePath(QStringLiteral("tests/customtext/data/library-shots/") + QLatin1String(file)));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
        return QString::fromUtf8(in.readAll());
    }

    ManualScheduler scheduler{clock};
    RecordingAnnouncer announcer;
    FakeDesktop desktop;

private:
    static QString repeated(const QString& sentence, int times) { return sentence.repeated(times); }

    void add(const QString& name, const QString& text, const std::optional<QString>& languageCode)
    {
        const CustomText added = store().commitImport(CustomTextStore::prepareTextImport(name, text));
        store().setLanguageCode(added.id, false, false, languageCode);
    }

    std::unique_ptr<CustomTextManagerState> state_;
};

}  // namespace tavlo::test
