/*
 * Builds a column of custom text rows and carries out their clicks. rebuildRows makes all the rows
 * from the settings and the store; it runs at construction, when the store's entries or active
 * profile change, and after expand. select and openLibrary write to the shared models and use the
 * given actions to close the popover or open a window. The header stays outside rows_, so it
 * survives each rebuild.
 */
#include "window/toolbar/MyTextsSection.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "kit/DropdownButton.h"
#include "kit/DropdownPanel.h"
#include "kit/PopoverMenuItem.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "window/toolbar/ToolbarRules.h"

#include <QVBoxLayout>

namespace tavlo {

MyTextsSection::MyTextsSection(AppViewModel& settings, CustomTextStore& store, MyTextsActions actions, QWidget* parent)
    : QWidget(parent), settings_(settings), store_(store), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("customTexts"));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(2);
    stack_->setAlignment(Qt::AlignTop);
    auto* header = new DropdownSectionHeader(
        localized(QStringLiteral("toolbar.section.myTexts"), QStringLiteral("CUSTOM TEXTS")), false, this);
    header->setInfo(info());
    stack_->addWidget(header);
    rebuildRows();
    connect(&store, &CustomTextStore::entriesChanged, this, &MyTextsSection::rebuildRows);
    connect(&store, &CustomTextStore::activeProfileIdChanged, this, &MyTextsSection::rebuildRows);
    // Loading starts only after the signals are connected, so entries that arrive from it rebuild
    // the rows.
    if (!store.isLoaded())
        store.loadInBackground();
}

CardInfoContent MyTextsSection::info()
{
    CardInfoContent card;
    card.title = localized(QStringLiteral("toolbar.info.myTexts.title"), QStringLiteral("Custom Texts"));
    card.description = localized(
        QStringLiteral("toolbar.info.myTexts.description"),
        QStringLiteral("Type your own texts — articles, books, notes. Paste from the clipboard or import a .txt, "
                       ".md, .rtf, or .epub file and Tavlo cleans it up for typing.\n\nYour position is remembered "
                       "per text, so you can work through a whole book across sessions."));
    return card;
}

// Applies the rule at once and keeps it for later rebuilds. An empty function stops further
// updates but leaves the width fixed as it was.
void MyTextsSection::setWidthRule(std::function<int()> width)
{
    width_ = std::move(width);
    if (width_)
        setFixedWidth(width_());
}

void MyTextsSection::rebuildRows()
{
    for (QWidget* row : rows_) {
        stack_->removeWidget(row);
        // A row may be rebuilt away from under its own click.
        row->hide();
        // Clicking the more row runs expand, and so this loop, from inside that row's own handler;
        // deletion has to wait for the event loop.
        row->deleteLater();
    }
    rows_.clear();
    textRows_.clear();
    // Reset because the row is not always made again, and moreRow would otherwise return a deleted
    // widget. The library row is replaced on every run.
    moreRow_ = nullptr;

    const QString language = settings_.language().rawValue();
    const QString selected = settings_.selectedWordSetId();
    const QList<CustomText> sources = store_.practiceSources();
    for (const CustomText& text : visibleCustomTexts(sources, language, selected, expanded_)) {
        // The id is copied into the handler, as the loop's text is gone by the time of a click.
        auto* row = new PopoverMenuItem(
            text.name, [this, id = text.id] { select(id); }, this);
        row->setObjectName(text.id);
        row->setIcon(symbol("doc.text"));
        row->setChecked(text.id == selected);
        textRows_.append(row);
        rows_.append(row);
    }
    const qsizetype total = languageCustomTexts(sources, language).size();
    // No such row when expanded or when the total just equals the limit. With a limit of 5, 8
    // texts give "3 more…".
    if (!expanded_ && total > kShownTexts) {
        moreRow_ = new PopoverMenuItem(
            localizedFormat(QStringLiteral("toolbar.content.moreTexts"), QStringLiteral("%lld more…"),
                            {qint64(total - kShownTexts)}),
            [this] { expand(); }, this);
        moreRow_->setObjectName(QStringLiteral("moreTexts"));
        moreRow_->setIcon(symbol("ellipsis"));
        rows_.append(moreRow_);
    }
    rows_.append(new PanelRule(Qt::Horizontal, 6, 8, this));
    libraryRow_ = new PopoverMenuItem(
        localized(QStringLiteral("toolbar.content.manageTexts"), QStringLiteral("Open Library…")),
        [this] { openLibrary(); }, this);
    libraryRow_->setObjectName(QStringLiteral("openLibrary"));
    libraryRow_->setIcon(symbol("folder"));
    rows_.append(libraryRow_);
    // rows_ holds the display order: texts, the more row if there is one, the rule, then the
    // library row.
    for (QWidget* row : rows_)
        stack_->addWidget(row);
    if (width_)
        setFixedWidth(width_());
    // The popover follows its content's size hint.
    updateGeometry();
}

void MyTextsSection::select(const QString& id)
{
    AppViewModel& settings = settings_;
    CustomTextStore& store = store_;
    // Changing the selection or closing the popover may affect this section, so dismiss is copied
    // and the steps below read no members. The id may refer to a row's handler, which stays alive
    // through a rebuild because rows are deleted late.
    const std::function<void()> dismiss = actions_.dismiss;
    settings.setPreviewWordSetId(std::nullopt);
    settings.setSelectedWordSetId(id);
    store.markUsed(id, false, true);
    if (dismiss)
        dismiss();
}

void MyTextsSection::expand()
{
    if (expanded_)
        return;
    // Must be set before the rebuild, which reads it. Nothing sets it back, so a section stays
    // expanded for the rest of its life.
    expanded_ = true;
    rebuildRows();
}

void MyTextsSection::openLibrary()
{
    // Everything needed later is copied before dismiss runs, since closing the popover may destroy
    // this section.
    const MyTextsActions actions = actions_;
    const QString selected = settings_.selectedWordSetId();
    const QString language = settings_.language().rawValue();
    if (actions.dismiss)
        actions.dismiss();
    // Only ids with this prefix are passed on as a text to select: "custom_a" is, while any other
    // word set gives no request. The language goes along in both cases.
    const std::optional<QString> request =
        selected.startsWith(QLatin1String("custom_")) ? std::optional<QString>(selected) : std::nullopt;
    if (actions.prepareSelection)
        actions.prepareSelection(request, language);
    else
        CustomTextManagerState::shared().prepareSelection(request, language);
    // The selection is prepared first, so the window opens with it already in place.
    if (actions.openWindow)
        actions.openWindow(QStringLiteral("TavloCustomTextsWindow"));
}

}  // namespace tavlo
