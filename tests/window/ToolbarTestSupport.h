/*
 * Builds throwaway fixtures for toolbar tests and gives helpers to drive dropdown panels.
 * ToolbarFakes writes layouts and a text index into a temporary folder, points the process-wide
 * resource root at it, then loads the providers from those files, while word sets are handed over
 * in memory. A test usually opens a panel with openPanel, acts through visibleChild and click,
 * calls settle so replaced rows are gone, and reads the result with rowNames or checkedRows. The
 * helpers pump Qt events themselves, so they need a running application object.
 */
#pragma once

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "kit/DropdownButton.h"
#include "kit/KitTestSupport.h"
#include "kit/PopoverMenuItem.h"
#include "kit/PopoverWindow.h"
#include "platform/Files.h"
#include "platform/ResourceLocator.h"
#include "platform/UserDefaults.h"
#include "text/WordListProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

// Both language fields get the same code, and the word list is always alpha and beta, so sets
// differ by language, variant and type alone. Without a type the optional stays empty, as for the
// "misspelled" set, which is told apart by its variant.
inline WordSet fakeSet(const QString& code, const QString& variant, std::optional<QString> type = std::nullopt)
{
    WordSet set;
    set.language = code;
    set.languageCode = code;
    set.variant = variant;
    set.words = {QStringLiteral("alpha"), QStringLiteral("beta")};
    set.type = std::move(type);
    return set;
}

// Starts from the built-in layout, so whatever is not overwritten here keeps valid built-in values
// and the result can be encoded to a layout file.
inline LogicalKeyboardLayout fakeLayout(const QString& id, const QString& name, const QString& family,
                                        const QString& language, QStringList physical = {"ansi", "iso"})
{
    LogicalKeyboardLayout layout = LogicalKeyboardLayout::builtIn();
    layout.id = id;
    layout.name = name;
    layout.layoutFamily = family;
    layout.language = language;
    layout.compatiblePhysical = std::move(physical);
    return layout;
}

