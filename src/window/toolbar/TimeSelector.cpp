/*
 * Builds the row of session lengths and turns a click on one into a new setting. A button's
 * duration and selection are fixed when it is created, so a change never edits a button: rebuild
 * discards the old ones and makes new ones. A click writes the duration to the AppViewModel, and
 * its change signal leads back to rebuild, as do a new word set, interface language or selected
 * colour. The symbol and the label are added once and stay in front of the buttons.
 */
#include "window/toolbar/TimeSelector.h"

#include "appmodel/AppViewModel.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "window/toolbar/ToolbarRules.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

// Size hints and painting must use the same font size, or the text would no longer fit the room
// asked for. The timer symbol takes its size from it too.
constexpr int kFontPx = 14;
constexpr int kPadX = 5;
constexpr int kPadY = 4;

class DurationAccessible final : public QAccessibleWidget {
public:
    explicit DurationAccessible(TimeDurationButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // Assistive technologies hear "30 seconds" where the screen shows only "30"; the other
        // text roles stay with Qt's own answer.
        if (t == QAccessible::Name)
            return button()->accessibleLabel();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = button()->isSelected();
        return s;
    }

private:
    // The cast holds because the constructor accepts no other widget type.
    TimeDurationButton* button() const { return static_cast<TimeDurationButton*>(widget()); }
};

QAccessibleInterface* durationFactory(const QString& className, QObject* object)
{
    // The string must equal the class name that Q_OBJECT records, namespace included, so renaming
    // either means changing it here. Returning null leaves the object to Qt's other factories.
    if (className == QLatin1String("tavlo::TimeDurationButton") && object && object->isWidgetType())
        return new DurationAccessible(static_cast<TimeDurationButton*>(object));
    return nullptr;
}

void installDurationAccessibility()
{
    // The static local runs its initializer once, so the factory is registered a single time
    // although rebuild keeps creating buttons.
    static const bool installed = [] {
        QAccessible::installFactory(durationFactory);
        return true;
    }();
    (void)installed;
}

// The timer symbol, 14 px, moved 1 px down.
class TimerIcon final : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {16, 18}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // In the hinted height of 18 the centre is at 9 and moves to 10, so a 14 px symbol spans 3
        // to 17 and stays inside the widget.
        SymbolIcons::draw(painter, QRectF(rect()).center() + QPointF(0, 1), symbol("timer"), kFontPx,
                          SymbolWeight::regular, kit::colors().menuIconInactive);
    }
};

class SecLabel final : public QWidget {
public:
    using QWidget::QWidget;
    QString text() const { return localized(QStringLiteral("toolbar.time.secLabel"), QStringLiteral("Sec:")); }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(UiFont::system(kFontPx));
        return {int(std::ceil(m.horizontalAdvance(text()))), int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(UiFont::system(kFontPx));
        painter.setPen(kit::colors().menuIconInactive);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

TimeDurationButton::TimeDurationButton(int duration, bool isSelected, QColor selectedColor,
                                       std::function<void()> action, QWidget* parent)
    : HoverFillButton(parent), duration_(duration), isSelected_(isSelected), selectedColor_(selectedColor)
{
    installDurationAccessibility();
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // paintEvent calls shownText itself; this copy serves callers that ask the QAbstractButton for
    // its text.
    setText(shownText());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QString TimeDurationButton::shownText() const
{
    if (duration_ == 0)
        return QStringLiteral("∞");
    return LocalizationManager::shared().currentLocale().toString(duration_);
}

QColor TimeDurationButton::textColor() const
{
    return isSelected_ ? selectedColor_ : kit::colors().textUntyped;
}

QString TimeDurationButton::accessibleLabel() const
{
    if (duration_ == 0)
        return localized(QStringLiteral("toolbar.duration.a11y.unlimited"), QStringLiteral("Unlimited session"));
    return localizedFormat(QStringLiteral("toolbar.duration.a11y"), QStringLiteral("%lld seconds"),
                           {qint64(duration_)});
}

QSize TimeDurationButton::sizeHint() const
{
    const QFontMetricsF m(UiFont::system(kFontPx));
    // Rounding up keeps a fractional width from cutting the last digit: 16.2 becomes 17, and 5 px
    // on either side make 27.
    return {int(std::ceil(m.horizontalAdvance(shownText()))) + 2 * kPadX, int(std::ceil(m.height())) + 2 * kPadY};
}

void TimeDurationButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHoverFill(painter);
    painter.setFont(UiFont::system(kFontPx));
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

TimeSelector::TimeSelector(AppViewModel& settings, QColor selectedColor, QWidget* parent)
    : QWidget(parent), settings_(settings), selectedColor_(selectedColor)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new TimerIcon(this), 0, Qt::AlignVCenter);
    row->addWidget(new SecLabel(this), 0, Qt::AlignVCenter);
    rebuild();
    connect(&settings, &AppViewModel::selectedWordSetIdChanged, this, &TimeSelector::rebuild);
    connect(&settings, &AppViewModel::selectedDurationChanged, this, &TimeSelector::rebuild);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, &TimeSelector::rebuild);
}

void TimeSelector::setSelectedColor(const QColor& color)
{
    if (color == selectedColor_)
        return;
    selectedColor_ = color;
    rebuild();
}

void TimeSelector::rebuild()
{
    // The constructor installs a QHBoxLayout before its first call of rebuild, which this cast
    // relies on.
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (TimeDurationButton* button : buttons_) {
        row->removeWidget(button);
        // Its own click may be what rebuilt the row.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    const qint64 selected = settings_.selectedDuration();
    // If the selected duration is not among those offered, for example 0 with a set that is no
    // custom text, no button is marked as selected.
    for (int duration : offeredDurations(settings_.selectedWordSetId())) {
        AppViewModel* settings = &settings_;
        auto* button = new TimeDurationButton(
            duration, duration == selected, selectedColor_,
            [settings, duration] { settings->setSelectedDuration(duration); }, this);
        button->setObjectName(QStringLiteral("duration%1").arg(duration));
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.append(button);
    }
}

}  // namespace tavlo
