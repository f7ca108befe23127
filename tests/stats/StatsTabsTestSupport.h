#pragma once

// The statistics tabs over the window model of WindowFixture, loaded from a
// history written to its database, with a settings model of their own.

#include "WindowFixture.h"

#include "appmodel/AppViewModel.h"
#include "platform/UserDefaults.h"
#include "stats/views/OnViewSession.h"
#include "stats/views/StatsTabShell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavlo::test {

struct TabsFixture : WindowFixture {
    UserDefaults defaults;
    AppViewModel app{defaults};
    // The sessions the tabs opened, by id.
    QList<QUuid> opened;

    OnViewSession onViewSession()
    {
        return [this](const SessionResult& r) { opened << r.id; };
    }

    // Writes the history on the GUI thread, seals the store and runs the
    // first load to its end.
    void loadHistory(const QList<SessionResult>& sessions)
    {
        for (const SessionResult& r : sessions)
            save(r);
        s.seal();
        load();
    }

    // One more session, read back by a refresh run to its end.
    void addAndRefresh(const SessionResult& r)
    {
        save(r);
        const std::optional<size_t> task = refresh();
        ASSERT_TRUE(task.has_value());
        tasks.completeAll();
    }
};

// The widgets of a shell's content column, top to bottom.
inline QList<QWidget*> sectionsOf(const StatsTabShell& shell)
{
    QList<QWidget*> widgets;
    QVBoxLayout* column = shell.contentLayout();
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget* w = column->itemAt(i)->widget())
            widgets << w;
    }
    return widgets;
}

inline QScrollBar& scrollBarOf(const StatsTabShell& shell)
{
    return *shell.scrollArea()->verticalScrollBar();
}

// A tab shown at `size`, laid out, with everything posted delivered.
inline void showAt(QWidget& tab, QSize size = {1100, 400})
{
    tab.resize(size);
    tab.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Runs the deferred deletions of hidden widgets.
inline void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tavlo::test
