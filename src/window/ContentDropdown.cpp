/*
 * Shows the current practice content on a toolbar button and builds the three-column panel behind
 * it: word sets, add-on switches and custom texts. A click in the panel writes the settings model,
 * whose change signals come back to refresh the button, update a switch or rebuild the panel body.
 * Button and panel read the same models through the small query methods, so they agree on the
 * selected text and on whether the add-ons are off. The settings, word lists and text store are
 * held by reference and must outlive the widget.
 */
#include "window/ContentDropdown.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "kit/Accent.h"
#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/KitStyle.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "text/WordListProvider.h"
#include "window/toolbar/MyTextsSection.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {

namespace {

constexpr int kSymbolFrame = 16;
constexpr qreal kDisabledOpacity = 0.3;

// The glyph ("12", "Aa", ".?") or the Smart Drill symbol of a switch row.
class RowGlyph final : public QWidget {
public:
    // The fixed policy keeps the glyph at its size hint, so a narrow row takes the space from the
    // label instead.
    RowGlyph(QString glyph, bool isSymbol, QWidget* parent)
        : QWidget(parent), glyph_(std::move(glyph)), isSymbol_(isSymbol)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        if (isSymbol_)
            return QSize(kSymbolFrame, kSymbolFrame);
        // Rounds up, as a width of 16.2 cut to 16 would clip the last glyph.
        const QFontMetricsF metrics(UiFont::system(14));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(glyph_))),
                     static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read at each paint, so a changed palette shows with the next repaint.
        const QColor color = kit::colors().textUntyped;
        if (isSymbol_) {
            SymbolIcons::draw(painter, QRectF(rect()).center(), glyph_, 13, SymbolWeight::regular, color);
            return;
        }
        painter.setFont(UiFont::system(14));
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, glyph_);
    }

private:
    QString glyph_;
    bool isSymbol_;
};

// A row's label: 14 px, textUntyped, one line.
class RowLabel final : public QWidget {
public:
    RowLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
    {
        // Only the width may give way: Preferred lets the layout shrink or stretch the label,
        // while its height stays that of one text line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(UiFont::system(14));
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                     static_cast<int>(std::ceil(metrics.height())));
    }
    // A minimum width of 0 lets the row become narrower than its text; without it a long
    // translation would push against the fixed column width.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(UiFont::system(14));
        painter.setPen(kit::colors().textUntyped);
        // Shortens the text to the width at hand with an ellipsis at the end. When the label has
        // its full size hint the text stays whole.
        const QString shown = painter.fontMetrics().elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString text_;
};

}  // namespace

// ---- switch row

ContentToggleRow::ContentToggleRow(QString glyph, bool glyphIsSymbol, QString label, Binding binding,
                                   bool addOnsDisabled, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), addOnsDisabled_(addOnsDisabled)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(8);
    layout->addWidget(new RowGlyph(std::move(glyph), glyphIsSymbol, this), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the label all spare width, which puts the switches of all rows at the
    // right edge, one below the other.
    layout->addWidget(new RowLabel(std::move(label), this), 1, Qt::AlignVCenter);
    layout->addSpacing(4);
    toggle_ = new PillToggle(QString(), Accent::color(), QSize(28, 16), this);
    layout->addWidget(toggle_, 0, Qt::AlignVCenter);
    // Runs before toggled is connected, so showing the first state can't write back to the
    // setting. With the add-ons off it shows off even if the setting holds true.
    toggle_->setCheckedWithoutAnimation(!addOnsDisabled_ && binding_.get());
    if (addOnsDisabled_) {
        // A constant off that takes no click; the setting keeps its value.
        toggle_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring the mouse doesn't stop the keyboard; without this the Tab key could still reach
        // the switch.
        toggle_->setFocusPolicy(Qt::NoFocus);
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(kDisabledOpacity);
        // The effect dims glyph, label and switch together, and the row takes ownership of it.
        setGraphicsEffect(dim);
    }
    // Covers a switch turned on from code while the add-ons are off: it goes back to off and the
    // setting isn't written.
    connect(toggle_, &PillToggle::toggled, this, [this](bool checked) {
        if (addOnsDisabled_) {
            toggle_->setCheckedWithoutAnimation(false);
            return;
        }
        binding_.set(checked);
    });
}

void ContentToggleRow::refresh()
{
    const bool shown = !addOnsDisabled_ && binding_.get();
    // Ends the round trip of a click: the switch writes the setting, its change signal calls
    // refresh, and the two values are already equal. Without the test each round would set the
    // switch again.
    if (toggle_->isChecked() != shown)
        toggle_->setChecked(shown);
}

// ---- dropdown

