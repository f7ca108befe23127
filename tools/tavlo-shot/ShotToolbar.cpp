// toolbar: the main window's toolbar in one session state or on the
// statistics screen, over small made-up word sets, texts and statistics.
// toolbar-panel: the popover content of the mode dropdown, the custom texts
// section or the statistics bar, drawn inline.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/KitStyle.h"
#include "learn/LearnEngine.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "text/WordListProvider.h"
#include "window/toolbar/ModeDropdown.h"
#include "window/toolbar/MyTextsSection.h"
#include "window/toolbar/StatsToolbarModel.h"
#include "window/toolbar/StatsToolbarView.h"
#include "window/toolbar/ToolbarView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

namespace tavlo::shot {
namespace {

// The window's colour behind the toolbar.
class Ground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The painter is a temporary that ends with this statement, so painting is over before the
    // handler returns. The toolbar or panel is a child of this widget and is drawn on top of the
    // fill.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::colors().windowBackground); }
};

// Pads the number to twelve decimal digits, so 4 gives
// custom_00000000-0000-0000-0000-000000000004. The id depends on nothing but the position, which
// lets the toolbar shot select a text that writeTexts wrote without asking the store for it.
QString textId(int n)
{
    return QStringLiteral("custom_00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// `count` English texts, the first `used` of them used on later days
// (newest last), plus one named `named` when given.
void writeTexts(const QString& folder, int count, int used, const QString& named)
{
    // Ten titles, taken in turn by i % 10: the eleventh text is called Walden again, with an id of
    // its own.
    const QStringList titles = {
        QStringLiteral("Walden"),       QStringLiteral("Meeting notes"), QStringLiteral("The Old Man and the Sea"),
        QStringLiteral("Letters"),      QStringLiteral("Essays"),        QStringLiteral("Poems"),
        QStringLiteral("Recipes"),      QStringLiteral("Travel diary"),  QStringLiteral("Physics notes"),
        QStringLiteral("Short stories")};
    QDir().mkpath(folder);
    QJsonArray array;
    // A fixed start in UTC keeps the dates the same from run to run. Text i is created i days
    // later.
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    // One extra round when a name is given. With count 3 and a name, rounds 0 to 2 take titles and
    // round 3 takes the name, under textId(4).
    for (int i = 0; i < count + (named.isEmpty() ? 0 : 1); ++i) {
        CustomText text;
        text.id = textId(i + 1);
        text.name = i < count ? titles.value(i % titles.size()) : named;
        text.languageCode = QStringLiteral("en");
        text.createdAt = start.addDays(i);
        text.updatedAt = text.createdAt;
        text.order = i;
        text.wordCount = 400;
        text.cursorIndex = 170;
        // Day 60 + i is later than the text's own creation on day i. With used = 2 the first two
        // texts were last used on 2 and 3 March 2026, and the rest keep lastUsedAt unset.
        if (i < used)
            text.lastUsedAt = start.addDays(60 + i);
        array.append(text.toJson());
    }
    // Writes the whole list in one go, so a second call on the same folder replaces the earlier
    // texts. It has to come before the store's loadIfNeeded, which is what the texts are written
    // for.
    Files::writeAtomically(folder + "/index.json", QJsonDocument(array).toJson());
}

// No focus ring: nothing was tabbed to.
void clearFocus()
{
    // The application has no focus widget when nothing took the focus, hence the check. Both shots
    // run this as or in their after-show step, since showing a window is what can hand out focus.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

// Plain pointers without ownership: makeModels gives each object to the owner passed to it, here
// the shot's page. They are good for as long as that page lives, so the struct may be copied
// freely.
struct Models {
    AppViewModel* settings;
    WordListProvider* words;
    KeyboardLayoutProvider* layouts;
    CustomTextStore* texts;
    LearnEngine* learn;
    ProfileViewModel* profile;
};

// One session whose numbers are fixed; language, layout and kind are what vary. A learn session
// has no target duration, the word set "learn" and a group index; a practice session aims at 60
// and takes a set named after its language, so "de" gives de_200.
SessionStore::StatsSession statsSession(const QString& language, const QString& layout, bool learn)
{
    SessionStore::StatsSession session;
    // A fresh id each time keeps sessions apart that are otherwise equal.
    session.id = QUuid::createUuid();
    session.date = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    session.wpm = 50;
    session.accuracy = 96;
    session.duration = 60;
    session.targetDuration = learn ? 0 : 60;
    session.wordSetId = learn ? QStringLiteral("learn") : language + QStringLiteral("_200");
    session.language = language;
    session.layoutId = layout;
    if (learn)
        session.learnGroupIndex = 2;
    return session;
}

// Learn in English and Russian, practice in English, German, Greek and Low
// German (a language the app does not teach), on a few layouts each.
void fillStatistics(ProfileViewModel& profile)
{
    // On both tabs the sessions are set first and the languages refreshed after, so the refresh
    // has them to work from. It is given en and qwerty_en, the same pair makeModels starts the
    // word and layout providers with.
    profile.learn().setLearnSessions({statsSession("en", "qwerty_en", true), statsSession("en", "dvorak_en", true),
                                      statsSession("ru", "jcuken_ru", true)});
    profile.learn().refreshLearnLanguages(QStringLiteral("en"), QStringLiteral("qwerty_en"));
    // The same qwertz_de layout appears under two languages, de and nds, so the language cannot be
    // told from the layout alone.
    profile.practice().setPracticeSessions(
        {statsSession("en", "qwerty_en", false), statsSession("en", "colemak_en", false),
         statsSession("de", "qwertz_de", false), statsSession("gr", "greek_gr", false),
         statsSession("nds", "qwertz_de", false)});
    profile.practice().refreshPracticeLanguages(QStringLiteral("en"), QStringLiteral("qwerty_en"));
}

// Builds everything the toolbar reads, in an order that matters: word sets and layouts first, then
// the texts on disk and the store that loads them, then the selection, and the statistics last.
// The objects become children of `owner` and go when it goes.
Models makeModels(QObject* owner, int texts, int used, const QString& named)
{
    // Static because the models are used after this function returns. A local QTemporaryDir would
    // delete its folder on return, and the settings would be left with a reference to a dead
    // UserDefaults. Later calls share both.
    static UserDefaults defaults;
    static QTemporaryDir folder;
    Models m;
    m.settings = new AppViewModel(defaults, {}, owner);
    m.words = new WordListProvider(QStringLiteral("en_200"), std::nullopt, owner);
    m.words->setAllWordSets({shotWordSet("en", "200"), shotWordSet("en", "1k"), shotWordSet("en", "10k")});
    m.layouts = new KeyboardLayoutProvider(QStringLiteral("qwerty_en"), owner);
    // Layouts may be loaded on the global thread pool, so the pool is drained and then the events
    // are processed, which delivers results queued for this thread. The other way round, the
    // events would run before the jobs had posted anything, and the views could be built without
    // layouts.
    m.layouts->loadAvailableLayouts();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    writeTexts(folder.filePath("texts"), texts, used, named);
    m.texts = new CustomTextStore(folder.filePath("texts"), Clock::system(), NoCustomTextSync::instance(), owner);
    m.texts->loadIfNeeded();
    // The constructor is given no owner, so the parent is set in a second step. Without it nothing
    // would delete the engine with the page.
    m.learn = new LearnEngine(LearnEngine::Services{&defaults});
    m.learn->setParent(owner);
    // The starting choice: the toolbar shot replaces it with a custom text's id when --badge-name
    // is given.
    m.settings->setSelectedWordSetId(QStringLiteral("en_200"));
    m.settings->setSelectedDuration(60);
    m.profile = new ProfileViewModel(owner);
    // The layout provider is in place before the statistics, whose sessions name layouts by id.
    m.profile->setLayoutProvider(m.layouts);
    fillStatistics(*m.profile);
    return m;
}

// The builder checks the state, makes the models, puts them into that state and creates the view
// last, so the view finds its final values at construction. What can only be done on a shown
// widget is left to the function returned with the page.
const Registrar toolbar({
    QStringLiteral("toolbar"),
    QStringLiteral("[--state practice-idle|practice-typing|learn-idle|learn-typing|esc-hint|stats-trends|"
                   "stats-learn|stats-practice] [--width N] [--drill e,r] [--badge-name TEXT] [--progress N] "
                   "[--years 2024,2025] [--export-hover]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        pinGalleryFonts();
        const QString state = optionValue(request.options, "--state", "practice-idle");
        static const QStringList states = {"practice-idle", "practice-typing", "learn-idle",  "learn-typing",
                                           "esc-hint",      "stats-trends",    "stats-learn", "stats-practice"};
        // An unknown state is refused before any model is made. The caller gets the message in
        // `error` and an empty view.
        if (!states.contains(state)) {
            *error = QStringLiteral("unknown state ") + state;
            return {};
        }
        const int width = optionValue(request.options, "--width", "1150").toInt();
        const QString badgeName = optionValue(request.options, "--badge-name");
        const QString progressText = optionValue(request.options, "--progress");
        auto page = std::make_unique<Ground>();
        // Three texts, none of them used yet; a badge name adds a fourth. The page is the owner,
        // so the models live as long as the picture needs them.
        Models m = makeModels(page.get(), 3, 0, badgeName);
        // Number 4 follows from the three texts asked for above: they take ids 1 to 3 and the
        // named one comes next. Change one and the other must follow.
        if (!badgeName.isEmpty())
            m.settings->setSelectedWordSetId(textId(4));
        // Goes by the start of the state's name: stats-learn begins with "stats", so it runs in
        // practice mode and differs in the selected tab instead.
        m.settings->setMode(state.startsWith("learn") ? AppMode::learn : AppMode::practice);
        const QString drill = optionValue(request.options, "--drill");
        if (!drill.isEmpty()) {
            // The tracker is copied out, changed and set back as a whole. "e,r" gives the drill
            // letters e and r; without --drill the engine's session stays as it was made.
            SessionTracker tracker = m.learn->session();
            tracker.practiceDrillLetters = drill.split(QLatin1Char(','), Qt::SkipEmptyParts);
            m.learn->setSession(tracker);
        }
        // Active means anything but the two idle states, so esc-hint and the three statistics
        // states count as a running session too.
        const bool active = state != "practice-idle" && state != "learn-idle";
        const bool hint = state == "esc-hint";
        // The toolbar asks for its state through these functions. They capture plain values by
        // copy, because they are called after this builder's locals are gone. The answers never
        // change, which suits a still picture.
        ToolbarInputs inputs;
        inputs.isSessionActive = [active] { return active; };
        inputs.showSessionEscHint = [hint] { return hint; };
        inputs.escEndsSession = [] { return false; };
        // Without --progress the function stays unset, which is not the same as a progress of 0.
        if (!progressText.isEmpty())
            inputs.customTextProgressPercent = [p = progressText.toInt()] { return std::optional<int>(p); };
        inputs.onCancelSession = [] {};
        // Years, tab and the switch to the statistics screen are all set before the toolbar is
        // built. "2024,2025" becomes a list of two years; without --years the list is empty.
        if (state.startsWith("stats")) {
            QList<int> years;
            for (const QString& year : optionValue(request.options, "--years").split(',', Qt::SkipEmptyParts))
                years << year.toInt();
            m.settings->setAvailableCalendarYears(years);
            // stats-trends has no test of its own and takes the last branch, allHistory.
            m.profile->setSelectedTab(state == "stats-learn"      ? ProfileTab::learnProgress
                                      : state == "stats-practice" ? ProfileTab::practiceStats
                                                                  : ProfileTab::allHistory);
            m.settings->setShowProfile(true);
        }
        auto* view =
            new ToolbarView({*m.settings, *m.layouts, *m.words, *m.texts, *m.learn, m.profile}, inputs, page.get());
        // The 61 here and in the returned size belong together: the page is as tall as the
        // toolbar, with no ground below it.
        view->setGeometry(0, 0, width, 61);
        const bool hovered = request.options.contains("--export-hover");
        // Runs once the page is shown. The bare pointer to the view stays good because the view is
        // a child of the page returned beside it.
        return {std::move(page), QSize(width, 61), [view, hovered] {
                    clearFocus();
                    // Either pointer can be null, and then clearing the focus is all that is done.
                    StatsExportButton* button = view->statsActions() ? view->statsActions()->exportButton() : nullptr;
                    if (!button)
                        return;
                    // Settle the pointer first: showing may have sent an enter of its own.
                    QEvent leave(QEvent::Leave);
                    // sendEvent handles the event before it returns, so the button has left its
                    // hover state before hover() may set it again. It does not take ownership,
                    // which is why the event can live on the stack.
                    QCoreApplication::sendEvent(button, &leave);
                    if (hovered)
                        hover(button);
                }};
    },
});

// Each branch builds one popover's content without opening a popover; the shared end puts it into
// a PanelBox and sizes the page around it.
const Registrar panel({
    QStringLiteral("toolbar-panel"),
    QStringLiteral("--panel mode|custom-texts|stats-tabs|period|year|practice-language [--texts N] [--used N] "
                   "[--years 2024,2025]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        pinGalleryFonts();
        const QString which = optionValue(request.options, "--panel", "mode");
        const int count = optionValue(request.options, "--texts", "8").toInt();
        const int used = optionValue(request.options, "--used", "0").toInt();
        auto page = std::make_unique<Ground>();
        Models m = makeModels(page.get(), count, used, {});
        // Stays null until a branch sets it. The one branch that does not is the unknown panel,
        // which returns early, so the box below is never given null.
        QWidget* content = nullptr;
        if (which == "mode") {
            // Needed just for its buildPanel. As a child of the page it would show up in the
            // picture, so it is hidden; it still lives as long as the page, and so outlasts this
            // builder.
            auto* dropdown = new ModeDropdown(*m.settings, page.get());
            dropdown->hide();
            content = dropdown->buildPanel({});
        } else if (which == "custom-texts") {
            content = new MyTextsSection(*m.settings, *m.texts, {});
        } else if (which == "stats-tabs" || which == "period" || which == "year" || which == "practice-language") {
            // The first year listed becomes the selected one: the default selects 2026,
            // "2024,2025" selects 2024. The check for an empty list matters, since first() may not
            // be called on one.
            QList<int> years;
            for (const QString& year :
                 optionValue(request.options, "--years", "2026,2025,2024").split(',', Qt::SkipEmptyParts))
                years << year.toInt();
            m.settings->setAvailableCalendarYears(years);
            if (!years.isEmpty())
                m.settings->setCalendarYear(years.first());
            // The language filter belongs to the practice tab, so that panel needs practiceStats.
            // The tab is set before the toolbar model is made from the profile.
            m.profile->setSelectedTab(which == "practice-language" ? ProfileTab::practiceStats
                                                                   : ProfileTab::allHistory);
            auto* model = new ProfileStatsToolbarModel(m.profile, *m.settings, page.get());
            // Hidden for the same reason as the mode dropdown: it supplies the panels and must not
            // be drawn behind them.
            auto* bar = new StatsToolbarBar(*model, m.layouts, page.get());
            bar->hide();
            // Three panels come from the bar itself. The language panel, the case left over, is
            // built by the dropdown's static function from the inputs of the bar's own filter.
            if (which == "stats-tabs")
                content = bar->buildTabPanel({});
            else if (which == "period")
                content = bar->buildPeriodPanel({});
            else if (which == "year")
                content = bar->buildYearPanel({});
            else
                content = ProfileFilterDropdown<QString>::buildPanel(bar->languageFilter()->inputs(), {});
        } else {
            *error = QStringLiteral("unknown panel ") + which;
            return {};
        }
        // The box sits 20 in from the top left, and the page is 40 larger than the box each way,
        // leaving an even margin of 20. A box of 200 by 100 makes a page of 240 by 140.
        auto* box = new PanelBox(content, page.get());
        box->move(20, 20);
        const QSize size(box->width() + 40, box->height() + 40);
        return {std::move(page), size, clearFocus};
    },
});

}  // namespace
}  // namespace tavlo::shot
