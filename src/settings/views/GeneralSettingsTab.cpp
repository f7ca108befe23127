/*
 * Builds the form in four sections, one build method each, from top to bottom. Values flow two
 * ways: a control's signal writes to its owner at once, and signals of TimerSoundService bring the
 * tick picker, preview button and volume slider back in line with it. Showing a value must not
 * store it, so the pickers write on activated, which setCurrentIndex does not emit, the slider
 * raises a flag, and the checkbox is set before it is connected. Visible labels are looked up
 * during building, so a new language needs a new tab.
 */
#include "settings/views/GeneralSettingsTab.h"

#include "kit/GroupedForm.h"
#include "kit/KitStyle.h"
#include "kit/SettingsHelpButton.h"
#include "kit/SymbolIcons.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "sound/TimerSoundService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

// Item data of the "System" entry. It exists only inside the picker and is turned into an empty
// optional before it reaches the manager, so it must differ from every offered language code.
const QString kSystemTag = QStringLiteral("system");
constexpr int kRowSpacing = 8;

// A symbol drawn in the secondary colour, hidden from assistive
// technologies.
class SymbolGlyph final : public QWidget {
public:
    SymbolGlyph(QString name, int px, QWidget* parent) : QWidget(parent), name_(std::move(name)), px_(px)
    {
        // Rounded up, so the fixed square is never smaller than the symbol with its margin.
        const int side = static_cast<int>(std::ceil(px * SymbolIcons::kMargin));
        setFixedSize(side, side);
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read from the palette at each paint, so a palette change needs no extra
        // handling here.
        SymbolIcons::draw(painter, QRectF(rect()).center(), name_, px_, SymbolWeight::regular,
                          palette().color(QPalette::PlaceholderText));
    }

private:
    QString name_;
    int px_;
};

// Puts the items side by side in a new row owned by `parent`. Adding them to the layout makes the
// row their parent, so whatever parent they were created with is only temporary.
QWidget* hStack(QWidget* parent, std::initializer_list<QWidget*> items)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    return row;
}

QComboBox* picker(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Strong focus takes Tab and clicks but not the wheel, so scrolling over a picker does not
    // move the focus to it.
    combo->setFocusPolicy(Qt::StrongFocus);
    return combo;
}

}  // namespace

TickPreviewButton::TickPreviewButton(TimerSoundService& service, QWidget* parent)
    : SettingsSymbolButton(symbol("play.circle.fill"), kSymbolSize, parent), service_(service)
{
    connect(&service_, &TimerSoundService::tickSoundIdChanged, this, &TickPreviewButton::follow);
    // The signal reports later changes only; this call takes over the state the service has now.
    follow();
}

void TickPreviewButton::follow()
{
    // The id "none" means that no tick is chosen, so there is nothing to preview.
    setEnabled(service_.tickSoundId() != QLatin1String("none"));
    update();
}

QString TickPreviewButton::accessibleText() const
{
    return localized(QStringLiteral("settings.general.a11y.previewTickSound"), QStringLiteral("Preview tick sound"));
}

void TickPreviewButton::activate()
{
    // Keeps a disabled button silent, whichever path calls this.
    if (isEnabled())
        service_.previewTick();
}

QColor TickPreviewButton::faceColor() const
{
    return palette().color(isHovered() ? QPalette::WindowText : QPalette::PlaceholderText);
}

TickVolumeSlider::TickVolumeSlider(TimerSoundService& service, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), service_(service)
{
    kit::ensureInstalled();
    setRange(0, kSteps);
    // In steps of a thousandth, 10 is one percent of the volume and the page step of 100 is ten
    // percent.
    setSingleStep(10);
    setPageStep(100);
    setMaximumWidth(kMaxWidth);
    // Equal minimum and maximum pin the width, so the row's layout cannot stretch or squeeze the
    // slider.
    setMinimumWidth(kMaxWidth);
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        // The float operand keeps this from being an integer division: position 250 gives 0.25.
        if (!following_)
            service_.setTickVolume(static_cast<float>(value) / kSteps);
    });
    connect(&service_, &TimerSoundService::tickVolumeChanged, this, &TickVolumeSlider::follow);
    follow();
}

void TickVolumeSlider::follow()
{
    // setValue emits valueChanged before it returns. Without the flag the rounded position would
    // be written back over the service's value: 0.3333 is shown at 333 and would be stored as
    // 0.333.
    following_ = true;
    setValue(static_cast<int>(std::lround(service_.tickVolume() * kSteps)));
    following_ = false;
}

