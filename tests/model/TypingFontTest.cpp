/*
 * Guards the font list, the exact raw values, the fonts offered per language and the displayed
 * names. The last test swaps the process-wide text lookup and resets it at the end.
 */
#include "model/TypingFont.h"
#include "platform/Localized.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(TypingFont, RawValuesAreExact)
{
    const auto& all = TypingFont::allCases();
    // Stops the test on a different size, since the loop below indexes six entries. Their order
    // must match the list of raw values.
    ASSERT_EQ(all.size(), 6);
    const char* raws[] = {"System Mono", "JetBrains Mono", "Fira Code", "Cascadia Mono", "Victor Mono", "OpenDyslexic"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].rawValue(), QString::fromLatin1(raws[i]));
        EXPECT_EQ(TypingFont::fromRawValue(QString::fromLatin1(raws[i])), all[i]);
    }
    EXPECT_EQ(TypingFont::fromRawValue(QStringLiteral("System Mono")), TypingFont::systemMono);
    for (const char* other : {"system mono", "SystemMono", "System Mono ", "Open Dyslexic", ""})
        EXPECT_EQ(TypingFont::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(TypingFont, OpenDyslexicIsNotOfferedForGreekAndCyrillic)
{
    const QList<TypingFont> five{TypingFont::systemMono, TypingFont::jetBrainsMono, TypingFont::firaCode,
                                 TypingFont::cascadiaMono, TypingFont::victorMono};
    // Runs over every language, so a newly added one is expected to offer all fonts unless it is
    // named in the condition below.
    for (Language language : Language::allCases()) {
        const bool five_ = language == Language::ru || language == Language::gr || language == Language::bg
                           || language == Language::ua;
        EXPECT_EQ(TypingFont::availableFonts(language), five_ ? five : TypingFont::allCases())
            << language.rawValue().toStdString();
    }
    EXPECT_EQ(TypingFont::availableFonts(Language::en).last(), TypingFont::openDyslexic);
}

TEST(TypingFont, DisplayNames)
{
    EXPECT_EQ(TypingFont(TypingFont::systemMono).displayName(), QStringLiteral("System Mono"));
    EXPECT_EQ(TypingFont(TypingFont::firaCode).displayName(), QStringLiteral("Fira Code"));
    // Wrapping the key in brackets shows which names go through the lookup: System Mono does,
    // whereas OpenDyslexic stays as it is.
    setLocalizedLookup(
        [](const QString& key, const QString&) { return QStringLiteral("[") + key + QStringLiteral("]"); });
    EXPECT_EQ(TypingFont(TypingFont::systemMono).displayName(), QStringLiteral("[statusbar.font.systemMono]"));
    EXPECT_EQ(TypingFont(TypingFont::openDyslexic).displayName(), QStringLiteral("OpenDyslexic"));
    // Without this reset, later tests in the same process would see bracketed keys instead of the
    // built-in names.
    setLocalizedLookup(nullptr);
}
