#pragma once

// The library editor's model and view over the library fixture, with held
// background jobs and a record of the texts the main window is told about.
#include "LibraryFixture.h"
#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextEditorModel.h"
#include "customtext/views/CustomTextEditorView.h"
#include "support/HeldTasks.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace tavlo::test {

class EditsFixture : public LibraryFixture {
protected:
    EditsFixture()
    {
        CustomTextActions::setTextDeleted([this](const QString& id) { events << "textDeleted " + id; });
    }
    ~EditsFixture() override
    {
        delete window_;
        model_.reset();
        CustomTextActions::setTextDeleted({});
    }

    CustomTextEditorModel& open(const QString& name)
    {
        model_ = std::make_unique<CustomTextEditorModel>(store(), scheduler, held.runner);
        model_->setTextId(idOf(name));
        held.completeAll();
        EXPECT_FALSE(model_->isLoading());
        return *model_;
    }
    CustomTextEditorModel& model() { return *model_; }
    void closeModel() { model_.reset(); }

    // The editor view in a window of its own.
    CustomTextEditorView& openView(const QString& name)
    {
        window_ = new QWidget;
        auto* layout = new QVBoxLayout(window_);
        view_ = new CustomTextEditorView(state(), idOf(name), {desktop.desktop(), &scheduler, &held.runner});
        layout->addWidget(view_);
        window_->resize(700, 500);
        window_->show();
        held.completeAll();
        return *view_;
    }

    // Runs every held job and what it hands back, and what that starts.
    void runJobs()
    {
        for (int round = 0; round < 4; ++round) {
            held.completeAll();
            QCoreApplication::sendPostedEvents();
        }
    }
    QString cleanedFile(const QString& id)
    {
        QFile file(*store().textFilePath(id, CustomTextStore::TextFile::cleaned));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int contentUploads(const QString& id)
    {
        QCoreApplication::sendPostedEvents();
        return int(hooks.requests().count(QStringLiteral("content ") + id));
    }

    HeldTasks held;
    QStringList events;
    QPointer<QWidget> window_;
    CustomTextEditorView* view_ = nullptr;

private:
    std::unique_ptr<CustomTextEditorModel> model_;
};

}  // namespace tavlo::test