// Pads the number to twelve decimal digits to fill the last group of a UUID-shaped id: 4 gives
// custom_00000000-0000-0000-0000-000000000004.
inline QString textId(int n)
{
    return QStringLiteral("custom_00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The providers the toolbar is built with, filled with small fakes:
// word sets of en (with quotes and misspelled sets) and fr (quotes only);
// en layouts of three families, one unknown and one differently-cased
// family, with their provider order (by name) unlike the family order; an
// fr AZERTY; five custom texts, one without a language, one of another
// profile, one in French, one deleted.
class ToolbarFakes {
public:
    // The order matters: the layout files and the root override must exist before the layout
    // provider scans, and the index before the text store loads. EXPECT is used because gtest's
    // ASSERT macros cannot be used in a constructor; a failed ASSERT in a write helper ends just
    // that helper.
    ToolbarFakes()
    {
        EXPECT_TRUE(dir.isValid());
        pinKitLook();
        settings = std::make_unique<AppViewModel>(defaults);
        words = std::make_unique<WordListProvider>(QStringLiteral("en_200"));
        words->setAllWordSets({fakeSet("en", "200"), fakeSet("en", "1k"), fakeSet("en", "quotes", QString("quotes")),
                               fakeSet("en", "misspelled"), fakeSet("fr", "200"),
                               fakeSet("fr", "quotes", QString("quotes"))});
        writeLayouts();
        layouts = std::make_unique<KeyboardLayoutProvider>(QStringLiteral("qwerty_en"));
        layouts->loadAvailableLayouts();
        // Pool work is drained first and events second, so a result that a worker posts back to
        // this thread is delivered before construction goes on.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        writeTexts();
        texts = std::make_unique<CustomTextStore>(dir.filePath("texts"));
        texts->loadIfNeeded();
    }
    // Runs before the members are destroyed, so the shared locator stops pointing at the temporary
    // folder while that folder still exists.
    ~ToolbarFakes() { ResourceLocator::shared().clearRootOverride(); }

    // The number sets both the id and the sort order, so it must be unique within one index. Both
    // timestamps are equal, as for a text never edited since its creation.
    CustomText text(int n, const QString& name, std::optional<QString> language, qint64 words = 120)
    {
        CustomText entry;
        entry.id = textId(n);
        entry.name = name;
        entry.languageCode = std::move(language);
        entry.createdAt = QDateTime::currentDateTimeUtc();
        entry.updatedAt = entry.createdAt;
        entry.order = n;
        entry.wordCount = words;
        entry.cursorIndex = 50;
        return entry;
    }

    // Members are destroyed in reverse order, so the folder and the defaults, declared first,
    // outlive the objects built on them.
    QTemporaryDir dir;
    UserDefaults defaults;
    std::unique_ptr<AppViewModel> settings;
    std::unique_ptr<WordListProvider> words;
    std::unique_ptr<KeyboardLayoutProvider> layouts;
    std::unique_ptr<CustomTextStore> texts;

private:
    void writeLayouts()
    {
        const QString root = dir.filePath("res");
        ASSERT_TRUE(QDir().mkpath(root + "/Layouts"));
        ResourceLocator::shared().setRootOverride(root);
        // Sorted by name, the en layouts run A Dvorak, AA Mystery, AB Caps, B QWERTZ, QWERTY (US),
        // Z Qwerty. The two of family "qwerty" thus come last, and "QWERTY" in capitals sits apart
        // from them.
        const QList<LogicalKeyboardLayout> all = {
            fakeLayout("qwerty_en", "QWERTY (US)", "qwerty", "en"),
            fakeLayout("qwerty_alt_en", "Z Qwerty", "qwerty", "en"),
            fakeLayout("dvorak_en", "A Dvorak", "dvorak", "en"),
            fakeLayout("qwertz_en", "B QWERTZ", "qwertz", "en", {"ansi"}),
            fakeLayout("mystery_en", "AA Mystery", "mystery", "en"),
            fakeLayout("caps_en", "AB Caps", "QWERTY", "en"),
            fakeLayout("azerty_fr", "AZERTY (France)", "azerty", "fr"),
        };
        for (const LogicalKeyboardLayout& layout : all)
            ASSERT_TRUE(Files::writeAtomically(root + "/Layouts/" + layout.id + ".json", layout.encode()));
    }

    // Writes just the index, with no text bodies. Text 4 differs by its profile id and text 5 by a
    // set deletion time; the rest keep the defaults for both.
    void writeTexts()
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("texts")));
        CustomText foreign = text(4, QStringLiteral("Someone Else's"), QStringLiteral("en"));
        foreign.profileId = QStringLiteral("other");
        CustomText deleted = text(5, QStringLiteral("Gone"), QStringLiteral("en"));
        deleted.deletedAt = deleted.createdAt;
        QJsonArray array;
        for (const CustomText& entry :
             {text(1, QStringLiteral("Essay"), QStringLiteral("en")), text(2, QStringLiteral("Notes"), std::nullopt),
              text(3, QStringLiteral("Poème"), QStringLiteral("fr")), foreign, deleted})
            array.append(entry.toJson());
        ASSERT_TRUE(Files::writeAtomically(dir.filePath("texts/index.json"), QJsonDocument(array).toJson()));
    }
};

// The panel of an open dropdown.
inline QWidget* openPanel(DropdownButton* button)
{
    // The window is shown and its events handled first, so the button has a real on-screen place
    // before its popover opens.
    if (!button->window()->isVisible()) {
        button->window()->show();
        QCoreApplication::processEvents();
    }
    button->setOpen(true);
    QCoreApplication::processEvents();
    return button->popoverButton()->popover();
}

// Lets rebuilt panels drop their old rows.
inline void settle()
{
    // Deferred deletes wait for the event loop that a test never returns to, and processEvents
    // alone may leave them pending, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Visibility is judged relative to root, so this works even when root itself is not shown. Hidden
// namesakes are skipped; with no visible match the result is null, which click reports as a
// failure.
template <typename W>
W* visibleChild(QWidget* root, const QString& name)
{
    for (W* widget : root->findChildren<W*>(name))
        if (widget->isVisibleTo(root))
            return widget;
    return nullptr;
}

// The object names of a panel's visible rows, and of the checked ones.
inline QStringList rowNames(QWidget* panel)
{
    QStringList names;
    for (PopoverMenuItem* row : panel->findChildren<PopoverMenuItem*>())
        if (row->isVisibleTo(panel))
            names << row->objectName();
    return names;
}

// Applies the visibility filter of rowNames plus the check mark, so the result is a subset of that
// list; a checked but hidden row is left out.
inline QStringList checkedRows(QWidget* panel)
{
    QStringList names;
    for (PopoverMenuItem* row : panel->findChildren<PopoverMenuItem*>())
        if (row->isVisibleTo(panel) && row->isChecked())
            names << row->objectName();
    return names;
}

// A left click at the widget's centre, as a user makes it.
inline void click(QWidget* widget)
{
    // A null widget fails the test but returns from this helper alone; the calling test runs on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace tavlo::test
