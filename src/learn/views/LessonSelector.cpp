#include "learn/views/LessonSelector.h"

#include "appmodel/AppViewModel.h"
#include "learn/LearnEngine.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "stats/SessionFormatters.h"
#include "ui/kit/DropdownButton.h"
#include "ui/kit/PopoverMenuItem.h"
#include "ui/main/DropdownPanel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {
namespace {

QString finalTestTitle()
{
    return localized(QStringLiteral("learn.finalTest"), QStringLiteral("Final Test"));
}

}  // namespace

LessonSelector::LessonSelector(AppViewModel& settings, LearnEngine& engine, bool isSessionActive,
                               std::function<void()> onStartFinalTest, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , engine_(engine)
    , isSessionActive_(isSessionActive)
    , onStartFinalTest_(std::move(onStartFinalTest))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new DropdownButton(symbol("graduationcap"), QString(), ArrowEdge::bottom, false, std::nullopt,
                                 [this](std::function<void()> close) { return buildPanel(close); }, this);
    button_->setObjectName(QStringLiteral("lesson"));
    layout->addWidget(button_);
    refreshButton();
    setIsSessionActive(isSessionActive);
    connect(&engine, &LearnEngine::progressChanged, this, &LessonSelector::refreshButton);
    connect(&engine, &LearnEngine::currentLanguageChanged, this, &LessonSelector::refreshButton);
    connect(&engine, &LearnEngine::isGraduationTestActiveChanged, this, &LessonSelector::refreshButton);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LessonSelector::refreshButton);
}

void LessonSelector::setIsSessionActive(bool active)
{
    isSessionActive_ = active;
    button_->setEnabled(!active);
    if (active && button_->isOpen())
        button_->setOpen(false);
}

void LessonSelector::refreshButton()
{
    const QString title = engine_.isGraduationTestActive()
                              ? finalTestTitle()
                              : learnStageTitle(engine_.currentGroupIndex(), engine_.currentLanguage());
    if (title != button_->label())
        button_->setLabel(title);
}

QWidget* LessonSelector::buildPanel(const std::function<void()>& close)
{
    QVBoxLayout* stack = nullptr;
    QWidget* panel = panelColumn(nullptr, &stack);
    const QString language = engine_.currentLanguage();
    const qint64 highest = engine_.currentLanguageProgress().highestUnlockedGroup;
    const qint64 current = engine_.currentGroupIndex();
    const bool finalTest = engine_.isGraduationTestActive();
    LearnEngine* engine = &engine_;
    for (qint64 stage = 0; stage < kStageCount; ++stage) {
        auto* item = new PopoverMenuItem(learnStageTitle(stage, language), [engine, stage, close] {
            engine->jumpToGroup(stage);
            if (close)
                close();
        }, panel);
        item->setObjectName(QStringLiteral("stage%1").arg(stage));
        item->setChecked(!finalTest && stage == current);
        item->setDisabled(stage > highest);
        stack->addWidget(item);
    }
    if (engine_.canTakeFinalTest()) {
        auto* item = new PopoverMenuItem(finalTestTitle(), [this, close] {
            if (onStartFinalTest_)
                onStartFinalTest_();
            if (close)
                close();
        }, panel);
        item->setObjectName(QStringLiteral("finalTest"));
        item->setIcon(symbol("graduationcap"));
        item->setChecked(finalTest);
        stack->addWidget(item);
    }
    return panel;
}

}  // namespace tavlo
