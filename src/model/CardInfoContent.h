#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace tavlo {

enum class SpeedUnit;  // settings/SpeedUnit.h

// What an information popover explains: a title, a paragraph, labelled
// variants and an optional closing paragraph with its heading and a web
// link. A plain value; callers fill it from localized texts and the colours
// of the theme in force when they build it, so a card keeps the colours it
// was built with.
struct CardInfoContent {
    struct Variant {
        QString label;
        QColor color;
        QString description;
        // A symbol name ("lock.open.fill"); the icon table of the shared
        // components maps it to an image. Absent: a filled dot.
        std::optional<QString> icon;

        bool operator==(const Variant&) const = default;
    };
    struct Link {
        QString title;
        QUrl url;

        bool operator==(const Link&) const = default;
    };

    QString title;
    QString description;
    QList<Variant> variants;
    std::optional<QString> footer;
    std::optional<QString> footerTitle;  // shown only with a footer
    std::optional<Link> link;

    bool operator==(const CardInfoContent&) const = default;

    // ---- the learn course's cards (learn/CourseInfoCards.cpp)

    // "How Progression Works": the unlock goals in the given unit.
    static CardInfoContent courseInfo(SpeedUnit unit);
    // "Final Test": its three tiers in the given unit.
    static CardInfoContent graduateInfo(SpeedUnit unit);

    // ---- the statistics screen's trend cards (stats/StatsInfoCards.cpp)

    static CardInfoContent skillScoreInfo();
    static CardInfoContent progressInfo();
    static CardInfoContent stabilityInfo();
    static CardInfoContent timeLoggedInfo();
    static CardInfoContent dailyAverageInfo();

    // ---- the statistics screen's streak cards (stats/StatsInfoCards.cpp);
    // only the day streak has variants: its three colour bands, low to high.

    static CardInfoContent dayStreakInfo();
    static CardInfoContent bestStreakInfo();
    static CardInfoContent activeDaysInfo();
    static CardInfoContent bestDayInfo();

    // ---- shared cards (settings/PhysicalLayoutInfo.cpp)

    // ANSI and ISO keyboard shapes, for the layout dropdown. It has no link:
    // the help page it would name is not ours to pick.
    static CardInfoContent physicalLayoutInfo();

    // ---- the library window's card (customtext/CustomTextCleanupInfo.cpp)

    // "Cleanup": what an import does to a text, and the headings switch.
    static CardInfoContent customTextCleanupInfo();
};

}  // namespace tavlo
