/*
 * Drives the General settings tab, its help button and the language observer through real widgets,
 * and checks both what they show and what they store. Tabs and tests share the fixture's
 * localization, timerSound and defaults, so a choice made in a widget is read back from these
 * objects, and a change made on them must appear in the widgets. A language change replaces the
 * tab, and the old one goes only with the deferred deletes, so a test runs those and asks for the
 * tab again. A help button stays the same widget and changes its texts.
 */
#include "SettingsWindowTestSupport.h"
#include "kit/SettingsHelpButton.h"
#include "kit/SolidPopoverButton.h"
#include "settings/AppSettings.h"
#include "settings/views/AppLanguageObserver.h"
#include "settings/views/GeneralSettingsTab.h"
#include "settings/views/SettingsWindowController.h"
#include "window/MainWindowRules.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace tavlo;

namespace {

using GeneralSettingsTest = test::SettingsWindowFixture;
using SettingsHelpButtonTest = test::SettingsWindowFixture;
using ReduceTransparencyTest = test::SettingsWindowFixture;
using AppLanguageObserverTest = test::SettingsWindowFixture;

// No event loop runs here to carry out deleteLater, so the queued deletes are sent by hand; the
// null receiver means those of every object.
void deferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Needs SettingsWindowController::show() first. The result holds only until the next language
// change, which builds a new tab; it is null when the window's content is something else.
GeneralSettingsTab* shownGeneralTab()
{
    return qobject_cast<GeneralSettingsTab*>(SettingsWindowController::window()->content()->content());
}

// Acts as a user's pick: setCurrentIndex alone does not emit activated, which QComboBox keeps for
// user action. Nothing touches the combo after the signal, as its handler may replace the widget
// it belongs to.
void choose(QComboBox* combo, const QVariant& tag)
{
    const int index = combo->findData(tag);
    ASSERT_GE(index, 0) << tag.toString().toStdString();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

QStringList labelTexts(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

}  // namespace

TEST_F(AppLanguageObserverTest, ContentChangingTheLanguageFromItsOwnSignalSurvivesIt)
{
    QPointer<QComboBox> first;
    AppLanguageObserver observer(localization, [&] {
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("en"), QStringLiteral("de")});
        // The handler goes on using the combo after setAppLanguage has swapped it out, inside the
        // combo's own signal. Deleting the old content at once would leave it writing to freed
        // memory; a deferred delete keeps it alive until the signal has returned.
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo](int index) {
            localization.setAppLanguage(combo->itemText(index));
            // Still usable after the content it belongs to was replaced.
            combo->setProperty("handled", true);
        });
        return combo;
    });
    first = qobject_cast<QComboBox*>(observer.content());
    ASSERT_TRUE(first);
    Q_EMIT first->activated(1);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->property("handled").toBool());
    EXPECT_FALSE(first->isVisible());
    EXPECT_NE(observer.content(), first.data());
    deferredDeletes();
    EXPECT_TRUE(first.isNull());
    // The old content's layout item must go with it, or each change would leave one more behind.
    EXPECT_EQ(observer.layout()->count(), 1);
}

