// gallery toolbar-panels: the three panels of the main window's practice dropdowns,
// drawn inline on popover-coloured boxes, with
// small made-up word sets and texts: a custom text is selected (so the
// add-ons are off) and the French sets include a quotes set.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/KitStyle.h"
#include "kit/LanguageDropdown.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "text/WordListProvider.h"
#include "window/ContentDropdown.h"
#include "window/LayoutDropdown.h"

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

// Writes an index of four made-up texts into the folder, creating it first, and returns the id of
// the third, "Le Petit Prince", for the caller to select. It must run before the store loads, as
// the store finds the texts through this file.
QString writeTexts(const QString& folder)
{
    QDir().mkpath(folder);
    QJsonArray array;
    const QStringList names = {QStringLiteral("Walden"), QStringLiteral("Meeting notes"),
                               QStringLiteral("Le Petit Prince"), QStringLiteral("Lettres de mon moulin")};
    for (int i = 0; i < names.size(); ++i) {
        CustomText text;
        // The number is padded with zeros to twelve digits, so i = 0 ends in 000000000001. Fixed
        // ids let the return value below be built without a lookup.
        text.id = QStringLiteral("custom_00000000-0000-0000-0000-%1").arg(i + 1, 12, 10, QLatin1Char('0'));
        text.name = names[i];
        // One English text, one without a language and two French ones.
        text.languageCode = i == 1 ? std::nullopt : std::optional<QString>(i == 0 ? "en" : "fr");
        text.createdAt = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        text.updatedAt = text.createdAt;
        text.order = i;
        text.wordCount = 400;
        text.cursorIndex = 170;
        array.append(text.toJson());
    }
    Files::writeAtomically(folder + "/index.json", QJsonDocument(array).toJson());
    // Ids count from 1, so 3 stands for names[2]; reordering the names changes which text is
    // selected.
    return QStringLiteral("custom_00000000-0000-0000-0000-%1").arg(3, 12, 10, QLatin1Char('0'));
}

const Registrar registrar({
    QStringLiteral("gallery-toolbar-panels"),
    QStringLiteral("(as: gallery toolbar-panels)"),
    [](const ShotRequest&, QString*) -> ShotView {
        pinGalleryFonts();
        auto page = std::make_unique<CaptionedPage>();
        CaptionedPage* p = page.get();

        // Static, since the page outlives this call. The temporary folder is deleted with its
        // object, so the written index stays on disk until the program ends.
        static UserDefaults defaults;
        static QTemporaryDir folder;
        // The models are children of the page and go when it does.
        auto* settings = new AppViewModel(defaults, {}, p);
        auto* words = new WordListProvider(QStringLiteral("fr_200"), std::nullopt, p);
        words->setAllWordSets({shotWordSet("fr", "200"), shotWordSet("fr", "1k"), shotWordSet("fr", "10k"),
                               shotWordSet("fr", "quotes", QStringLiteral("quotes")), shotWordSet("en", "200")});
        auto* layouts = new KeyboardLayoutProvider(QStringLiteral("azerty_fr"), p);
        layouts->loadAvailableLayouts();
        // Layouts may be loaded on pool threads. Waiting for the pool and then processing events
        // delivers what the workers queued for this thread; with the two swapped, a result could
        // still be under way when the layout panel is built.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        auto* texts = new CustomTextStore(folder.filePath("texts"), Clock::system(), NoCustomTextSync::instance(), p);
        const QString selected = writeTexts(folder.filePath("texts"));
        texts->loadIfNeeded();
        // The text is selected last, so none of the other setters can alter the selection
        // afterwards. Numbers are on in the settings although a custom text is chosen, so the
        // picture shows both at once.
        settings->setLanguage(Language::fr);
        settings->setSelectedLogicalLayoutId(QStringLiteral("azerty_fr"));
        settings->setNumbersEnabled(true);
        settings->setSelectedWordSetId(selected);

        auto* contentDropdown = new ContentDropdown(*settings, *words, *texts, p);
        auto* layoutDropdown = new LayoutDropdown(*settings, *layouts, p);
        auto* languageDropdown = new LanguageDropdown(*settings, p);
        // The dropdowns serve only to build their panels. As children of the page they would be
        // drawn with it, and an explicit hide() holds when the parent is shown.
        for (QWidget* dropdown : std::initializer_list<QWidget*>{contentDropdown, layoutDropdown, languageDropdown})
            dropdown->hide();

        p->caption(QStringLiteral("CONTENT"), {20, 66});
        auto* content = new PanelBox(contentDropdown->buildPanel({}), p);
        content->move(20, 74);
        p->caption(QStringLiteral("LAYOUT"), {content->geometry().right() + 24, 66});
        auto* layout = new PanelBox(layoutDropdown->buildPanel({}), p);
        // Placed from the content box, which must already have been moved. With a content box 300
        // wide, right() is 20 + 300 - 1 = 319 and this box starts at 343.
        layout->move(content->geometry().right() + 24, 74);
        // The language box starts 30 below the content box and never higher than 230. A content
        // box 400 high ends at 473, which puts the language box at 503 and its caption at 495.
        const int below = std::max(content->geometry().bottom(), 200) + 30;
        p->caption(QStringLiteral("LANGUAGE"), {20, below - 8});
        auto* language = new PanelBox(languageDropdown->buildPanel({}), p);
        language->move(20, below);
        // No focus ring on the first button: nothing was tabbed to.
        return {std::move(page), QSize(1150, 680), [] {
                    if (QWidget* focused = QApplication::focusWidget())
                        focused->clearFocus();
                }};
    },
});

}  // namespace
}  // namespace tavlo::shot
