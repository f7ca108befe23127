// gallery kit: every block of the interface kit on one 1150 × 680 page on
// the theme's window background: the symbols at 12 and 14 px, dropdown
// buttons in both forms (one capped; with --open dropdown the normal one's
// popup is open, its first row focused), a section header, menu rows,
// sliders, filter buttons, pill toggles, a key hint and letter chips.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "kit/Accent.h"
#include "kit/DropdownButton.h"
#include "kit/FilterMenuButton.h"
#include "kit/KeyboardHintButton.h"
#include "kit/KitStyle.h"
#include "kit/LetterChipsRow.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/PopoverSlider.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo::shot {
namespace {

// Draws the "kit" page and holds the helpers that the gallery's pages share. A request naming
// another page is handed to the maker registered as "gallery-" plus that name; "kit" itself is
// built here. Widgets become children of the page at fixed coordinates, while captions and symbols
// are painted by the page. Fonts are pinned first, because place() takes sizes from size hints
// once and no layout corrects them later. What needs a window on screen, such as the open
// dropdown, waits in afterShow.
constexpr int kSymbolColumns = 12;
constexpr int kCellWidth = 92;
constexpr int kCellHeight = 44;

// The kit's page: the captioned ground and the symbol grid.
class GalleryPage final : public CaptionedPage {
protected:
    // Captions and background come from the base class, the symbol grid from here; both read the
    // theme's colours at each paint.
    void paintEvent(QPaintEvent* event) override
    {
        // The base fills the whole page, so it has to run before the symbols are drawn. Its
        // painter is also gone by the time it returns, and a widget takes only one active painter
        // at a time.
        CaptionedPage::paintEvent(event);
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QStringList names = SymbolIcons::names();
        painter.setFont(UiFont::system(9));
        for (qsizetype i = 0; i < names.size(); ++i) {
            // The index runs along a row first: symbol 13 lands in column 1, row 1, at (112, 84).
            // Twelve columns end at x 1124, inside the 1150 px page. Three rows (36 names) end at
            // y 172; a fourth would run into the dropdown caption at 196.
            const QPoint cell(20 + static_cast<int>(i % kSymbolColumns) * kCellWidth,
                              40 + static_cast<int>(i / kSymbolColumns) * kCellHeight);
            SymbolIcons::draw(painter, cell + QPointF(10, 10), names[i], 12, SymbolWeight::regular, colors.textUntyped);
            SymbolIcons::draw(painter, cell + QPointF(32, 10), names[i], 14, SymbolWeight::regular, colors.textUntyped);
            painter.setPen(kit::withAlpha(colors.textUntyped, 0.55));
            // Text is elided to 88 px of the 92 px cell, so neighbouring names keep a gap. The
            // middle goes first, as symbol names often differ in their dotted endings.
            painter.drawText(QRectF(cell.x(), cell.y() + 20, kCellWidth - 4, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(painter.font()).elidedText(names[i], Qt::ElideMiddle, kCellWidth - 4));
        }
    }
};

// Passed to the dropdown buttons as a function, not as a finished widget: each call builds a new
// panel, so three buttons can share it. The rows get `close`; the slider does not.
QWidget* wordSetPanel(std::function<void()> close)
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new DropdownSectionHeader(QStringLiteral("WORD SET"), false));
    auto* top200 = new PopoverMenuItem(QStringLiteral("Top 200"), close);
    top200->setIcon(symbol("list.number"));
    top200->setChecked(true);
    column->addWidget(top200);
    auto* top1k = new PopoverMenuItem(QStringLiteral("Top 1000"), close);
    top1k->setIcon(symbol("list.number"));
    column->addWidget(top1k);
    auto* quotes = new PopoverMenuItem(QStringLiteral("Movie Quotes"), close);
    quotes->setIcon(symbol("quote.bubble"));
    column->addWidget(quotes);
    column->addWidget(new DropdownSectionHeader(QStringLiteral("VOLUME"), true));
    auto* slider = new PopoverSlider(0, 1, std::nullopt, Accent::color());
    slider->setValue(0.6);
    column->addWidget(slider);
    return panel;
}

