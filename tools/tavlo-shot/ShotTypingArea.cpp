// typing-area: the typing area at the main window's width, above the
// keyboard's space (or the whole height with --keyboard off), showing
// --text after --typed was typed into it.
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/TypingAreaView.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "window/MainWindow.h"

#include <QVBoxLayout>

namespace tavlo::shot {
namespace {

// The position of a name is its index into TypingFont::allCases(), so the order has to match that
// list. The first name is the default. It is defined above the registrar, which joins the names
// into its usage text while the program's statics are set up.
const QStringList kFontNames = {QStringLiteral("systemMono"), QStringLiteral("jetBrainsMono"),
                                QStringLiteral("firaCode"),   QStringLiteral("cascadiaMono"),
                                QStringLiteral("victorMono"), QStringLiteral("openDyslexic")};

// Owns what the area shows: the shot keeps this widget, and with it the
// session and the settings, until the picture is taken.
class TypingAreaHost final : public QWidget {
public:
    // Session and settings are handed the scheduler and the defaults by reference. Members are
    // built in the order they are declared, not the order written here, so both are ready by then.
    TypingAreaHost() : session_(scheduler_), settings_(defaults_)
    {
        // The widget is filled with its palette's Window colour, so that role is set to the
        // theme's window background.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::shared().effectiveThemeId().colors().windowBackground);
        setPalette(palette);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The area runs on the host's manual scheduler, whose clock is never advanced here, so
        // nothing timed on it moves between building and taking the picture.
        area_ = new TypingAreaView(&session_, &settings_, {.scheduler = &scheduler_}, this);
        // A still picture: the cursor shows, solid.
        area_->setBlinkSuppressed(true);
        layout->addWidget(area_);
    }

    // The area blinks on the host's scheduler: it goes first.
    ~TypingAreaHost() override { delete area_; }

    TypingSessionViewModel& session() { return session_; }
    AppViewModel& settings() { return settings_; }

private:
    // The order of these members is part of the design: the scheduler refers to the clock, the
    // session to the scheduler and the settings to the defaults. They are destroyed in reverse, so
    // each user goes before what it uses.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    UserDefaults defaults_;
    TypingSessionViewModel session_;
    AppViewModel settings_;
    // Also a child of this widget, but QWidget deletes its children only after these members are
    // gone. The explicit delete in the destructor comes earlier and takes the area off the child
    // list, so it is not deleted twice.
    TypingAreaView* area_ = nullptr;
};

const Registrar registrar({
    QStringLiteral("typing-area"),
    QStringLiteral("[--font ") + kFontNames.join(u'|')
        + QStringLiteral("] [--step 0-5] [--text TEXT] [--typed TEXT] [--word-emphasis on|off] [--keyboard on|off]"),
    [](const ShotRequest& request, QString* error) {
        // An unknown name gives index -1, caught by the check below before the index is used.
        const QString fontName = optionValue(request.options, QStringLiteral("--font"), kFontNames.first());
        const qsizetype font = kFontNames.indexOf(fontName);
        bool stepOk = false;
        // A step that is no number reads as 0, which is a valid step; stepOk is what tells the two
        // apart.
        const int step = optionValue(request.options, QStringLiteral("--step"), QStringLiteral("3")).toInt(&stepOk);
        const QString emphasis = optionValue(request.options, QStringLiteral("--word-emphasis"), QStringLiteral("off"));
        const QString keyboard = optionValue(request.options, QStringLiteral("--keyboard"), QStringLiteral("on"));
        if (font < 0 || !stepOk || step < 0 || step > 5
            || (emphasis != QLatin1String("on") && emphasis != QLatin1String("off"))
            || (keyboard != QLatin1String("on") && keyboard != QLatin1String("off"))) {
            *error = QStringLiteral("typing-area: unknown --font, --step, --word-emphasis or --keyboard value");
            return ShotView{};
        }
        auto host = std::make_unique<TypingAreaHost>();
        // Font, step, emphasis and keyboard are set before the text is loaded and typed into.
        AppViewModel& settings = host->settings();
        settings.setSelectedFont(TypingFont::allCases().at(font));
        settings.setFontStep(step);
        settings.setWordEmphasis(emphasis == QLatin1String("on"));
        settings.setShowKeyboard(keyboard == QLatin1String("on"));

        TypingSessionViewModel& session = host->session();
        const QString text = optionValue(request.options, QStringLiteral("--text"),
                                         QStringLiteral("the quick brown fox jumps over the lazy dog"));
        // The first generator asked for returns the text and later ones return an empty string, so
        // the sentence is not served again. `served` lives in the closure, which is why the lambda
        // is mutable; `first` is fixed for each generator.
        session.prepareGenerator = [text, served = false]() mutable -> TypingSessionViewModel::TextGenerator {
            const bool first = !served;
            served = true;
            return [text, first] { return first ? text : QString(); };
        };
        // Order matters: the generator is set before the text is loaded from it, and the session
        // is started before characters are typed.
        session.loadText();
        session.start(0);
        // Typed grapheme by grapheme, so a letter with a combining accent goes in as one character
        // and not as two.
        for (const QString& character : text::graphemes(optionValue(request.options, QStringLiteral("--typed"))))
            session.typeCharacter(character);

        // The keyboard itself is not drawn. When it is on, its 288 are taken off the window's
        // default height; when it is off, the area gets the full height.
        const int height = MainWindow::kDefaultHeight - (settings.showKeyboard() ? 288 : 0);
        return ShotView{std::move(host), QSize(MainWindow::kDefaultWidth, height)};
    },
});

}  // namespace
}  // namespace tavlo::shot
