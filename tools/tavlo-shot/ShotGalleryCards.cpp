// gallery cards: the display pieces of the statistics, results and learn
// screens on one 1150 × 680 page on the theme's window background: an info
// card body inline (icon variants, footer title, link), a section header
// with the prominent "i" (with --open info its physical-layout card is
// open), two dashboard cards (one hovered), tiles, stats labels, a section
// with a trailing control, a Markdown label, two flows, both empty states
// and the chart legend.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "kit/CardInfoButton.h"
#include "kit/ChartLegendView.h"
#include "kit/DashboardCard.h"
#include "kit/DropdownButton.h"
#include "kit/FilterMenuButton.h"
#include "kit/FlowLayout.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/StatTile.h"
#include "kit/StatsEmptyState.h"
#include "kit/StatsLabel.h"
#include "kit/StatsSection.h"
#include "kit/SymbolIcons.h"
#include "kit/TightAttributedLabel.h"
#include "kit/UiFont.h"
#include "settings/SpeedUnit.h"

#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace tavlo::shot {
namespace {

// Fills one page with the display pieces of three screens, using made-up values that bring out
// their variants. The helpers above the registrar build sample content; the registrar's function
// places it in three columns at fixed coordinates, as nothing here is laid out by the page itself.
// Pieces whose text wraps get a height computed for their width, the others take their size hint.
// The hover and the open info card depend on a shown window, so they are left to afterShow.
CardInfoContent sampleCard(const ThemeColors& colors)
{
    CardInfoContent card;
    card.title = QStringLiteral("How Progression Works");
    card.description = QStringLiteral("Each stage adds a few keys. Reach the goals below to move on; a stage "
                                      "you struggle with opens up after a while anyway.");
    card.variants = {
        {QStringLiteral("Unlock"), colors.successGreen, QStringLiteral("25 wpm at 95% accuracy"),
         QStringLiteral("star.fill")},
        {QStringLiteral("Soft unlock"), colors.accuracyMedium, QStringLiteral("after ten tries, whatever the speed"),
         QStringLiteral("target")},
        {QStringLiteral("Smart Drill"), colors.learnAccent, QStringLiteral("practises your weakest keys"),
         std::nullopt},
    };
    card.footerTitle = QStringLiteral("Tip");
    card.footer = QStringLiteral("Accuracy first: speed follows once the fingers know the way.");
    card.link = CardInfoContent::Link{QStringLiteral("Read more about the course"),
                                      QUrl(QStringLiteral("https://example.org/course"))};
    return card;
}

// KitText takes a function for its colour, not a colour. This one returns the captured copy, so
// the number keeps the colour it was made with.
QWidget* bigNumber(const QString& text, const QColor& color)
{
    return new KitText({{text, UiFont::system(30, QFont::Bold), [color] { return color; }}});
}

// Unlike bigNumber(), the colour is looked up in the theme each time KitText asks for it.
QWidget* smallCaption(const QString& text)
{
    return new KitText({{text, UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.5),
                         [] { return kit::colors().dashboardLabel; }}});
}

// Lays out a sentence word by word to show wrapping, centring and punctuation. The words are made
// without a parent; adding them to the flow makes them children of `box`. The caller sets the
// geometry, and so where the lines break.
QWidget* flowOfWords(QWidget* page)
{
    auto* box = new QWidget(page);
    auto* flow = new FlowLayout(5, 7, Qt::AlignHCenter, box);
    const QStringList tokens = {
        QStringLiteral("Rest"), QStringLiteral("your"), QStringLiteral("fingers"), QStringLiteral("on"),
        QStringLiteral("A"),    QStringLiteral("S"),    QStringLiteral("D"),       QStringLiteral("F"),
        QStringLiteral(","),    QStringLiteral("and"),  QStringLiteral("J"),       QStringLiteral("K"),
        QStringLiteral("L"),    QStringLiteral(";"),    QStringLiteral(","),       QStringLiteral("then"),
        QStringLiteral("feel"), QStringLiteral("the"),  QStringLiteral("bumps"),   QStringLiteral(".")};
    for (const QString& token : tokens) {
        // A single character counts as a key unless it is a comma or a full stop. "A" and ";" are
        // therefore bold and accented, while "," and "your" stay plain.
        const bool key = token.size() == 1 && token != QLatin1String(",") && token != QLatin1String(".");
        auto* word = new KitText({{token, UiFont::system(14, key ? QFont::Bold : QFont::Normal),
                                   [key] { return key ? kit::colors().learnAccent : kit::colors().textUntyped; }}});
        flow->addWidget(word);
        // Punctuation is marked to sit against the word before it; otherwise the normal word gap
        // would stand in front of every comma. ";" is a key here and keeps its gap.
        if (token == QLatin1String(",") || token == QLatin1String("."))
            flow->setHugsPrevious(word);
    }
    return box;
}