const Registrar registrar({
    QStringLiteral("gallery"),
    QStringLiteral("kit [--open dropdown] | <page> (the pages of gallery-<page>)"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        // value(0) is an empty string when no page is named, so that case also takes this branch
        // and ends in the error below.
        if (const QString page = request.options.value(0); page != QLatin1String("kit")) {
            // Other pages register as "gallery-<page>" from files of their own.
            const auto& makers = views();
            // "gallery cards" looks for "gallery-cards" here. The request is passed on unchanged,
            // so the other maker still finds the page name as its first option.
            const auto other = std::find_if(makers.begin(), makers.end(), [&](const ShotMaker& maker) {
                return maker.name == QStringLiteral("gallery-") + page;
            });
            if (other != makers.end())
                return other->make(request, error);
            *error = QStringLiteral("gallery has no page ") + page;
            return {};
        }
        const QString open = optionValue(request.options, QStringLiteral("--open"));
        // An empty value counts as "not given"; anything else but "dropdown" is refused instead of
        // quietly giving the closed picture.
        if (!open.isEmpty() && open != QLatin1String("dropdown")) {
            *error = QStringLiteral("--open takes dropdown");
            return {};
        }
        // Must come before the first widget: sizes are taken from size hints as the widgets are
        // placed, and those depend on the fonts.
        pinGalleryFonts();

        auto page = std::make_unique<GalleryPage>();
        // The page is moved into the ShotView at the end, but the object itself stays where it is
        // on the heap. This pointer, and `dropdown` below, therefore stay valid afterwards.
        GalleryPage* p = page.get();
        const ThemeColors colors = kit::colors();
        p->caption(QStringLiteral("SYMBOLS (12 AND 14 PX)"), {20, 26});

        p->caption(QStringLiteral("DROPDOWN BUTTONS"), {20, 196});
        auto* dropdown = place(p,
                               new DropdownButton(symbol("map"), QStringLiteral("English"), ArrowEdge::bottom, false,
                                                  std::nullopt, wordSetPanel),
                               {20, 206});
        place(p,
              new DropdownButton(symbol("book"), QStringLiteral("The Adventures of Sherlock Holmes"), ArrowEdge::bottom,
                                 false, 140.0, wordSetPanel),
              {150, 206});
        place(p,
              new DropdownButton(symbol("textformat"), QStringLiteral("JetBrains Mono"), ArrowEdge::top, true,
                                 std::nullopt, wordSetPanel),
              {400, 210});

        p->caption(QStringLiteral("SECTION HEADER"), {380, 262});
        place(p, new DropdownSectionHeader(QStringLiteral("ADD TO THE LESSON"), true), {380, 268}, 240);

        p->caption(QStringLiteral("MENU ROWS"), {380, 320});
        struct Row {
            QString title;
            bool checked, disabled, hovered;
        };
        int y = 328;
        for (const Row& r :
             {Row{QStringLiteral("Checked"), true, false, false}, Row{QStringLiteral("Unchecked"), false, false, false},
              Row{QStringLiteral("Disabled"), false, true, false}, Row{QStringLiteral("Hovered"), false, false, true},
              Row{QStringLiteral("A title far too long to fit into the row's three hundred pixels"), false, false,
                  false}}) {
            // The row gets an empty callback, as nothing is pressed in a picture. place() has
            // already sized it, so its height can move `y` on to the next row.
            auto* row = place(p, new PopoverMenuItem(r.title, {}), {380, y}, 340);
            row->setChecked(r.checked);
            row->setDisabled(r.disabled);
            // No pointer is over the page, so the hovered look has to come from an enter event
            // sent by hand.
            if (r.hovered)
                hover(row);
            y += row->height() + 2;
        }

        p->caption(QStringLiteral("SLIDERS (0, 0.4, 1)"), {760, 262});
        // Pairs of slider value and y position, 24 px apart: both ends of the range and one value
        // between them.
        for (const auto& [value, at] : {std::pair{0.0, 272}, std::pair{0.4, 296}, std::pair{1.0, 320}}) {
            auto* slider = place(p, new PopoverSlider(0, 1, std::nullopt, Accent::color()), {760, at}, 180);
            slider->setValue(value);
        }

        p->caption(QStringLiteral("FILTER BUTTONS"), {760, 372});
        // All three filter buttons point at the page's own menu, so one action serves them all.
        p->menu.addAction(QStringLiteral("All stages"));
        place(p, new FilterMenuButton(QStringLiteral("All stages"), &p->menu), {760, 380});
        hover(place(p, new FilterMenuButton(QStringLiteral("Hovered"), &p->menu), {860, 380}));
        place(p, new FilterMenuButton(QStringLiteral("Disabled"), &p->menu), {950, 380})->setDisabled(true);

        p->caption(QStringLiteral("PILL TOGGLES"), {760, 432});
        // Set without the animation, so the picture cannot catch the toggle halfway.
        place(p, new PillToggle(QStringLiteral("On"), Accent::color()), {760, 442})->setCheckedWithoutAnimation(true);
        place(p, new PillToggle(QStringLiteral("Off"), Accent::color()), {800, 442});

        p->caption(QStringLiteral("KEY HINT"), {760, 492});
        place(p, new KeyboardHintButton(symbol("return"), QStringLiteral("Return"), QStringLiteral("continue"), 1, {}),
              {756, 500});

        p->caption(QStringLiteral("LETTER CHIPS"), {760, 552});
        auto* chips = new LetterChipsRow(
            {QStringLiteral("f"), QStringLiteral("j"), QStringLiteral("d"), QStringLiteral("k"), QStringLiteral(" ")},
            colors.keyBorder, colors.textUntyped, 13);
        chips->adjustSize();
        place(p, chips, {760, 560});

        ShotView view{std::move(page), QSize(1150, 680), {}};
        if (open == QLatin1String("dropdown")) {
            // Runs once the page is shown, since the popup is placed by its button on screen. The
            // popover is asked for only after setOpen and may be null, hence the check.
            view.afterShow = [dropdown] {
                dropdown->setOpen(true);
                if (PopoverWindow* popover = dropdown->popoverButton()->popover())
                    popover->focusFirstRow();
            };
        }
        return view;
    },
});

}  // namespace