TEST_F(GeneralSettingsTest, LanguagePickerShowsSystemAndSwitchesEveryTextAtOnce)
{
    SettingsWindowController::show();
    GeneralSettingsTab* tab = shownGeneralTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->languagePicker()->currentText(), QStringLiteral("System"));
    EXPECT_EQ(tab->languagePicker()->accessibleName(), QStringLiteral("App language"));
    QStringList items;
    for (int i = 0; i < tab->languagePicker()->count(); ++i)
        items << tab->languagePicker()->itemText(i);
    // The second row has no text, so the languages start at index 2, and choose() looks rows up by
    // their data rather than by position. The names are English because no other language is in
    // force yet.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("System"), QString(), QStringLiteral("English"), QStringLiteral("German"),
                           QStringLiteral("Spanish"), QStringLiteral("Russian"), QStringLiteral("Ukrainian")}));

    // The plain pointer dangles after the deletes; only the QPointer may be asked about the old
    // tab, and the new one is fetched through the window.
    QPointer<GeneralSettingsTab> old = tab;
    choose(tab->languagePicker(), QStringLiteral("de"));
    deferredDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(localization.selectedAppLanguage(), QStringLiteral("de"));
    GeneralSettingsTab* german = shownGeneralTab();
    ASSERT_TRUE(german);
    EXPECT_EQ(german->languagePicker()->currentData().toString(), QStringLiteral("de"));
    EXPECT_EQ(german->languagePicker()->itemText(0), QStringLiteral("System"));
    EXPECT_EQ(german->languagePicker()->currentText(), QStringLiteral("Deutsch"));
    const QStringList texts = labelTexts(*german);
    for (const char* expected : {"Sprache", "Statistikbildschirm", "Öffnet mit", "Timer", "Lautstärke", "Darstellung"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(german->reduceTransparencySwitch()->text(), QStringLiteral("Transparenz reduzieren"));
    EXPECT_EQ(SettingsWindowController::window()->windowTitle(), QStringLiteral("Tavlo Allgemein"));

    // Picking "system" is stored as no choice at all, so the manager reports nullopt instead of a
    // code.
    choose(german->languagePicker(), QStringLiteral("system"));
    deferredDeletes();
    EXPECT_EQ(localization.selectedAppLanguage(), std::nullopt);
    EXPECT_EQ(shownGeneralTab()->languagePicker()->currentText(), QStringLiteral("System"));
}

TEST_F(GeneralSettingsTest, OpensToWritesOnlyARealChoice)
{
    const QString key = QStringLiteral("statsOpenBehavior");
    GeneralSettingsTab tab(localization, timerSound, defaults);
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_EQ(tab.opensToPicker()->currentText(), QStringLiteral("Current Mode"));
    // Activating the row already chosen must not write the default, or looking at the picker would
    // turn into a stored choice.
    Q_EMIT tab.opensToPicker()->activated(tab.opensToPicker()->currentIndex());
    EXPECT_FALSE(defaults.contains(key));

    choose(tab.opensToPicker(), QStringLiteral("allHistory"));
    EXPECT_EQ(defaults.string(key), QStringLiteral("allHistory"));
    // With the key removed behind the tab's back, picking allHistory again writes nothing: the row
    // is compared with the tab's own current choice, not with the store.
    defaults.remove(key);
    choose(tab.opensToPicker(), QStringLiteral("allHistory"));
    EXPECT_FALSE(defaults.contains(key));

    // A rebuilt tab starts from the stored value.
    defaults.setString(key, QStringLiteral("practice"));
    GeneralSettingsTab again(localization, timerSound, defaults);
    EXPECT_EQ(again.opensToPicker()->currentData().toString(), QStringLiteral("practice"));
}

TEST_F(GeneralSettingsTest, PreviewIsDimmedAndDisabledWhileNoTickIsChosen)
{
    timerSound.setTickSoundId(QStringLiteral("none"));
    GeneralSettingsTab tab(localization, timerSound, defaults);
    TickPreviewButton* preview = tab.previewButton();
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_DOUBLE_EQ(preview->faceOpacity(), 0.3);
    EXPECT_EQ(tab.tickPicker()->currentText(), QStringLiteral("No Sound"));

    choose(tab.tickPicker(), QStringLiteral("clock_tick"));
    EXPECT_EQ(timerSound.tickSoundId(), QStringLiteral("clock_tick"));
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_DOUBLE_EQ(preview->faceOpacity(), 1.0);

    // A change made elsewhere (a profile switch) shows at once.
    timerSound.setTickSoundId(QStringLiteral("none"));
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(tab.tickPicker()->currentData().toString(), QStringLiteral("none"));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(preview);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Preview tick sound"));
}

TEST_F(GeneralSettingsTest, VolumeSliderAndItsAccessibleValue)
{
    struct Case {
        float volume;
        long long percent;
    };
    // 0.999 gives 99, so the percentage is cut down, not rounded. 0.29f lies slightly under 0.29:
    // times 100 it is about 28.9999992 in double and would be cut to 28, while float
    // multiplication rounds it to 29 first, so the type of the arithmetic matters.
    for (const Case c : {Case{0.0f, 0}, Case{0.29f, 29}, Case{0.5f, 50}, Case{0.999f, 99}, Case{1.0f, 100}})
        EXPECT_EQ(TickVolumeSlider::percent(c.volume), c.percent) << c.volume;

    GeneralSettingsTab tab(localization, timerSound, defaults);
    TickVolumeSlider* slider = tab.volumeSlider();
    EXPECT_LE(slider->maximumWidth(), 200);
    // The slider counts in thousandths: 500 is a volume of 0.5, and 0.29 below comes back as 290.
    // Setting the value writes through to timerSound at once.
    slider->setValue(500);
    EXPECT_FLOAT_EQ(timerSound.tickVolume(), 0.5f);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Volume"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("50 percent"));
    timerSound.setTickVolume(0.29f);
    EXPECT_EQ(slider->value(), 290);
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("29 percent"));
}