ContentDropdown::ContentDropdown(AppViewModel& settings, WordListProvider& wordLists, CustomTextStore& customTexts,
                                 QWidget* parent)
    : QWidget(parent), settings_(settings), wordLists_(wordLists), customTexts_(customTexts)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button calls this function for its panel and hands in `close`, which is passed down to
    // the items that dismiss the panel.
    button_ = new DropdownButton(
        symbol("book"), buttonLabel(), ArrowEdge::bottom, false, std::nullopt,
        [this](std::function<void()> close) { return buildPanel(close); }, this);
    button_->setObjectName(QStringLiteral("content"));
    layout->addWidget(button_);
    // The button was made with the book icon and no width limit; this corrects both if a custom
    // text is selected at the start.
    refreshButton();
    // The label depends on all of these: the selected id, the sets of the language, the text's
    // name and progress, and the interface language. Each signal simply redoes the whole button.
    connect(&settings, &AppViewModel::selectedWordSetIdChanged, this, &ContentDropdown::refreshButton);
    connect(&settings, &AppViewModel::languageChanged, this, &ContentDropdown::refreshButton);
    connect(&wordLists, &WordListProvider::allWordSetsChanged, this, &ContentDropdown::refreshButton);
    connect(&customTexts, &CustomTextStore::entriesChanged, this, &ContentDropdown::refreshButton);
    connect(&customTexts, &CustomTextStore::activeProfileIdChanged, this, &ContentDropdown::refreshButton);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &ContentDropdown::refreshButton);
}

QList<WordSet> ContentDropdown::languageWordSets() const
{
    return wordLists_.wordSets(settings_.language().rawValue());
}

std::optional<CustomText> ContentDropdown::selectedText() const
{
    // Empty when a word set is selected, which is how the rest of the class tells the two kinds of
    // content apart.
    return selectedCustomText(settings_.selectedWordSetId(), customTexts_);
}

bool ContentDropdown::addOnsDisabled() const
{
    return contentAddOnsDisabled(settings_.selectedWordSetId(), wordLists_, selectedText().has_value());
}

QString ContentDropdown::buttonLabel() const
{
    return contentButtonLabel(settings_.selectedWordSetId(), selectedText(), languageWordSets());
}

QList<CustomText> ContentDropdown::languageTexts() const
{
    const QString code = settings_.language().rawValue();
    QList<CustomText> texts;
    // A text without a language fits every language. With "en" as typing language, texts marked
    // "en" and unmarked ones are listed, and one marked "fr" is left out.
    for (const CustomText& text : customTexts_.practiceSources())
        if (!text.languageCode || *text.languageCode == code)
            texts.append(text);
    return texts;
}

// Measures the names the columns list at this moment, so the result can change with the language,
// the word sets or the texts.
ContentColumnWidths ContentDropdown::columnWidths() const
{
    QStringList setNames;
    for (const WordSet& set : languageWordSets())
        setNames.append(set.displayName());
    QStringList textNames;
    for (const CustomText& text : languageTexts())
        textNames.append(text.name);
    return contentColumnWidths(setNames, textNames);
}

void ContentDropdown::selectWordSet(const QString& id, const std::function<void()>& close)
{
    // The setting is written before the panel closes. An empty `close` is allowed and leaves the
    // panel as it is.
    settings_.setSelectedWordSetId(id);
    if (close)
        close();
}

void ContentDropdown::refreshButton()
{
    const bool custom = selectedText().has_value();
    button_->setIcon(custom ? symbol("doc.text") : symbol("book"));
    // A text's name can have any length, so it is capped; passing no value lifts the cap again on
    // the way back to a word set.
    button_->setLabelMaxWidth(custom ? std::optional<qreal>(kCustomLabelMaxWidth) : std::nullopt);
    button_->setLabel(buttonLabel());
}

QWidget* ContentDropdown::buildPanel(const std::function<void()>& close)
{
    // The texts are requested when a panel is built, not in the constructor. Once they are loaded,
    // later openings skip this.
    if (!customTexts_.isLoaded())
        customTexts_.loadInBackground();
    // Captures `close` by value, because the body is built again after this method has returned
    // and the reference would be dead by then.
    auto* panel = new RebuildingPanel([this, close] { return buildBody(close); });
    // Rebuilds happen for changes that alter the rows themselves or whether the add-ons are off.
    // The add-on settings aren't among them: each switch row follows its own signal, so a click
    // doesn't replace the row under the pointer.
    panel->rebuildOn(&settings_, &AppViewModel::languageChanged);
    panel->rebuildOn(&settings_, &AppViewModel::selectedWordSetIdChanged);
    panel->rebuildOn(&wordLists_, &WordListProvider::allWordSetsChanged);
    // The custom texts section follows the store's entries itself, keeping
    // its "more" state.
    panel->rebuildOn(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged);
    return panel;
}

