// gallery statusbars: the main window's three status bars on a 1280-px page
// (typing bar with the keyboard shown, results bar, statistics bar) and,
// drawn in where they stand, the open sound panel (one pack previewing, one
// selected, one hovered) and the open font panel with OpenDyslexic chosen.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "kit/DropdownButton.h"
#include "platform/UserDefaults.h"
#include "sound/SoundPackChooser.h"
#include "window/FontDropdown.h"
#include "window/SoundDropdown.h"
#include "window/StatusBars.h"

namespace tavlo::shot {
namespace {

// Three groups of packs and a fixed state, for the picture.
class GallerySounds final : public SoundPackChooser {
public:
    GallerySounds()
    {
        const std::pair<const char*, const char*> names[] = {
            {"nk-cream", "Soft Linear"}, {"silk", "Silk Linear"},    {"penumbra", "Muted Tactile"},
            {"brown", "Brown Tactile"},  {"spring", "Spring Click"}, {"blue", "Blue Click With A Long Name"}};
        for (auto [id, name] : names) {
            packs_.append(SoundPackConfig());
            packs_.last().id = QString::fromLatin1(id);
            packs_.last().name = QString::fromLatin1(name);
        }
        groups_ = {{QStringLiteral("LINEAR"), packs_.mid(0, 2)},
                   {QStringLiteral("TACTILE"), packs_.mid(2, 2)},
                   {QStringLiteral("CLICKY"), packs_.mid(4, 2)}};
    }
    void playKeyDown(quint16) override {}
    void playKeyUp(quint16) override {}
    bool isEnabled() const override { return true; }
    void setEnabled(bool) override {}
    float volume() const override { return 0.3f; }
    void setVolume(float) override {}
    QString selectedPackId() const override { return QStringLiteral("nk-cream"); }
    const QList<SoundPackConfig>& availablePacks() const override { return packs_; }
    std::optional<QString> previewingPackId() const override { return QStringLiteral("penumbra"); }
    QList<SoundPackGroup> groupedPacks() const override { return groups_; }
    void selectPack(const QString&) override {}
    void previewPack(const QString&) override {}
    void stopPreview() override {}

private:
    QList<SoundPackConfig> packs_;
    QList<SoundPackGroup> groups_;
};

// The models the page's bars read; owned by the page.
class GalleryState final : public QObject {
public:
    explicit GalleryState(QObject* parent) : QObject(parent)
    {
        typing.setShowKeyboard(true);
        typing.setShowKeyboardHints(true);
        typing.setShowFingerHints(false);
        typing.setHasAnySessions(true);
        dyslexic.setSelectedFont(TypingFont::openDyslexic);
        dyslexic.setWordEmphasis(true);
        dyslexic.setFontStep(2);
        stats.setShowProfile(true);
    }
    UserDefaults typingDefaults;
    UserDefaults dyslexicDefaults;
    UserDefaults statsDefaults;
    AppViewModel typing{typingDefaults};
    AppViewModel dyslexic{dyslexicDefaults};
    AppViewModel stats{statsDefaults};
    GallerySounds sounds;
};

const Registrar registrar({
    QStringLiteral("gallery-statusbars"),
    QStringLiteral("(as: gallery statusbars)"),
    [](const ShotRequest&, QString*) -> ShotView {
        pinGalleryFonts();
        auto page = std::make_unique<CaptionedPage>();
        CaptionedPage* p = page.get();
        auto* state = new GalleryState(p);
        constexpr int kWidth = 1280;

        p->caption(QStringLiteral("RESULTS BAR"), {20, 26});
        place(p,
              new ResultsStatusBarView(
                  &state->typing, [] {}, [] {}),
              {0, 34}, kWidth);
        p->caption(QStringLiteral("STATISTICS BAR (STATS ON)"), {20, 96});
        place(p,
              new StatsStatusBarView(
                  &state->stats, [] {}, [] {}),
              {0, 104}, kWidth);

        // The offscreen screen is 800 × 600 and popups are held inside it:
        // the font chip stands where its panel fits beside the sound panel.
        p->caption(QStringLiteral("FONT CHIP AND PANEL, OPENDYSLEXIC"), {600, 462});
        auto* font = place(p, new FontDropdown(&state->dyslexic), {600, 420});

        p->caption(QStringLiteral("TYPING BAR (KEYBOARD SHOWN, SOUND PANEL OPEN)"), {20, 612});
        auto* typing = place(p, new StatusBarView(&state->typing, &state->sounds), {0, 620}, kWidth);

        ShotView view{std::move(page), QSize(kWidth, 680), {}};
        view.afterShow = [typing, font] {
            SoundDropdown* sound = typing->soundDropdown();
            sound->setOpen(true);
            sound->packHovered(QStringLiteral("spring"), true);
            font->button()->setOpen(true);
            // No focus ring on the first chip.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        };
        return view;
    },
});

}  // namespace
}  // namespace tavlo::shot
