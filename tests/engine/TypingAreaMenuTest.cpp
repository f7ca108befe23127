/*
 * Checks the typing area's context menu by filling a real QMenu and flattening it into strings
 * that can be compared whole. Each test changes the settings first, then builds the menu, then may
 * trigger an item and read the settings back. Items are looked up in the menu built last, so
 * entries() has to run before item(), and again when a test needs the menu to show a changed
 * setting.
 */
#include "TypingAreaFixture.h"
#include "diagnostics/DiagnosticRecorder.h"

#include <QMenu>

using namespace tavlo;

namespace {

class TypingAreaMenu : public test::TypingAreaTest {
protected:
    // The menu's entries: "-" for a divider, "[title]" for a section, the
    // item's text with "*" when checked and "~" when disabled.
    QStringList entries()
    {
        // A fresh menu each time keeps earlier entries out of the list; action pointers taken from
        // the previous menu must not be used after this.
        menu = std::make_unique<QMenu>();
        area->populateContextMenu(*menu);
        QStringList out;
        for (QAction* action : menu->actions()) {
            // QMenu makes a section as a separator that carries text, so only the text tells it
            // from a plain divider.
            if (action->isSeparator())
                out << (action->text().isEmpty() ? QStringLiteral("-")
                                                 : QLatin1Char('[') + action->text() + QLatin1Char(']'));
            else
                out << action->text() + (action->isChecked() ? QStringLiteral("*") : QString())
                           + (action->isEnabled() ? QString() : QStringLiteral("~"));
        }
        return out;
    }

    // Matches the bare text, without the "*" and "~" that entries() adds. A miss is recorded as a
    // failure and returns null, since ADD_FAILURE does not end the test.
    QAction* item(const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    int settingEvents() const
    {
        int n = 0;
        for (const DiagEvent& event : sink.events())
            n += event.code == QLatin1String("setting");
        return n;
    }

    RecordingDiagnosticSink sink;
    std::unique_ptr<QMenu> menu;
};

}  // namespace

TEST_F(TypingAreaMenu, FontsOfTheLanguageAndWordEmphasis)
{
    settings.setSelectedWordSetId(QStringLiteral("en_200"));
    settings.setSelectedFont(TypingFont::firaCode);
    settings.setWordEmphasis(true);
    EXPECT_EQ(entries(), (QStringList{"[Font]", "System Mono", "JetBrains Mono", "Fira Code*", "Cascadia Mono",
                                      "Victor Mono", "OpenDyslexic", "[Display]", "Word Emphasis*"}));
    // Russian takes OpenDyslexic off the list, while the chosen Fira Code stays checked.
    settings.setLanguage(Language::ru);
    settings.setWordEmphasis(false);
    EXPECT_EQ(entries(), (QStringList{"[Font]", "System Mono", "JetBrains Mono", "Fira Code*", "Cascadia Mono",
                                      "Victor Mono", "[Display]", "Word Emphasis"}));
    // A Word Emphasis preview counts.
    settings.setPreviewWordEmphasis(true);
    EXPECT_TRUE(entries().contains(QStringLiteral("Word Emphasis*")));
}

TEST_F(TypingAreaMenu, OpenDyslexicHasNoWordEmphasis)
{
    settings.setSelectedFont(TypingFont::openDyslexic);
    settings.setWordEmphasis(true);
    // The stored setting is still on, yet the item is unchecked and disabled and there is no bold
    // font. Changing the font below brings both back without setting emphasis again.
    EXPECT_EQ(entries().last(), QStringLiteral("Word Emphasis~"));
    EXPECT_FALSE(area->metrics().bold.has_value());
    settings.setSelectedFont(TypingFont::victorMono);
    EXPECT_EQ(entries().last(), QStringLiteral("Word Emphasis*"));
    EXPECT_TRUE(area->metrics().bold.has_value());
}

TEST_F(TypingAreaMenu, ChoosingSetsTheSettingsButTheCheckedFontChangesNothing)
{
    settings.setSelectedFont(TypingFont::jetBrainsMono);
    entries();
    // Drops whatever the font change above recorded, so the counts below cover the triggers alone:
    // 0 after the checked font, 1 after the new one.
    sink.clear();
    item(QStringLiteral("JetBrains Mono"))->trigger();
    EXPECT_EQ(settingEvents(), 0);

    item(QStringLiteral("Cascadia Mono"))->trigger();
    EXPECT_EQ(settings.selectedFont(), TypingFont::cascadiaMono);
    EXPECT_EQ(settingEvents(), 1);

    entries();
    item(QStringLiteral("Word Emphasis"))->trigger();
    EXPECT_TRUE(settings.wordEmphasis());
    // Rebuilt so that the second trigger starts from a checked item and turns the setting off.
    entries();
    item(QStringLiteral("Word Emphasis"))->trigger();
    EXPECT_FALSE(settings.wordEmphasis());
}

TEST_F(TypingAreaMenu, EditCustomTextOnlyForACustomText)
{
    QStringList edited;
    area->setEditCustomTextHandler([&](const QString& id) { edited << id; });
    settings.setSelectedWordSetId(QStringLiteral("en_1k"));
    EXPECT_EQ(entries().first(), QStringLiteral("[Font]"));

    // The preview wins over the selected en_1k, and its id is the one the handler receives.
    settings.setPreviewWordSetId(QStringLiteral("custom_0a1b"));
    const QStringList withText = entries();
    ASSERT_GE(withText.size(), 3);
    EXPECT_EQ(withText.mid(0, 3), (QStringList{"Edit Custom Text…", "-", "[Font]"}));
    QAction* edit = item(QStringLiteral("Edit Custom Text…"));
    EXPECT_EQ(edit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    edit->trigger();
    EXPECT_EQ(edited, QStringList{QStringLiteral("custom_0a1b")});
}