QWidget* ContentDropdown::buildBody(const std::function<void()>& close)
{
    const ContentColumnWidths widths = columnWidths();
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 11);
    row->setSpacing(0);
    QWidget* wordSets = buildWordSetColumn(close, body);
    // Both left columns get a fixed width for the life of this body; a change of language or word
    // sets makes a new body with new widths.
    wordSets->setFixedWidth(widths.wordSet);
    row->addWidget(wordSets, 0, Qt::AlignTop);
    row->addWidget(new PanelRule(Qt::Vertical, 4, 4, body));
    QWidget* addOns = buildAddToLessonColumn(body);
    addOns->setFixedWidth(widths.addToLesson);
    row->addWidget(addOns, 0, Qt::AlignTop);
    row->addWidget(new PanelRule(Qt::Vertical, 4, 4, body));
    // Added without a top alignment, unlike the other two columns, so the section can use the full
    // height of the panel.
    row->addWidget(buildMyTextsSection(close, body));
    return body;
}

QWidget* ContentDropdown::buildWordSetColumn(const std::function<void()>& close, QWidget* parent)
{
    QVBoxLayout* stack = nullptr;
    // panelColumn hands back the column widget and, through `stack`, the layout that takes its
    // rows.
    QWidget* widget = panelColumn(parent, &stack);
    widget->setObjectName(QStringLiteral("wordSets"));
    const QList<WordSet> sets = languageWordSets();
    auto* header = new DropdownSectionHeader(contentSectionWordSet(), false, widget);
    header->setInfo(wordSetInfo(sets));
    stack->addWidget(header);
    const QString selected = settings_.selectedWordSetId();
    for (const WordSet& set : sets) {
        auto* item = new PopoverMenuItem(
            set.displayName(), [this, id = set.id(), close] { selectWordSet(id, close); }, widget);
        item->setObjectName(set.id());
        item->setIcon(WordListProvider::isQuotesSet(set) ? symbol("quote.bubble") : symbol("list.number"));
        // While a custom text is selected its id matches no set, so no item in this column is
        // checked.
        item->setChecked(set.id() == selected);
        stack->addWidget(item);
    }
    return widget;
}

QWidget* ContentDropdown::buildAddToLessonColumn(QWidget* parent)
{
    QVBoxLayout* stack = nullptr;
    QWidget* widget = panelColumn(parent, &stack);
    widget->setObjectName(QStringLiteral("addToLesson"));
    // Read once for all rows. That is enough because selecting other content rebuilds the body,
    // and the rows with it.
    const bool disabled = addOnsDisabled();
    auto* header = new DropdownSectionHeader(contentSectionAddToLesson(), false, widget);
    header->setInfo(addToLessonInfo(settings_.language().rawValue()));
    stack->addWidget(header);

    // The row lambdas capture this reference and so refer to the settings model itself, not to a
    // local; they stay valid after the method returns.
    AppViewModel& s = settings_;
    const auto addRow = [&](const char* name, const QString& glyph, bool isSymbol, const QString& label,
                            ContentToggleRow::Binding binding, auto changed) {
        auto* row = new ContentToggleRow(glyph, isSymbol, label, std::move(binding), disabled, widget);
        row->setObjectName(QString::fromLatin1(name));
        // The row is the receiver, so Qt drops the connection when a rebuild deletes the row.
        connect(&s, changed, row, &ContentToggleRow::refresh);
        stack->addWidget(row);
    };
    addRow("numbers", QStringLiteral("12"), false, contentNumbersLabel(),
           {[&s] { return s.numbersEnabled(); }, [&s](bool on) { s.setNumbersEnabled(on); }},
           &AppViewModel::numbersEnabledChanged);
    addRow("capitals", QStringLiteral("Aa"), false, contentCapitalsLabel(),
           {[&s] { return s.capitalsEnabled(); }, [&s](bool on) { s.setCapitalsEnabled(on); }},
           &AppViewModel::capitalsEnabledChanged);
    addRow("punctuation", QStringLiteral(".?"), false, contentPunctuationLabel(),
           {[&s] { return s.punctuationEnabled(); }, [&s](bool on) { s.setPunctuationEnabled(on); }},
           &AppViewModel::punctuationEnabledChanged);
    stack->addWidget(new PanelRule(Qt::Horizontal, 8, 8, widget));
    auto* drillHeader = new DropdownSectionHeader(contentSectionSmartDrill(), false, widget);
    drillHeader->setInfo(smartDrillInfo());
    stack->addWidget(drillHeader);
    // Has its own heading but goes through the same addRow, so Smart Drill is switched off
    // together with the three add-ons.
    addRow("smartDrill", symbol("target"), true, contentSmartDrillLabel(),
           {[&s] { return s.smartDrillEnabled(); }, [&s](bool on) { s.setSmartDrillEnabled(on); }},
           &AppViewModel::smartDrillEnabledChanged);
    return widget;
}

QWidget* ContentDropdown::buildMyTextsSection(const std::function<void()>& close, QWidget* parent)
{
    auto* section = new MyTextsSection(settings_, customTexts_, {close, openWindow_, {}}, parent);
    section->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A rule and not a number: the section follows the text entries without a rebuild of the body,
    // and a new longest name needs a new width.
    section->setWidthRule([this] { return columnWidths().customTexts; });
    return section;
}

}  // namespace tavlo
