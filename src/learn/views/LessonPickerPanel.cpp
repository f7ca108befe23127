#include "learn/views/LessonPickerPanel.h"

#include "learn/Curriculum.h"
#include "learn/views/FinalTestRowButton.h"
#include "learn/views/LessonPickerParts.h"
#include "learn/views/LessonProgressCard.h"
#include "learn/views/StageRowButton.h"
#include "model/CardInfoContent.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/CardInfoButton.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/ShakeHost.h"
#include "ui/kit/UiFont.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlo {
namespace {

// The 1-px rowActive line between the stages and the Final Test.
class PickerDivider final : public QWidget {
public:
    explicit PickerDivider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(21);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, 10, width(), 1), kit::colors().rowActive);
    }
};

QFont headerFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 1);
}

QString capitals(const QString& text)
{
    return LocalizationManager::shared().currentLocale().toUpper(text);
}

}  // namespace

LessonPickerPanel::LessonPickerPanel(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view,
                                     SpeedUnit unit, Actions actions, const PickerRowServices& services,
                                     QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), snapshot_(snapshot), unit_(unit)
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);

    auto* cardBox = new QWidget(this);
    auto* cardMargins = new QVBoxLayout(cardBox);
    cardMargins->setContentsMargins(14, 12, 14, 14);
    card_ = new LessonProgressCard(LessonPicker::lessonCard(snapshot, unit), cardBox);
    cardMargins->addWidget(card_);
    column->addWidget(cardBox);

    list_ = new QWidget();
    list_->setObjectName(QStringLiteral("stageList"));
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const auto untyped = [] { return kit::colors().textUntyped; };
    courseTitle_ = new PickerText(headerFont(), untyped);
    courseInfo_ = new CardInfoButton(CardInfoContent::courseInfo(unit), true);
    rows->addWidget(header(new PickerSymbol(symbol("book"), 11, SymbolWeight::regular, untyped), courseTitle_,
                           courseInfo_));

    for (int i = 0; i < LessonPicker::kStageCount; ++i) {
        auto* row = new StageRowButton(LessonPicker::stageRow(snapshot, i, view), list_, services);
        row->setObjectName(QStringLiteral("stage%1").arg(i));
        row->setOnHoverChanged([this, i](bool inside) {
            if (inside && actions_.highlight)
                actions_.highlight(i);
        });
        stageRows_ << row;
        rows->addWidget(row->host());
    }
    rows->addWidget(new PickerDivider(list_));

    graduateIcon_ = new PickerSymbol(symbol("graduationcap"), 11, SymbolWeight::regular, untyped);
    graduateTitle_ = new PickerText(headerFont(), untyped);
    graduateInfo_ = new CardInfoButton(CardInfoContent::graduateInfo(unit), true);
    rows->addWidget(header(graduateIcon_, graduateTitle_, graduateInfo_));

    finalTestRow_ = new FinalTestRowButton(LessonPicker::finalTestRow(snapshot, view), list_, services);
    finalTestRow_->setObjectName(QStringLiteral("finalTest"));
    finalTestRow_->setOnHoverChanged([this](bool inside) {
        if (inside && actions_.highlight)
            actions_.highlight(LessonPicker::kFinalTestIndex);
    });
    rows->addWidget(finalTestRow_->host());

    listArea_ = new QScrollArea(this);
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->setFocusPolicy(Qt::NoFocus);
    listArea_->setWidgetResizable(true);
    listArea_->setWidget(list_);
    // The popover paints the ground.
    listArea_->setAutoFillBackground(false);
    listArea_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    column->addWidget(listArea_);

    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LessonPickerPanel::applyTexts);
    apply(snapshot, view, unit);
    applyTexts();
}

QWidget* LessonPickerPanel::header(PickerSymbol* icon, PickerText* title, CardInfoButton* info)
{
    auto* box = new QWidget(list_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(0);
    auto* label = new QWidget(box);
    auto* inner = new QHBoxLayout(label);
    inner->setContentsMargins(0, 4, 0, 4);
    inner->setSpacing(7);
    icon->setParent(label);
    title->setParent(label);
    inner->addWidget(icon, 0, Qt::AlignVCenter);
    inner->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch();
    info->setParent(box);
    row->addWidget(info, 0, Qt::AlignVCenter);
    return box;
}

QSize LessonPickerPanel::sizeHint() const
{
    return QSize(minimumWidth(), QWidget::sizeHint().height());
}

PickerRowButton* LessonPickerPanel::row(int index) const
{
    if (index == LessonPicker::kFinalTestIndex)
        return finalTestRow_;
    return stageRows_.value(index);
}

void LessonPickerPanel::apply(const LessonPickerSnapshot& snapshot, const LessonPickerViewState& view,
                              SpeedUnit unit)
{
    const bool unitChanged = unit != unit_;
    snapshot_ = snapshot;
    unit_ = unit;
    setFixedWidth(LessonPicker::popoverWidth(Curriculum::maxGroupSize(snapshot.language)));
    card_->setValues(LessonPicker::lessonCard(snapshot, unit));
    for (int i = 0; i < stageRows_.size(); ++i) {
        StageRowButton* row = stageRows_[i];
        row->setValues(LessonPicker::stageRow(snapshot, i, view));
        if (row->values().tappable)
            row->setOnTap([this, row, i] {
                if (actions_.pickStage)
                    actions_.pickStage(i, row->values().stars);
            });
        else
            row->setOnTap(nullptr);
    }
    finalTestRow_->setValues(LessonPicker::finalTestRow(snapshot, view));
    if (finalTestRow_->values().tappable)
        finalTestRow_->setOnTap([this] {
            if (actions_.pickFinalTest)
                actions_.pickFinalTest(finalTestRow_->values().stars);
        });
    else
        finalTestRow_->setOnTap(nullptr);
    graduateIcon_->setColor(snapshot.finalTestReachable
                                ? std::function<QColor()>([] { return kit::colors().learnAccent; })
                                : std::function<QColor()>([] { return kit::colors().textUntyped; }));
    if (unitChanged) {
        courseInfo_->setInfo(CardInfoContent::courseInfo(unit));
        graduateInfo_->setInfo(CardInfoContent::graduateInfo(unit));
    }
    // The list shows whole.
    listArea_->setFixedHeight(list_->sizeHint().height());
}

void LessonPickerPanel::applyTexts()
{
    courseTitle_->setText(capitals(localized(QStringLiteral("toolbar.lesson.courseHeader"), QStringLiteral("Course"))));
    graduateTitle_->setText(
        capitals(localized(QStringLiteral("toolbar.lesson.graduateHeader"), QStringLiteral("Graduate"))));
    courseInfo_->setInfo(CardInfoContent::courseInfo(unit_));
    graduateInfo_->setInfo(CardInfoContent::graduateInfo(unit_));
}

}  // namespace tavlo