// The size matches the one the pages put in their ShotView; their coordinates are absolute within
// it, so a change here means moving the widgets too.
CaptionedPage::CaptionedPage()
{
    resize(1150, 680);
}

// Each caption's point is the left end of its baseline, not a top corner: a caption at y 26 stands
// just above content that starts at y 34. caption() only appends to the list and asks for no
// repaint, so captions belong before the page is shown.
void CaptionedPage::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.fillRect(rect(), colors.windowBackground);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(UiFont::tracked(UiFont::system(10, QFont::DemiBold), 1));
    painter.setPen(kit::withAlpha(colors.textUntyped, 0.6));
    for (const auto& [text, at] : captions_)
        painter.drawText(at, text);
}

// The layout makes the panel a child of the box, which then deletes it. The size is fixed once,
// from the hint plus 6 px on each side (a 300 × 200 panel gives 312 × 212), so fill the panel
// before wrapping it.
PanelBox::PanelBox(QWidget* panel, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(panel);
    resize(sizeHint());
}

// Only the rounded shape is filled; outside the corners the page behind shows through.
void PanelBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, kit::colors().popoverBackground);
}

// The code fills both `language` and `languageCode`. The single word keeps the list from being
// empty.
WordSet shotWordSet(const QString& code, const QString& variant, std::optional<QString> type)
{
    WordSet s;
    s.language = code;
    s.languageCode = code;
    s.variant = variant;
    s.words = {QStringLiteral("word")};
    s.type = std::move(type);
    return s;
}

// Call it before building widgets. The size is in pixels, not points, so the screen's resolution
// does not scale it. Qt silently substitutes another family when DejaVu is not available, and
// sizes then differ between machines.
void pinGalleryFonts()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    UiFont::setMonospacedFamily(QStringLiteral("DejaVu Sans Mono"));
}

}  // namespace tavlo::shot
