/*
 * Checks that two CardInfoContent values compare equal only when their contents match, nested
 * variants and link included. Each case copies one filled base and changes a single field, so a
 * failure points to the field that the comparison misses.
 */
#include "model/CardInfoContent.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(CardInfoContent, EqualOnlyWhenEveryFieldVariantAndLinkAre)
{
    CardInfoContent base;
    base.title = QStringLiteral("Word Set");
    base.description = QStringLiteral("What you type.");
    base.variants = {
        {QStringLiteral("ANSI"), QColor(10, 20, 30), QStringLiteral("wide Return"), std::nullopt},
        {QStringLiteral("ISO"), QColor(10, 20, 30), QStringLiteral("tall Return"), QStringLiteral("star")}};
    base.footer = QStringLiteral("Not sure?");
    base.link = CardInfoContent::Link{QStringLiteral("More"), QUrl(QStringLiteral("https://example.org/a"))};
    EXPECT_EQ(base, base);

    CardInfoContent colour = base;
    // Changes blue from 30 to 31 in the second variant, so comparing just the first variant or the
    // list sizes would not be enough.
    colour.variants[1].color = QColor(10, 20, 31);
    EXPECT_NE(base, colour);

    CardInfoContent icon = base;
    // This variant had no icon in the base, so an unset optional is compared with a set one.
    icon.variants[0].icon = QStringLiteral("star");
    EXPECT_NE(base, icon);

    CardInfoContent url = base;
    url.link->url = QUrl(QStringLiteral("https://example.org/b"));
    EXPECT_NE(base, url);

    CardInfoContent noLink = base;
    noLink.link.reset();
    EXPECT_NE(base, noLink);

    CardInfoContent footerTitle = base;
    footerTitle.footerTitle = QStringLiteral("Tip");
    EXPECT_NE(base, footerTitle);
}