long long TickVolumeSlider::percent(float volume)
{
    // The product is rounded to float before the cut, and that can decide the result: 0.29f is
    // slightly below 0.29, yet its product rounds to 29, where double precision would give 28.99…
    // and cut to 28. A volume of 0.555 reads as 55.
    const float scaled = volume * 100.0f;
    return static_cast<long long>(scaled);
}

QString TickVolumeSlider::accessibleText() const
{
    return localized(QStringLiteral("settings.general.a11y.volume"), QStringLiteral("Volume"));
}

QString TickVolumeSlider::accessibleValueText() const
{
    // Reads the service's volume rather than the slider's position, so the spoken percent is not
    // limited to the slider's steps.
    return localizedFormat(QStringLiteral("settings.general.a11y.volumeValue"), QStringLiteral("%lld percent"),
                           {percent(service_.tickVolume())});
}

void TickVolumeSlider::accessibleIncrement()
{
    // Moves by a page step, ten percent, and stops at the end of the range: 950 goes to 1000. The
    // change passes through valueChanged and so is stored like a drag.
    triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void TickVolumeSlider::accessibleDecrement()
{
    triggerAction(QAbstractSlider::SliderPageStepSub);
}

// The stored opening behaviour is loaded in the initialiser list because buildStatistics selects
// its entry from that member.
GeneralSettingsTab::GeneralSettingsTab(LocalizationManager& localization, TimerSoundService& timerSound,
                                       UserDefaults& defaults, QWidget* parent)
    : QWidget(parent),
      localization_(localization),
      timerSound_(timerSound),
      defaults_(defaults),
      statsOpenBehavior_(AppSettings::statsOpenBehavior(defaults))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);
    buildLanguage(*form);
    buildStatistics(*form);
    buildTimer(*form);
    buildAppearance(*form);
    // A fixed vertical policy holds the tab at the height its form asks for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GeneralSettingsTab::buildLanguage(GroupedForm& form)
{
    GroupedFormSection* section = form.addSection();
    language_ = picker(section);
    language_->setAccessibleName(localized(QStringLiteral("settings.language.a11y"), QStringLiteral("App language")));
    language_->addItem(localized(QStringLiteral("settings.language.system"), QStringLiteral("System")), kSystemTag);
    // The separator takes up an index of its own, so entries are found by their item data and not
    // by their position in the language list.
    language_->insertSeparator(language_->count());
    for (const LanguageInfo& info : LocalizationManager::availableLanguages())
        language_->addItem(info.localizedName(), info.code);
    // A stored code that is not offered reads as none and shows "System".
    const int shown = language_->findData(localization_.selectedAppLanguage().value_or(kSystemTag));
    language_->setCurrentIndex(shown < 0 ? 0 : shown);
    // The manager announces at once and the content holding this picker is
    // rebuilt from inside this signal; the observer defers the deletion.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        const QString tag = language_->itemData(index).toString();
        // The reverse of the value_or above: "System" becomes an empty optional, meaning no
        // language chosen in the app, and any other entry passes its code.
        localization_.setAppLanguage(tag == kSystemTag ? std::nullopt : std::optional<QString>(tag));
    });
    section->addRow(localized(QStringLiteral("settings.language.label"), QStringLiteral("Language")), language_);
}

void GeneralSettingsTab::buildStatistics(GroupedForm& form)
{
    GroupedFormSection* section = form.addSection(
        localized(QStringLiteral("settings.general.statisticsScreen.header"), QStringLiteral("Statistics Screen")));
    opensTo_ = picker(section);
    for (StatsOpenBehavior behavior : StatsOpenBehaviors::allCases)
        opensTo_->addItem(StatsOpenBehaviors::label(behavior), StatsOpenBehaviors::rawValue(behavior));
    opensTo_->setCurrentIndex(opensTo_->findData(StatsOpenBehaviors::rawValue(statsOpenBehavior_)));
    // Only a user's choice of another value writes; building the tab never does.
    connect(opensTo_, &QComboBox::activated, this, [this](int index) {
        const auto chosen = StatsOpenBehaviors::fromRawValue(opensTo_->itemData(index).toString());
        // Data that matches no behaviour yields an empty optional and is ignored, as is picking
        // the current entry again.
        if (!chosen || *chosen == statsOpenBehavior_)
            return;
        statsOpenBehavior_ = *chosen;
        AppSettings::setStatsOpenBehavior(*chosen, defaults_);
    });
    const QString label = localized(QStringLiteral("settings.general.opensTo.label"), QStringLiteral("Opens to"));
    opensTo_->setAccessibleName(label);
    section->addRow(label, opensTo_);
}

