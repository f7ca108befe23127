// A session on a resumed library text runs when the app quits: the place it
// reached since it last stored one (an untimed session stores every 30 s, a
// timed one only at its end) is in the library the next launch reads.
#include "AppTestSupport.h"
#include "engine/LifecycleFixture.h"

#include "settings/SettingDeclarations.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class QuitKeepsTheReadingPlace : public LifecycleFixture {
protected:
    // The app over this fixture's coordinator, practising a resumed text of
    // 200 words from w50.
    QString practiseABook()
    {
        QStringList words;
        for (int i = 0; i < 200; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        const QString id = addText(1, words, 50, QStringLiteral("resume"));
        store().loadIfNeeded();
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("en"), defaults);
        Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwerty_en"), defaults);
        Setting::set(Setting::mode, QStringLiteral("practice"), defaults);
        makeLifecycle(false);
        app().setSelectedWordSetId(id);
        coordinator->applyLayout();
        engine().prepareGenerator = [this] { return coordinator->makeTextGenerator(); };
        coordinator->prepareFreshText();
        return id;
    }
    void typeWords(int count)
    {
        for (int typed = 0; typed < count;) {
            const QString next = *engine().expectedCharacter();
            engine().typeCharacter(next);
            typed += next == QLatin1String(" ");
        }
    }
    // The quit as the app runs it; nothing posted runs after it.
    static void quit()
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        QThreadPool::globalInstance()->waitForDone();
    }
    qint64 positionAfterRelaunch(const QString& id)
    {
        destroyStore();
        store().loadIfNeeded();
        const std::optional<CustomText> text = store().entry(id);
        return text ? text->cursorIndex : -1;
    }

    FakeStartup fake;
};

TEST_F(QuitKeepsTheReadingPlace, ThePlaceARunningSessionReachedIsStoredAtTheQuit)
{
    struct Case {
        const char* name;
        int duration;  // 0: untimed
        qint64 position;
    };
    const Case cases[] = {
        {"untimed, 15 words since the store at 30 s", 0, 85},
        {"timed, halfway", 60, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        texts.clear();
        destroyStore();
        const QString id = practiseABook();
        TavloAppServices services = fake.services();
        services.makeCoordinator = [this](QObject*) { return coordinator.get(); };
        TavloApp application(services);

        app().setSelectedDuration(c.duration);
        lifecycle().startFromKeyboard();
        typeWords(20);
        scheduler.advance(30);
        if (c.duration == 0) {
            ASSERT_EQ(store().entry(id)->cursorIndex, 70);
        }
        typeWords(15);
        quit();

        EXPECT_EQ(positionAfterRelaunch(id), c.position);
    }
}

}  // namespace
