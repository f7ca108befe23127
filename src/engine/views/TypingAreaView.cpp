/*
 * Draws the typed text with its cursor and repaints as little as it can. A paint takes metrics()
 * from the settings, wraps the text through the layoutLines() cache, picks the rows around the
 * cursor and records where they went in placed_. The change handlers then use placed_ to find the
 * cells or mark to repaint, and fall back to a full update when nothing has been placed or the
 * rows must move. New line starts go back to the session through a queued call, outside the paint.
 */
#include "engine/views/TypingAreaView.h"

#include "appmodel/AppViewModel.h"
#include "db/RelaunchRequired.h"
#include "engine/TypingSessionViewModel.h"
#include "engine/views/TypingAreaAccessible.h"
#include "engine/views/TypingLineView.h"
#include "kit/Animation.h"
#include "kit/Easing.h"
#include "kit/SpringAnimation.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

const QString kSpaceText = QStringLiteral(" ");
// Word sets whose id starts with this get the edit item in the context menu.
const QString kCustomPrefix = QStringLiteral("custom_");
// An edit wider than this repaints the whole area instead of cell by cell.
constexpr qint64 kLargestCellUpdate = 256;

const QList<TypingCharacter>& noCharacters()
{
    // Static, so that callers can keep a reference to the empty list when there is no session.
    static const QList<TypingCharacter> none;
    return none;
}

}  // namespace