// Builds its own header widget, since this section's title shares its line with the help button.
// The picker, the preview and the slider do not talk to each other: each one goes through the
// service.
void GeneralSettingsTab::buildTimer(GroupedForm& form)
{
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(
        GroupedForm::makeHeaderLabel(
            localized(QStringLiteral("settings.general.timer.header"), QStringLiteral("Timer")), header),
        0, Qt::AlignVCenter);
    // The stretch takes the free space and pushes the help button to the far end of the header.
    headerLayout->addStretch(1);
    help_ = new SettingsHelpButton(
        LocalizedKey{"settings.general.timerSound.helpTitle", "Final 10 Seconds"},
        LocalizedKey{"settings.general.timerSound.helpMessage",
                     "In a timed session a soft tick plays during the last ten seconds, so you know time is nearly "
                     "up. Choose the sound and its volume here; each profile keeps its own. Press the play button "
                     "to hear it."},
        header);
    headerLayout->addWidget(help_, 0, Qt::AlignVCenter);
    GroupedFormSection* section = form.addSection(header);

    tick_ = picker(section);
    for (const TimerSoundService::TickSoundOption& option : TimerSoundService::tickSoundOptions())
        tick_->addItem(option.label, option.id);
    // The lambda only hands the id to the service; the preview button enables or disables itself
    // from the service's signal.
    connect(tick_, &QComboBox::activated, this,
            [this](int index) { timerSound_.setTickSoundId(tick_->itemData(index).toString()); });
    // A profile switch reloads the service's choice; the picker follows.
    connect(&timerSound_, &TimerSoundService::tickSoundIdChanged, this, &GeneralSettingsTab::showTickChoice);
    // Fills in the current choice, which has to wait until the options above are added because it
    // searches them.
    showTickChoice();
    preview_ = new TickPreviewButton(timerSound_, section);
    const QString tickLabel =
        localized(QStringLiteral("settings.general.tickSound.label"), QStringLiteral("Final 10 seconds"));
    tick_->setAccessibleName(tickLabel);
    section->addRow(tickLabel, hStack(section, {tick_, preview_}));

    volume_ = new TickVolumeSlider(timerSound_, section);
    section->addRow(localized(QStringLiteral("settings.general.volume.label"), QStringLiteral("Volume")),
                    hStack(section, {new SymbolGlyph(symbol("speaker.fill"), 12, section), volume_,
                                     new SymbolGlyph(symbol("speaker.wave.3.fill"), 12, section)}));
}

void GeneralSettingsTab::showTickChoice()
{
    // An id that is not among the options gives -1, and the picker then keeps the entry it shows.
    // Selecting -1 would blank it.
    const int index = tick_->findData(timerSound_.tickSoundId());
    if (index >= 0)
        tick_->setCurrentIndex(index);
}

void GeneralSettingsTab::buildAppearance(GroupedForm& form)
{
    GroupedFormSection* section =
        form.addSection(localized(QStringLiteral("settings.general.appearance.header"), QStringLiteral("Appearance")));
    auto* row = new QWidget(section);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    reduceTransparency_ = new QCheckBox(
        localized(QStringLiteral("settings.general.reduceTransparency.label"), QStringLiteral("Reduce transparency")),
        row);
    // Set before the connection below; afterwards, a stored "on" would count as a toggle and be
    // written straight back.
    reduceTransparency_->setChecked(AppSettings::reduceTransparency(defaults_));
    connect(reduceTransparency_, &QCheckBox::toggled, this,
            [this](bool on) { AppSettings::setReduceTransparency(on, defaults_); });
    layout->addWidget(reduceTransparency_);
    QLabel* description =
        GroupedForm::makeSecondaryLabel(localized(QStringLiteral("settings.general.reduceTransparency.desc"),
                                                  QStringLiteral("Use a solid background instead of the blur effect.")),
                                        row);
    // With wrapping, the label's height depends on its width, so a longer translation makes the
    // row taller instead of wider.
    description->setWordWrap(true);
    // Under the switch's text, past its box.
    const QStyle* style = reduceTransparency_->style();
    // The indent is the box's width plus the gap before its text, both asked from the style: a box
    // of 16 and a gap of 6 would give 22 pixels.
    description->setContentsMargins(
        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, reduceTransparency_)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, reduceTransparency_),
        0, 0, 0);
    // Ties the explanation to the switch itself, so assistive technologies can offer it together
    // with the control.
    reduceTransparency_->setAccessibleDescription(description->text());
    layout->addWidget(description);
    section->addRow(row);
}

}  // namespace tavlo