TEST_F(ReduceTransparencyTest, DefaultsToOnAndTheSwitchAnnouncesOnlyChanges)
{
    const QString key = QStringLiteral("reduceTransparency");
    // Without a stored key the answer is on, and building the tab below must show that without
    // storing it.
    EXPECT_TRUE(AppSettings::reduceTransparency(defaults));
    QList<bool> announced;
    QObject::connect(&AppSettingsNotifier::shared(), &AppSettingsNotifier::reduceTransparencyChanged,
                     &AppSettingsNotifier::shared(), [&](bool on) { announced << on; });

    GeneralSettingsTab tab(localization, timerSound, defaults);
    EXPECT_TRUE(tab.reduceTransparencySwitch()->isChecked());
    EXPECT_FALSE(defaults.contains(key));
    tab.reduceTransparencySwitch()->click();
    EXPECT_EQ(defaults.object(key), QVariant(false));
    EXPECT_EQ(announced, QList<bool>{false});

    // Setting the value already stored announces nothing; the list grows only with the real change
    // to true below.
    AppSettings::setReduceTransparency(false, defaults);
    EXPECT_EQ(announced, QList<bool>{false});
    AppSettings::setReduceTransparency(true, defaults);
    EXPECT_EQ(announced, (QList<bool>{false, true}));
}

TEST(ReduceTransparency, MainWindowBackgroundOpacityRule)
{
    struct Case {
        bool light, fullScreen, system, setting;
        qreal opacity;
    };
    // Only with all four conditions false is the background see-through at 0.8. Each other row
    // sets just one of them, so a rule that forgot one condition fails on its row.
    const Case cases[] = {
        {false, false, false, false, 0.8}, {true, false, false, false, 1.0}, {false, true, false, false, 1.0},
        {false, false, true, false, 1.0},  {false, false, false, true, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(backgroundOpacity(c.light, c.fullScreen, c.system, c.setting), c.opacity)
            << c.light << c.fullScreen << c.system << c.setting;
}

TEST_F(SettingsHelpButtonTest, ClicksAndSpaceToggleAPopoverBelowWithAWrappedMessage)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* help = new SettingsHelpButton(LocalizedKey{"settings.general.timerSound.helpTitle", "Final 10 Seconds"},
                                        LocalizedKey{"settings.general.timerSound.helpMessage",
                                                     "In a timed session a soft tick plays during the last ten "
                                                     "seconds, so you know time is nearly up. Choose the sound and its "
                                                     "volume here; each profile keeps its own. Press the play button "
                                                     "to hear it."},
                                        &host);
    layout->addWidget(help);
    host.show();
    EXPECT_FALSE(help->isPresented());

    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(help->isPresented());
    PopoverWindow* popover = help->popover().popover();
    ASSERT_TRUE(popover);
    // One pixel of slack: the popover's top may touch the button's bottom edge but not lie higher
    // over it.
    EXPECT_GE(popover->geometry().top(), help->mapToGlobal(QPoint(0, help->height())).y() - 1);
    EXPECT_LE(popover->width(), SettingsHelpButton::kMaxWidth);
    auto* message = popover->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_TRUE(message);
    // The padding counts on both sides, so the text has kMaxWidth less twice kPadding; being
    // taller than three lines shows that it wrapped instead of being cut off.
    EXPECT_LE(message->width(), SettingsHelpButton::kMaxWidth - 2 * SettingsHelpButton::kPadding);
    EXPECT_GT(message->height(), 3 * message->fontMetrics().height());
    EXPECT_GE(popover->contentSize().height(), message->height() + 2 * SettingsHelpButton::kPadding);

    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_FALSE(help->isPresented());

    help->setFocus(Qt::TabFocusReason);
    QTest::keyClick(help, Qt::Key_Space);
    EXPECT_TRUE(help->isPresented());
}

TEST_F(SettingsHelpButtonTest, TextsFollowTheInterfaceLanguage)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The message borrows a key whose German text differs from the default "Shows more", so a
    // popover showing the default cannot pass.
    auto* help = new SettingsHelpButton(LocalizedKey{"settings.general.timerSound.helpTitle", "Final 10 Seconds"},
                                        LocalizedKey{"settings.help.a11yHint", "Shows more"}, &host);
    layout->addWidget(help);
    host.show();
    localization.setAppLanguage(QStringLiteral("de"));

    // A tooltip event is sent as hovering would cause one, and the text is read after it; the
    // check holds whether the button renews the text at the language change or at the event.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), help->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(help, &tip);
    EXPECT_EQ(help->toolTip(), QStringLiteral("Hilfe"));
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(help);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Hilfe"));
    help->popover().setOpen(true);
    ASSERT_TRUE(help->popover().popover());
    const QStringList texts = labelTexts(*help->popover().popover());
    EXPECT_TRUE(texts.contains(QStringLiteral("Letzte 10 Sekunden"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Zeigt ein Popover mit weiteren Informationen")));
}
