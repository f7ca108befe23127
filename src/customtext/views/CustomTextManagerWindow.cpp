#include "customtext/views/CustomTextManagerWindow.h"

#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "platform/views/WidgetAnnouncer.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/views/AppLanguageObserver.h"

#include <QLabel>
#include <QLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tavlo {

CustomTextManagerWindow::CustomTextManagerWindow(QWidget* parent)
    : CustomTextManagerWindow(CustomTextManagerState::shared(), parent)
{
}

CustomTextManagerWindow::CustomTextManagerWindow(CustomTextManagerState& state, QWidget* parent)
    : QMainWindow(parent), state_(state)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* host = new AppLanguageObserver([this] { return makeContent(); }, this);
    // The window's least size follows from its content's, so a smaller
    // window grows at once and keeps its top-left corner.
    host->setMinimumSize(kContentMinimumSize);
    setCentralWidget(host);
    retitle();
    connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange, this,
            &CustomTextManagerWindow::retitle);
    // The search's count is spoken here unless someone else listens.
    if (!state_.announcer()) {
        ownAnnouncer_ = std::make_unique<WidgetAnnouncer>(this);
        state_.setAnnouncer(ownAnnouncer_.get());
    }
}

CustomTextManagerWindow::~CustomTextManagerWindow()
{
    if (ownAnnouncer_ && state_.announcer() == ownAnnouncer_.get())
        state_.setAnnouncer(nullptr);
}

AppLanguageObserver* CustomTextManagerWindow::contentHost() const
{
    return static_cast<AppLanguageObserver*>(centralWidget());
}

void CustomTextManagerWindow::setShowInspector(bool show)
{
    if (showInspector_ == show)
        return;
    showInspector_ = show;
    Q_EMIT showInspectorChanged();
}

void CustomTextManagerWindow::retitle()
{
    setWindowTitle(localizedText(QStringLiteral("customtext.manager.windowTitle"), QStringLiteral("Tavlo Library")));
}

void CustomTextManagerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (sized_ || event->spontaneous())
        return;
    sized_ = true;
    // The default size is the content's; the bars the caller added come on
    // top, so they are measured once they are in place.
    layout()->activate();
    resize(size() - centralWidget()->size() + kContentDefaultSize);
}

QWidget* CustomTextManagerWindow::makeContent()
{
    // Stands in for the library content: the selected text's name.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* name = new QLabel(content);
    name->setObjectName(QStringLiteral("selectedText"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    const auto follow = [name, this] {
        const std::optional<QString> id = state_.selectedTextId();
        name->setText(id ? state_.store().textName(*id).value_or(QString()) : QString());
    };
    connect(&state_, &CustomTextManagerState::selectedTextIdChanged, name, follow);
    connect(&state_.store(), &CustomTextStore::entriesChanged, name, follow);
    follow();
    return content;
}

}  // namespace tavlo
