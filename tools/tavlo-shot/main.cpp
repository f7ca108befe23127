// tavlo-shot: one view, offscreen, to a PNG. Every view registers itself in a
// source file of this folder, so adding one needs no edit here.
#include "ShotRegistry.h"
#include "app/FontManager.h"
#include "kit/StandardPalette.h"
#include "platform/Background.h"
#include "settings/ThemeId.h"
#include "settings/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <cstdio>

using namespace tavlo;

namespace {

int usage(const char* why = nullptr)
{
    QTextStream err(stderr);
    if (why)
        err << "tavlo-shot: " << why << "\n";
    err << "usage: tavlo-shot <view> [view options] [--theme light|dark] [--scale N] out.png\n";
    err << "views:\n";
    auto makers = shot::views();
    std::sort(makers.begin(), makers.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& maker : makers)
        err << "  " << maker.name << " " << maker.usage << "\n";
    return 2;
}

// Popups are windows of their own, outside the widget's picture: the
// picture grows to hold them and each is drawn at its place, on a clear
// ground so a shaped popup keeps its shape.
QPixmap drawPopups(const QPixmap& pixmap, QWidget& widget)
{
    QList<QWidget*> popups;
    QRect bounds(QPoint(), widget.size());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &widget || !window->isVisible() || window->windowType() != Qt::Popup)
            continue;
        popups << window;
        bounds |= QRect(window->mapToGlobal(QPoint()) - widget.mapToGlobal(QPoint()), window->size());
    }
    if (popups.isEmpty())
        return pixmap;
    const qreal ratio = pixmap.devicePixelRatio();
    QPixmap canvas(QSizeF(bounds.size() * ratio).toSize());
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.translate(-bounds.topLeft());
    painter.drawPixmap(QPoint(), pixmap);
    for (QWidget* window : popups) {
        QImage image(QSizeF(window->size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.drawImage(window->mapToGlobal(QPoint()) - widget.mapToGlobal(QPoint()), image);
    }
    return canvas;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Options that must be known before the application exists.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const qsizetype scaleAt = args.indexOf(QStringLiteral("--scale"));
    if (scaleAt >= 0 && scaleAt + 1 < args.size()) {
        bool ok = false;
        const double scale = args.at(scaleAt + 1).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8)
            return usage("--scale takes a number above 0 and at most 8");
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        args.remove(scaleAt, 2);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Shots never touch the user's settings or data.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("TAVLO_HOME"))
        qputenv("TAVLO_HOME", QDir::toNativeSeparators(home.path()).toLocal8Bit());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    FontManager::registerBundledFonts();

    bool light = false;
    const qsizetype themeAt = args.indexOf(QStringLiteral("--theme"));
    if (themeAt >= 0) {
        if (themeAt + 1 >= args.size())
            return usage("--theme takes light or dark");
        const QString theme = args.at(themeAt + 1);
        if (theme != QLatin1String("light") && theme != QLatin1String("dark"))
            return usage("--theme takes light or dark");
        light = theme == QLatin1String("light");
        args.remove(themeAt, 2);
    }
    if (args.size() < 2)
        return usage();
    const QString viewName = args.takeFirst();
    const QString outPath = args.takeLast();

    const auto& makers = shot::views();
    const auto maker = std::find_if(makers.begin(), makers.end(), [&](const auto& m) { return m.name == viewName; });
    if (maker == makers.end())
        return usage("unknown view");

    ThemeManager::shared().setPreviewThemeId(light ? ThemeId(ThemeId::latte) : ThemeId(ThemeId::dracula));
    // The windows that follow the desktop's preference take the standard
    // palette of the same brightness as the theme.
    QApplication::setPalette(standardPalette(!light));

    QString error;
    shot::ShotView view = maker->make({args, light}, &error);
    if (!view.widget)
        return usage(error.isEmpty() ? "the view could not be made" : qPrintable(error));
    if (view.size.isValid())
        view.widget->resize(view.size);
    else
        view.widget->adjustSize();
    view.widget->move(0, 0);
    view.widget->show();
    // Views that settle their size a layout pass after showing get a few
    // rounds of queued events.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    if (view.afterShow) {
        view.afterShow();
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }
    // What the first paint asked of the pool (the hand glyphs) lands before
    // the picture is taken.
    view.widget->grab();
    sharedPool().waitForDone();
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    const QPixmap pixmap = drawPopups(view.widget->grab(), *view.widget);
    if (!pixmap.save(outPath, "PNG")) {
        QTextStream(stderr) << "tavlo-shot: cannot write " << outPath << "\n";
        return 1;
    }
    QTextStream(stdout) << "saved " << outPath << " (" << pixmap.width() << "x" << pixmap.height() << " px)\n";
    return 0;
}