// Services left null fall back to the shared theme manager, a probe owned by this widget and the
// GUI scheduler. blink_ is built from *probe_, so probe_ has to be declared, and thereby
// initialised, before it.
TypingAreaView::TypingAreaView(TypingSessionViewModel* session, AppViewModel* settings, TypingAreaServices services,
                               QWidget* parent)
    : QWidget(parent),
      session_(session),
      settings_(settings),
      themes_(services.themes ? services.themes : &ThemeManager::shared()),
      probe_(services.probe ? services.probe : new QtWindowUsableProbe(this, this)),
      blink_(services.scheduler ? *services.scheduler : Scheduler::gui(), *probe_),
      glide_(new QVariantAnimation(this)),
      layoutSpring_(new SpringAnimation(Animation::keyboardToggleSpring(), this))
{
    installTypingAreaAccessibility();
    // Space and Return belong to the typing, never to a focused control.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);

    // The session's duration is in seconds, while Qt takes whole milliseconds.
    glide_->setDuration(static_cast<int>(std::lround(TypingSessionViewModel::cursorAnimationDuration * 1000)));
    glide_->setEasingCurve(easeOutCurve());
    connect(glide_, &QVariantAnimation::valueChanged, this, [this] { updateMark(); });
    // The animation has already stopped when this arrives, so updateMark() now repaints the
    // resting mark instead of the glide's path.
    connect(glide_, &QVariantAnimation::finished, this, [this] { updateMark(); });
    // The spring yields a progress from 0 to 1; paintEvent() blends the row position and opacities
    // with it.
    layoutSpring_->setStartValue(0.0);
    layoutSpring_->setEndValue(1.0);
    connect(layoutSpring_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    connect(&RelaunchRequired::shared(), &RelaunchRequired::requiredChanged, this, qOverload<>(&QWidget::update));
    connect(&blink_, &CursorBlink::cursorVisibleChanged, this, [this] { updateMark(); });
    connect(themes_, &ThemeManager::effectiveThemeIdChanged, this, qOverload<>(&QWidget::update));
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        // The key of this cache holds no trace of the font database, so a stale face would
        // otherwise keep matching.
        faces_.reset();
        update();
    });

    if (session_) {
        // Gives the first index change a true starting point; noteCursorMove() needs it to tell a
        // single step from a jump.
        lastIndex_ = session_->currentIndex();
        connect(session_, &TypingSessionViewModel::charactersChanged, this, &TypingAreaView::onCharactersChanged);
        connect(session_, &TypingSessionViewModel::currentIndexChanged, this, &TypingAreaView::onCurrentIndexChanged);
        connect(session_, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
    if (settings_) {
        // A repaint is enough for these: metrics() reads the settings afresh, and the face and
        // line caches notice changed values through their keys.
        for (auto changed : {&AppViewModel::fontStepChanged, &AppViewModel::maxFontSizeChanged,
                             &AppViewModel::previewFontChanged, &AppViewModel::selectedFontChanged,
                             &AppViewModel::wordEmphasisChanged, &AppViewModel::previewWordEmphasisChanged})
            connect(settings_, changed, this, qOverload<>(&QWidget::update));
        connect(settings_, &AppViewModel::showKeyboardChanged, this, &TypingAreaView::onShowKeyboardChanged);
        connect(settings_, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
}

TypingAreaView::~TypingAreaView() = default;

void TypingAreaView::setBlinkSuppressed(bool suppressed)
{
    blink_.setSuppressed(suppressed);
}

bool TypingAreaView::blinkSuppressed() const
{
    return blink_.suppressed();
}

void TypingAreaView::setEditCustomTextHandler(std::function<void(const QString&)> handler)
{
    editCustomText_ = std::move(handler);
}

// Layout

TypingAreaView::Metrics TypingAreaView::metrics() const
{
    Metrics m;
    if (!settings_)
        return m;
    m.fontSize = typingarea::fontSize(settings_->fontStep(), settings_->maxFontSize());
    // A font being previewed takes precedence over the effective one.
    m.font = settings_->previewFont().value_or(settings_->effectiveFont());
    const Faces& f = faces(m.font, m.fontSize, settings_->effectiveWordEmphasis());
    m.regular = f.regular;
    m.bold = f.bold;
    m.charWidth = f.charWidth;
    m.lineHeight = typingarea::lineHeight(m.fontSize);
    m.columnWidth = typingarea::columnWidth(width());
    const bool keyboard = settings_->showKeyboard();
    m.rows = typingarea::visibleRowCount(m.fontSize, keyboard);
    // The padding counts the opaque rows, not the six of the window, so the transparent rows do
    // not shift the text.
    m.top = typingarea::topPadding(height(), m.rows, m.lineHeight, keyboard);
    return m;
}

const TypingAreaView::Faces& TypingAreaView::faces(TypingFont font, int size, bool emphasis) const
{
    // The cache holds one entry. The returned reference is into it, so a later call with other
    // arguments overwrites what the caller sees; metrics() copies the values out at once.
    if (faces_ && faces_->font == font && faces_->size == size && faces_->emphasis == emphasis)
        return *faces_;
    Faces f{font, size, emphasis, font.font(size), std::nullopt, 0};
    // Without emphasis, and for OpenDyslexic in either case, bold stays empty.
    if (emphasis && font != TypingFont::openDyslexic)
        f.bold = font.boldFont(size);
    // One advance serves as the cell width for the whole text. If the font gives no usable width,
    // the system's monospaced font supplies it, as columnCount() and the cell positions depend on
    // a positive number.
    f.charWidth = QFontMetricsF(font.nsFont(size)).horizontalAdvance(QChar(u'm'));
    if (!(std::isfinite(f.charWidth) && f.charWidth > 0))
        f.charWidth = QFontMetricsF(TypingFont::systemMonospaced(size, QFont::Normal)).horizontalAdvance(QChar(u'm'));
    faces_ = std::move(f);
    return *faces_;
}

const TypingAreaView::LineCache& TypingAreaView::layoutLines(double columnWidth, double charWidth)
{
    const QList<TypingCharacter>& characters = session_ ? session_->characters() : noCharacters();
    const qint64 count = characters.size();
    LineCache::Key key;
    key.count = count;
    key.charWidth = charWidth;
    key.columnWidth = columnWidth;
    // A new text of the same length and the same samples still wraps anew.
    key.generation = session_ ? session_->loadGeneration() : 0;
    // Comparing a few samples keeps the check cheap however long the text is. For 100 characters
    // the positions are 0, 99, 25, 50 and 75; in an empty text none is valid and a space is stored
    // for each.
    const qint64 positions[] = {0, count - 1, count / 4, count / 2, count * 3 / 4};
    for (size_t i = 0; i < key.samples.size(); ++i) {
        const qint64 at = positions[i];
        key.samples[i] = at >= 0 && at < count ? characters.at(at).character : kSpaceText;
    }
    if (hasCache_ && cache_.key == key)
        return cache_;
    cache_.lengths = wrapLines(characters, columnWidth, charWidth);
    cache_.starts = lineStarts(cache_.lengths);
    cache_.key = std::move(key);
    hasCache_ = true;
    // Reached only after a new wrap, so repaints that hit the cache do not write to the session.
    schedulePublish();
    return cache_;
}

QList<LineSlice> TypingAreaView::visibleRows()
{
    // Worked out from the current state rather than read from placed_, so it needs no earlier
    // paint. It can refill the line cache and thereby queue a publish.
    const Metrics m = metrics();
    const LineCache& lines = layoutLines(m.columnWidth, m.charWidth);
    return visibleLineWindow(lines.starts, session_ ? session_->characters().size() : 0,
                             session_ ? session_->currentIndex() : 0);
}

void TypingAreaView::schedulePublish()
{
    // Writing the session from inside a paint would repaint recursively:
    // the starts go out once the paint is over.
    if (publishQueued_)
        return;
    // Several wraps before the event loop runs share one publish, which sends the latest starts.
    publishQueued_ = true;
    QMetaObject::invokeMethod(this, &TypingAreaView::publishLineStarts, Qt::QueuedConnection);
}

void TypingAreaView::publishLineStarts()
{
    // Cleared before the write, so that a wrap caused by the session's reaction can queue a
    // publish of its own.
    publishQueued_ = false;
    if (session_ && hasCache_)
        session_->setLineStartIndices(cache_.starts);
}

qint64 TypingAreaView::firstLineOf(qint64 index) const
{
    const QList<qint64>& starts = cache_.starts;
    const auto after = std::upper_bound(starts.cbegin(), starts.cend(), std::max<qint64>(index, 0));
    // One less than the end of the search is the cursor's line, and one less again is the line
    // above it. With starts 0, 6, 12, index 13 gives 1 and index 3 gives 0. This must match the
    // first row chosen by visibleLineWindow(), or onCurrentIndexChanged() would misjudge whether
    // the rows stay.
    return std::max<qint64>(after - starts.cbegin() - 2, 0);
}

std::optional<QRectF> TypingAreaView::cellRectOf(qint64 index) const
{
    // Before the first paint there are no positions to answer from. Later answers describe the
    // last paint, including rows caught in the middle of a move.
    if (!placed_.valid)
        return std::nullopt;
    for (int row = 0; row < placed_.rows.size(); ++row) {
        const LineSlice& line = placed_.rows.at(row);
        // Padding rows have length 0 and so match no index. On a line starting at 6, index 8 lies
        // two cell widths after the leading padding.
        if (index >= line.start && index < line.end()) {
            return QRectF(placed_.left + TypingLineView::leadingPadding
                              + double(index - line.start) * placed_.charWidth,
                          placed_.top + double(row) * placed_.lineHeight, placed_.charWidth, placed_.lineHeight);
        }
    }
    return std::nullopt;
}

std::optional<QRectF> TypingAreaView::markRectOf(qint64 index) const
{
    if (!session_)
        return std::nullopt;
    const QList<TypingCharacter>& characters = session_->characters();
    // An index past the end, or a character not in the current state, has no mark.
    if (index < 0 || index >= characters.size() || characters.at(index).state != CharacterState::current)
        return std::nullopt;
    const std::optional<QRectF> cell = cellRectOf(index);
    return cell ? std::optional(CharacterView::cursorMarkRect(*cell)) : std::nullopt;
}

std::optional<QRectF> TypingAreaView::cursorMarkRect() const
{
    if (isGliding())
        return glide_->currentValue().toRectF();
    return shownMark_;
}

bool TypingAreaView::isGliding() const
{
    return glide_->state() == QAbstractAnimation::Running;
}

bool TypingAreaView::isMovingRows() const
{
    return layoutSpring_->state() == QAbstractAnimation::Running;
}

// Changes

void TypingAreaView::onCharactersChanged(const CharacterRange& range)
{
    // A load or an append changes the cache key: the lines are wrapped anew.
    if (range.cause != CharacterRange::Cause::edit || !placed_.valid || range.end - range.begin > kLargestCellUpdate) {
        update();
        return;
    }
    // The range is half-open, and updateCell() skips indices that are on no placed row.
    for (qint64 i = range.begin; i < range.end; ++i)
        updateCell(i);
}

void TypingAreaView::onCurrentIndexChanged()
{
    if (!session_)
        return;
    const qint64 index = session_->currentIndex();
    blink_.noteCursorMove(lastIndex_, index);
    lastIndex_ = index;

    // The rows stay if the first line wanted now is the one drawn first. With starts 0, 6, 12, 18
    // and rows from 0, moving to 6 keeps them, while moving to 12 wants the line at 6 first. The
    // default of -1 matches no start, and the length test rules out a padding row, whose start is
    // also 0.
    const bool windowStays = placed_.valid && hasCache_ && !cache_.starts.isEmpty() && !placed_.rows.isEmpty()
                             && placed_.rows.first().length > 0
                             && cache_.starts.value(firstLineOf(index), -1) == placed_.rows.first().start;
    // Read before the glide is stopped: while it runs this is the mark's position in flight, so a
    // quick second keystroke continues from there instead of jumping to the earlier target.
    const std::optional<QRectF> from = cursorMarkRect();
    const std::optional<QRectF> to = windowStays ? markRectOf(index) : std::nullopt;
    // Marks the old place, or the whole path of a running glide, for repainting while that state
    // still exists. The call at the end does the same for the new place.
    updateMark();
    if (!windowStays) {
        // The rows move to the cursor's line: everything is drawn anew.
        glide_->stop();
        shownMark_.reset();
        update();
        return;
    }
    glide_->stop();
    if (session_->lastCursorMoveAnimated() && from && to) {
        glide_->setStartValue(*from);
        glide_->setEndValue(*to);
        glide_->start();
    }
    // Holds the target even while gliding; cursorMarkRect() prefers the animated value until the
    // glide ends and then returns this.
    shownMark_ = to;
    updateMark();
}

void TypingAreaView::onShowKeyboardChanged()
{
    // From where the rows are drawn now (mid-move included) to the new
    // placement, which the next paints compute.
    if (placed_.valid) {
        springFromTop_ = placed_.top;
        springFromOpacity_ = placed_.opacity;
        // Starting an animation that already runs does nothing, so it is stopped first to begin
        // again at 0 from the positions just saved.
        layoutSpring_->stop();
        layoutSpring_->start();
    }
    update();
}

void TypingAreaView::updateCell(qint64 index)
{
    if (const std::optional<QRectF> cell = cellRectOf(index)) {
        // Glyphs may spill into the neighbouring cells.
        update(cell->adjusted(-placed_.charWidth, 0, placed_.charWidth, 0).toAlignedRect());
    }
}

void TypingAreaView::updateMark()
{
    const auto dirty = [this](const QRectF& mark) { update(mark.adjusted(-2, -2, 2, 2).toAlignedRect()); };
    if (isGliding()) {
        // The rectangle around both ends covers the path between them, so the mark of the previous
        // frame is erased without being remembered.
        dirty(glide_->startValue().toRectF().united(glide_->endValue().toRectF()));
    } else if (shownMark_) {
        dirty(*shownMark_);
    }
}

// Drawing

QString TypingAreaView::notice()
{
    // An empty string means there is no notice; paintEvent() and accessibleValue() both test for
    // that.
    if (!RelaunchRequired::shared().isRequired())
        return {};
    return localized(QStringLiteral("typing.relaunchNotice"),
                     QStringLiteral("Tavlo needs to relaunch to load the restored data. What you type now could not be "
                                    "kept: quit Tavlo and open it again to go on typing."));
}

void TypingAreaView::paintNotice(QPainter& painter, const QString& text) const
{
    const ThemeColors colors = themes_->effectiveThemeId().colors();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(UiFont::system(17));
    painter.setPen(colors.textUntyped);
    // At least 20 pixels stay free on each side: a width of 500 gives a box of 460 at 20, and a
    // width of 1000 gives 560 at 220.
    const int width = std::min(this->width() - 40, 560);
    const QRect box((this->width() - width) / 2, 0, width, height());
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void TypingAreaView::paintEvent(QPaintEvent* event)
{
    // Nothing is drawn without both a session and settings. A pending notice replaces the text and
    // leaves placed_ as it was.
    if (!session_ || !settings_)
        return;
    if (const QString text = notice(); !text.isEmpty()) {
        QPainter painter(this);
        paintNotice(painter, text);
        return;
    }
    // One copy of the palette per paint.
    const ThemeColors colors = themes_->effectiveThemeId().colors();
    const Metrics m = metrics();
    const QList<TypingCharacter>& characters = session_->characters();
    const LineCache& lines = layoutLines(m.columnWidth, m.charWidth);
    const QList<LineSlice> rows = visibleLineWindow(lines.starts, characters.size(), session_->currentIndex());

    const bool moving = isMovingRows();
    const double progress = moving ? layoutSpring_->currentValue().toDouble() : 1.0;
    Placement placed;
    placed.valid = true;
    // An area of 1600 has a column of 1200, so the text origin is 200 + 40 = 240.
    placed.left = (width() - m.columnWidth) / 2 + typingarea::kColumnPadding;
    // Halfway through a move from 218 to 190 the rows sit at 204.
    placed.top = moving ? springFromTop_ + (m.top - springFromTop_) * progress : m.top;
    placed.lineHeight = m.lineHeight;
    placed.charWidth = m.charWidth;
    placed.rows = rows;
    for (int i = 0; i < typingarea::kWindowRows; ++i) {
        const double target = i < m.rows ? 1.0 : 0.0;
        // The clamp keeps the opacity valid should the progress pass 1. All six rows get a value,
        // so rows beyond m.rows can fade out instead of vanishing.
        placed.opacity[i] =
            moving ? std::clamp(springFromOpacity_[i] + (target - springFromOpacity_[i]) * progress, 0.0, 1.0) : target;
    }
    // Stored before the mark is looked up, because markRectOf() reads placed_ through
    // cellRectOf().
    placed_ = placed;
    // During a glide shownMark_ already holds the target, so it is left alone.
    if (!isGliding())
        shownMark_ = markRectOf(session_->currentIndex());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TypingFaces typingFaces(m.regular, m.bold);
    const QRectF dirty = event->rect();
    for (int i = 0; i < typingarea::kWindowRows; ++i) {
        const double y = placed.top + double(i) * m.lineHeight;
        if (placed.opacity[i] <= 0 || rows.at(i).length == 0 || !QRectF(0, y, width(), m.lineHeight).intersects(dirty))
            continue;
        painter.setOpacity(placed.opacity[i]);
        painter.save();
        painter.translate(placed.left, y);
        // The painter's origin is now the start of this line, so the dirty rectangle is shifted
        // into the same coordinates.
        TypingLineView(characters, rows.at(i), m.lineHeight, m.charWidth)
            .paint(painter, dirty.translated(-placed.left, -y), typingFaces, colors);
        painter.restore();
    }
    // Drawn after the lines, and so on top of them. The blink hides the mark alone, never the
    // text.
    if (const std::optional<QRectF> mark = cursorMarkRect(); mark && blink_.cursorVisible()) {
        // The row opacity was set before save(), so restore() leaves it in force; the mark needs
        // full opacity again.
        painter.setOpacity(1);
        CharacterView::paintCursorMark(painter, *mark, colors.cursor);
    }
}

// Context menu

void TypingAreaView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu lives on the stack and exec() blocks until it closes. Filling it is a separate step
    // that needs no menu on screen.
    QMenu menu(this);
    populateContextMenu(menu);
    menu.exec(event->globalPos());
}

void TypingAreaView::populateContextMenu(QMenu& menu)
{
    if (!settings_)
        return;
    const QString wordSetId = settings_->effectiveWordSetId();
    if (wordSetId.startsWith(kCustomPrefix)) {
        QAction* edit = menu.addAction(
            localized(QStringLiteral("typing.menu.editCustomText"), QStringLiteral("Edit Custom Text…")));
        edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        // The id is captured by value, so the handler gets the word set the menu was opened for,
        // even if the setting has changed since. Without a handler the item does nothing.
        connect(edit, &QAction::triggered, this, [this, wordSetId] {
            if (editCustomText_)
                editCustomText_(wordSetId);
        });
        menu.addSeparator();
    }

    menu.addSection(localized(QStringLiteral("typing.menu.section.font"), QStringLiteral("Font")));
    const TypingFont selected = settings_->selectedFont();
    for (TypingFont font : TypingFont::availableFonts(settings_->language())) {
        QAction* item = menu.addAction(font.rawValue());
        item->setCheckable(true);
        item->setChecked(font == selected);
        // The setter saves and records a setting event even for an equal
        // value: choosing the checked font does nothing.
        connect(item, &QAction::triggered, this, [this, font] {
            if (settings_ && settings_->selectedFont() != font)
                settings_->setSelectedFont(font);
        });
    }

    menu.addSection(localized(QStringLiteral("typing.menu.section.display"), QStringLiteral("Display")));
    const bool dyslexic = selected == TypingFont::openDyslexic;
    QAction* emphasis =
        menu.addAction(localized(QStringLiteral("statusbar.font.wordEmphasis"), QStringLiteral("Word Emphasis")));
    emphasis->setCheckable(true);
    // With OpenDyslexic the item shows unchecked and disabled, but the stored setting is not
    // touched.
    emphasis->setChecked(settings_->effectiveWordEmphasis() && !dyslexic);
    // OpenDyslexic has no bold face to emphasise with.
    emphasis->setEnabled(!dyslexic);
    connect(emphasis, &QAction::triggered, this, [this](bool checked) {
        if (settings_)
            settings_->setWordEmphasis(checked);
    });
}

// Accessibility

QString TypingAreaView::accessibleText() const
{
    if (!session_)
        return {};
    const QList<TypingCharacter>& characters = session_->characters();
    QString text;
    text.reserve(characters.size());
    for (const TypingCharacter& c : characters)
        text += c.character;
    return text;
}

QString TypingAreaView::accessibleValue() const
{
    // The notice takes the place of the position, so a screen reader's user learns why typing has
    // stopped.
    if (const QString text = notice(); !text.isEmpty())
        return text;
    const qint64 count = session_ ? session_->characters().size() : 0;
    if (count == 0)
        return localized(QStringLiteral("typing.a11y.empty"), QStringLiteral("Empty"));
    const qint64 index = session_->currentIndex();
    // The index counts from 0 and the spoken position from 1: index 3 of 10 reads as position 4
    // with 7 remaining. At the end, index 10 stays at position 10 with 0 remaining.
    const qint64 remaining = std::max<qint64>(count - index, 0);
    return localizedFormat(QStringLiteral("typing.a11y.position"),
                           QStringLiteral("Position %lld of %lld. %lld character%@ remaining."),
                           {std::min(count, index + 1), count, remaining, pluralSuffix(remaining)});
}

// Visibility

void TypingAreaView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    blink_.start();
}

void TypingAreaView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Cancels the pending sleep, so a hidden view causes no timer work; showEvent() starts the
    // loop afresh.
    blink_.stop();
}

}  // namespace tavlo