// Plain texts in a link colour, without any address behind them: only the wrapping from the
// leading edge is on show.
QWidget* flowOfLinks(QWidget* page)
{
    auto* box = new QWidget(page);
    auto* flow = new FlowLayout(8, 6, Qt::AlignLeading, box);
    for (const QString& name : {QStringLiteral("Phosphor Icons"), QStringLiteral("DejaVu Fonts"),
                                QStringLiteral("SQLite"), QStringLiteral("Qt"), QStringLiteral("JetBrains Mono"),
                                QStringLiteral("Word frequency lists"), QStringLiteral("zlib")})
        flow->addWidget(new KitText({{name, UiFont::system(12), [] { return QColor(88, 166, 255); }}}));
    return box;
}

// The name is what "gallery cards" resolves to, since the gallery's own maker puts "gallery-"
// before the page name. Renaming it breaks that route.
const Registrar registrar({
    QStringLiteral("gallery-cards"),
    QStringLiteral("[--open info] (as: gallery cards)"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const QString open = optionValue(request.options, QStringLiteral("--open"));
        // No value means the closed picture. Any other word but "info" is an error, so a typo does
        // not pass for a valid shot.
        if (!open.isEmpty() && open != QLatin1String("info")) {
            *error = QStringLiteral("--open takes info");
            return {};
        }
        // Needed before the first widget, because every size below is measured with the current
        // fonts.
        pinGalleryFonts();
        auto page = std::make_unique<CaptionedPage>();
        // `p` outlives the move of `page` into the ShotView, which hands over ownership but leaves
        // the object in place. The widgets below take it as their parent, so the page deletes
        // them.
        CaptionedPage* p = page.get();
        const ThemeColors colors = kit::colors();

        // Column one: the card body inline, then the empty states.
        p->caption(QStringLiteral("INFO CARD BODY"), {20, 26});
        // The body stands directly on the page, without a popover around it, so it has to be given
        // its own size.
        auto* body = new CardInfoPopoverBody(sampleCard(colors), p);
        body->move(20, 34);
        body->resize(body->sizeHint());

        p->caption(QStringLiteral("EMPTY STATES"), {20, 470});
        auto* large = new StatsEmptyState(symbol("chart.xyaxis.line"), QStringLiteral("No sessions yet"),
                                          QStringLiteral("Finish a session to see your progress."),
                                          StatsEmptyState::Size::large, std::nullopt, p);
        // The text wraps, so its height is asked for at exactly 200 px; the size hint may assume
        // another width and cut off or waste lines.
        large->setGeometry(20, 486, 200, large->heightForWidth(200));
        auto* compact = new StatsEmptyState(symbol("keyboard"), QStringLiteral("No typos"), std::nullopt,
                                            StatsEmptyState::Size::compact, colors.successGreen, p);
        compact->setGeometry(230, 500, 120, compact->heightForWidth(120));

        // Column two: cards, tiles, labels, a section and the Markdown label.
        p->caption(QStringLiteral("DASHBOARD CARDS"), {380, 26});
        CardInfoContent streak;
        streak.title = QStringLiteral("Streak");
        streak.description = QStringLiteral("Days in a row with at least one session.");
        // This card carries info content and the next one none, so both forms are seen side by
        // side.
        auto* card = new DashboardCard(bigNumber(QStringLiteral("12"), colors.dashboardPrimary),
                                       smallCaption(QStringLiteral("DAY STREAK")), streak, p);
        card->setGeometry(380, 34, 175, 110);
        auto* hovered = new DashboardCard(bigNumber(QStringLiteral("64"), colors.dashboardPrimary),
                                          smallCaption(QStringLiteral("BEST WPM")), std::nullopt, p);
        // The column runs from x 380 to 740. Two cards of 175 px and a gap of 10 px fill those 360
        // px; the three tiles below do the same with 112, 128 and 104 px and gaps of 8.
        hovered->setGeometry(565, 34, 175, 110);

        p->caption(QStringLiteral("TILES (MEDIUM, LARGE, MEDIUM AT 0.9)"), {380, 166});
        CardInfoContent consistency;
        consistency.title = QStringLiteral("Consistency");
        consistency.description = QStringLiteral("How even your speed was.");
        (new StatTile(QStringLiteral("TIME TODAY"), QStringLiteral("1h 20m"), StatTile::Size::medium,
                      colors.dashboardPrimary, colors.dashboardLabel, std::nullopt, 1, p))
            ->setGeometry(380, 174, 112, 96);
        (new StatTile(QStringLiteral("ACCURACY"), QStringLiteral("98.5%"), StatTile::Size::large, colors.accuracyGood,
                      colors.dashboardLabel, consistency, 1, p))
            ->setGeometry(500, 174, 128, 96);
        (new StatTile(QStringLiteral("A CAPTION TOO LONG FOR THE TILE"), QStringLiteral("1234567 wpm"),
                      StatTile::Size::medium, colors.dashboardPrimary, colors.dashboardLabel, std::nullopt, 0.9, p))
            ->setGeometry(636, 174, 104, 96);

        p->caption(QStringLiteral("STATS LABELS (BELOW, ABOVE, CPM, ACCURACY ONLY)"), {380, 292});
        // The labels differ in width, so each one starts 24 px after the end of the last. place()
        // sizes a label at once, which makes width() usable right away.
        int x = 380;
        // The values include edge cases: 99.96 would become 100.0 if rounded to one decimal, next
        // to a true 100, and the last entry has no speed at all.
        for (const StatsLabel::Values& values : {StatsLabel::Values{22, 93.44, true, true, SpeedUnit::wpm, true},
                                                 StatsLabel::Values{41, 99.96, false, false, SpeedUnit::wpm, true},
                                                 StatsLabel::Values{40, 100, false, false, SpeedUnit::cpm, true},
                                                 StatsLabel::Values{0, 97.26, false, true, SpeedUnit::wpm, false}}) {
            auto* label = place(p, new StatsLabel(values), {x, 302});
            x += label->width() + 24;
        }

        p->caption(QStringLiteral("SECTION WITH A TRAILING CONTROL"), {380, 342});
        p->menu.addAction(QStringLiteral("Last 30 days"));
        // The section receives two widgets: the filter button as its trailing control and a legend
        // as its content. The button uses the page's own menu, filled just above.
        auto* section = new StatsSection(LocalizedKey{"stats.period.month", "30 Days"}, 0.8, 8,
                                         new FilterMenuButton(QStringLiteral("Last 30 days"), &p->menu),
                                         new ChartLegendView(SpeedUnit::wpm), p);
        section->setGeometry(380, 350, 360, section->sizeHint().height());

        p->caption(QStringLiteral("MARKDOWN LABEL"), {380, 436});
        // The sample covers bold, emphasis, code and a link, and its blank lines make three
        // paragraphs, so spacing between them shows as well.
        auto* markdown = new TightAttributedLabel(
            QStringLiteral("**Smart Drill** now picks the keys you miss most, with *gentler* pacing.\n\n"
                           "Run `tavlo --reset` to start over; nothing else changes.\n\n"
                           "Read the [release notes](https://example.org/notes) for the rest."),
            1.35, 12, QFont::Normal, colors.textUntyped, QColor(88, 166, 255), colors.learnAccent, p);
        // Three wrapped paragraphs have no natural height; it follows from the 360 px width.
        markdown->setGeometry(380, 446, 360, markdown->heightForWidth(360));

        // Column three: the prominent "i", flows and the legend.
        p->caption(QStringLiteral("SECTION HEADER WITH INFO"), {780, 26});
        auto* header = place(p, new DropdownSectionHeader(QStringLiteral("PHYSICAL LAYOUT"), false), {772, 34}, 200);
        header->setInfo(CardInfoContent::physicalLayoutInfo());
        // place() measured the header before it had its info button. The height is taken again now
        // that the content has changed, with the width kept at 200.
        header->resize(200, header->sizeHint().height());

        p->caption(QStringLiteral("FLOW, CENTRED, HUGGING PUNCTUATION"), {780, 430});
        // 240 px is too narrow for the whole sentence, which forces the line breaks the caption is
        // about.
        flowOfWords(p)->setGeometry(780, 440, 240, 80);
        p->caption(QStringLiteral("FLOW OF LINKS, LEADING"), {780, 540});
        flowOfLinks(p)->setGeometry(780, 550, 300, 50);

        p->caption(QStringLiteral("CHART LEGEND (CPM)"), {780, 624});
        place(p, new ChartLegendView(SpeedUnit::cpm), {780, 634});

        ShotView view{std::move(page), QSize(1150, 680), {}};
        const bool openInfo = open == QLatin1String("info");
        // The two widgets are captured as plain pointers; they belong to the page and live as long
        // as it does. The hover is sent in either case, so both pictures show the second card
        // hovered.
        view.afterShow = [hovered, header, openInfo] {
            // The card's hover eases in; the picture waits for its end.
            hover(hovered);
            // An event loop is used instead of a sleep, because the animation advances only while
            // events are processed. The extra 100 ms leave room for its last frame.
            QEventLoop settle;
            QTimer::singleShot(DashboardCardFrame::kTintMilliseconds + 100, &settle, &QEventLoop::quit);
            settle.exec();
            // Opened only after the wait, so the popup appears over a page that has stopped
            // changing.
            if (openInfo)
                header->infoButton()->setOpen(true);
        };
        return view;
    },
});

}  // namespace
}  // namespace tavlo::shot
