/*
 * Shows the lesson picker's state as one row of child widgets built once; afterwards only their
 * text, colours and visibility change. setContent keeps a copy of the snapshot and the drill
 * letters, and the accessibility label is built from that same copy. setSessionActive moves fade_,
 * at once or through the animation, and switches the hover fill off and on. A mouse click and an
 * accessibility press both end in the button's clicked().
 */
#include "learn/views/LessonSelectorFace.h"

#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/LetterChipsRow.h"
#include "kit/StageGoalLine.h"
#include "kit/UiFont.h"
#include "learn/views/LessonPickerParts.h"
#include "settings/ThemeManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace tavlo {
namespace {

constexpr int kFadeMilliseconds = 500;
constexpr qreal kChipFontSize = 13;

}  // namespace

LessonSelectorFace::LessonSelectorFace(QWidget* parent) : QAbstractButton(parent)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);

    // One callback serves the icon, title, dash and chevron. It reads fade_ when called, so
    // setFade has only to store the number and repaint them.
    const auto faded = [this] { return fade_; };
    const auto untyped = [] { return kit::colors().textUntyped; };
    icon_ = new PickerSymbol(
        symbol("gearshift.layout.sixspeed"), 12, SymbolWeight::regular, [] { return kit::colors().menuIconInactive; },
        this);
    icon_->setDrawOffset(1);
    icon_->setOpacity(faded);
    title_ = new PickerText(UiFont::system(14), untyped, this);
    title_->setOpacity(faded);
    dash_ = new PickerText(UiFont::system(14), untyped, this);
    dash_->setText(QStringLiteral("\u2014"));
    dash_->setOpacity(faded);
    // The letters are never faded: the toolbar keeps showing what is practised.
    groupChips_ = new LetterChipsRow({}, QColor(), QColor(), kChipFontSize, this);
    finalTestText_ = new PickerText(
        UiFont::system(14, QFont::Medium), [] { return kit::colors().learnAccent; }, this);
    dot_ = new PickerText(UiFont::system(16, QFont::Bold), untyped, this);
    dot_->setText(QStringLiteral("\u00b7"));
    drillChips_ = new LetterChipsRow({}, QColor(), QColor(), kChipFontSize, this);
    chevron_ = new PickerSymbol(
        symbol("chevron.down"), 9, SymbolWeight::bold, [] { return kit::colors().menuIconInactive; }, this);
    chevron_->setDrawOffset(1);
    chevron_->setOpacity(faded);
    for (QWidget* part : std::initializer_list<QWidget*>{icon_, title_, dash_, groupChips_, finalTestText_, dot_,
                                                         drillChips_, chevron_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(part, 0, Qt::AlignVCenter);
    }

    fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->setDuration(kFadeMilliseconds);
    fadeAnimation_->setEasingCurve(easeInOutCurve());
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFade(value.toDouble()); });
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, &LessonSelectorFace::recolor);
    recolor();
    // Comes last because it writes to the parts created above; the default snapshot gives the face
    // a definite icon, title and set of visible parts before the first real one.
    setContent(snapshot_, {});
}

void LessonSelectorFace::setContent(const LessonPickerSnapshot& snapshot, const QStringList& drillLetters)
{
    snapshot_ = snapshot;
    drillLetters_ = drillLetters;
    const bool showsFinalTest = LessonPicker::showsFinalTest(snapshot);
    // Two flags give three layouts. Final Test not shown: dash, group chips and any drill letters.
    // Shown and graduating: dash, the Final Test text and any drill letters. Shown but not
    // graduating: only icon, title and chevron, even when there are drill letters.
    const bool letters = !showsFinalTest || snapshot.graduating;
    icon_->setName(showsFinalTest ? symbol("checkmark.seal") : symbol("gearshift.layout.sixspeed"));
    icon_->setColor(showsFinalTest ? std::function<QColor()>([] { return kit::colors().learnAccent; })
                                   : std::function<QColor()>([] { return kit::colors().menuIconInactive; }));
    title_->setText(LessonPicker::selectorTitle(snapshot));
    dash_->setVisible(letters);
    groupChips_->setVisible(!showsFinalTest);
    groupChips_->setLetters(showsFinalTest ? QStringList() : snapshot.groupLetters);
    finalTestText_->setVisible(showsFinalTest && snapshot.graduating);
    finalTestText_->setText(LessonPicker::finalTestTitle());
    dot_->setVisible(letters && !drillLetters.isEmpty());
    drillChips_->setVisible(letters && !drillLetters.isEmpty());
    drillChips_->setLetters(drillLetters);
    // Hidden parts take no room in the row and the size policy is fixed, so the surrounding layout
    // has to ask for the new size.
    updateGeometry();
    update();
}

void LessonSelectorFace::setSessionActive(bool active, bool animated)
{
    // A repeated call with the same state must not restart a fade that is already running.
    if (active == sessionActive_)
        return;
    sessionActive_ = active;
    // If a session ends 0.25 s into the fade, the value must jump to 1 and stay there; an
    // animation still running would write its next, lower value over it.
    fadeAnimation_->stop();
    if (active && !animated) {
        setFade(0);
    } else if (active) {
        // Out over half a second as the session starts…
        fadeAnimation_->setStartValue(fade_);
        fadeAnimation_->setEndValue(0.0);
        fadeAnimation_->start();
    } else {
        // …back at once when it ends.
        setFade(1);
    }
    // The face's own hover fill depends on sessionActive_, while setFade repaints only the four
    // parts.
    update();
}

void LessonSelectorFace::setFade(qreal fade)
{
    if (fade == fade_)
        return;
    fade_ = fade;
    for (QWidget* part : std::initializer_list<QWidget*>{icon_, title_, dash_, chevron_})
        part->update();
}

void LessonSelectorFace::recolor()
{
    const ThemeColors colors = kit::colors();
    // Both chip rows hold plain colours instead of a callback: they start with invalid ones, get
    // their first real ones from the constructor's call and need new ones at each theme change.
    groupChips_->setColors(kit::withAlpha(StageGoalLine::goalColor(), 0.55), colors.keyLabel);
    drillChips_->setColors(kit::withAlpha(colors.textError, 0.55), colors.keyLabel);
    update();
}

QSize LessonSelectorFace::sizeHint() const
{
    return layout()->sizeHint();
}

QString LessonSelectorFace::accessibleText() const
{
    return LessonPicker::pickerAccessibilityLabel(snapshot_, drillLetters_);
}

QString LessonSelectorFace::accessibleHint() const
{
    return LessonPicker::pickerAccessibilityHint(sessionActive_);
}

bool LessonSelectorFace::accessiblePress()
{
    click();
    return true;
}

void LessonSelectorFace::paintEvent(QPaintEvent*)
{
    if (!hovered_ || sessionActive_)
        return;
    QPainter painter(this);
    kit::fillRounded(painter, QRectF(rect()), 6, kit::withAlpha(kit::colors().textUntyped, 0.08));
}

void LessonSelectorFace::enterEvent(QEnterEvent* event)
{
    // Kept up to date during a session too, although no fill is drawn then: if the pointer is
    // still over the face when the session ends, the fill returns without a new enter event.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LessonSelectorFace::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace tavlo
