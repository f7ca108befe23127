// Two computers edit one text's words before either has seen the other's
// edit; the earlier words are kept as a text of their own, named after how
// they open. That name carries none of the controls and lone format
// characters the words may hold (the cleaned text's paragraph marks, or
// whatever another computer's record brought), and every computer names it
// alike.
#include "TextSyncHomes.h"

#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kNamesA = QStringLiteral("6a6a6a6a-0000-4000-8000-0000000000d1");
const QString kNamesB = QStringLiteral("6b6b6b6b-0000-4000-8000-0000000000d2");

// The code points of `name` that lay out as nothing, or turn what follows.
QStringList invisibleIn(const QString& name)
{
    QStringList found;
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            found.append(QStringLiteral("U+%1").arg(qulonglong(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    return found;
}

// The texts of `home`'s library other than `ids`, by name.
QStringList keptNames(TextHome& home, const QStringList& ids)
{
    QStringList names;
    for (const CustomText& text : home.store->entries()) {
        if (!text.isDeleted() && !ids.contains(text.id))
            names.append(text.name);
    }
    return names;
}

TEST(NamesWithoutControls, AKeptCopyIsNamedByItsWordsWithoutTheirControls)
{
    struct Case {
        const char* name;
        QString losingWords;
        QString opening;
    };
    const Case cases[] = {
        {"paragraph marks",
         QStringLiteral("Mountain Notes\u200B ")
             + QStringLiteral("Valley above the river and the pines.\u200B ").repeated(10),
         QStringLiteral("Mountain Notes Valley above the…")},
        {"an override, an escape, a bell and a NUL",
         QStringLiteral("\u202ERed\u001B[31m alert\u0007 in") + QChar(0)
             + QStringLiteral(" the harbour tonight, all hands on deck. ").repeated(10),
         QStringLiteral("Red[31m alert in the harbour…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        ManualClock clockA{1'700'000'000.0};
        ManualClock clockB{1'700'000'000.0};
        TextHome a(clockA, home.path(), kNamesA);
        TextHome b(clockB, home.path(), kNamesB);
        const auto [text, other] = startWithDraftAndOther(a, b);
        a.store->saveCleanedText(text.id, c.losingWords);
        a.letTheKickSend();
        clockA.advance(10);
        clockB.advance(10);
        b.store->saveCleanedText(text.id, QStringLiteral("orchard ").repeated(60).trimmed());
        b.letTheKickSend();
        syncBoth(a, b);
        syncBoth(a, b);

        const QStringList onA = keptNames(a, {text.id, other.id});
        ASSERT_EQ(onA.size(), 1) << qPrintable(onA.join(u'\n'));
        EXPECT_EQ(keptNames(b, {text.id, other.id}), onA) << "named alike on both";
        EXPECT_EQ(invisibleIn(onA[0]), QStringList()) << qPrintable(onA[0]);
        EXPECT_TRUE(onA[0].startsWith(c.opening + QStringLiteral(" (other version "))) << qPrintable(onA[0]);
    }
}

}  // namespace
}  // namespace tavlo::test
