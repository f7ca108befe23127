/*
 * Turns a symbol name into a tinted pixmap and paints it sharply. draw() works out the device's
 * pixel ratio and asks pixmap(), which serves its cache or calls render(); render() finds the
 * name's row in the table, gets the SVG for the weight and colours it. Icons made by icon() come
 * back through draw() and pixmap(). The table, parsed SVGs, pixmaps and warned names live in one
 * process-wide state that is filled on demand without locking, so the code has to stay on one
 * thread.
 */
#include "kit/SymbolIcons.h"

#include "platform/Log.h"
#include "platform/ResourceLocator.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

TAVLO_LOGGING_CATEGORY(lcSymbolIcons, "com.tavlo.SymbolIcons")

namespace tavlo {
namespace {

const QString kFolder = QStringLiteral("icons");

struct Row {
    QString file;
    bool fill = false;
    bool mirror = false;  // drawn flipped left to right
};

struct State {
    std::optional<QHash<QString, Row>> table;
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;  // by file name
    QHash<QString, QPixmap> pixmaps;
    QSet<QString> warned;
};

State& state()
{
    // Allocated once and not deleted, so no cached pixmap is destroyed during static destruction,
    // when the application object may already be gone.
    static State* s = new State;
    return *s;
}

const QHash<QString, Row>& table()
{
    State& s = state();
    if (!s.table) {
        // Set before loading, so a failed read leaves an empty table that is kept: the warning
        // comes once and the file is not read again until resetForTests().
        s.table.emplace();
        const auto bytes = ResourceLocator::shared().load(kFolder, QStringLiteral("symbols"), QStringLiteral("json"));
        const QJsonObject root = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
        if (root.isEmpty())
            qCWarning(lcSymbolIcons) << "the symbol table could not be read";
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QJsonObject row = it.value().toObject();
            const QString file = row.value(QLatin1String("file")).toString();
            if (!file.isEmpty())
                s.table->insert(it.key(), Row{file, row.value(QLatin1String("fill")).toBool(),
                                              row.value(QLatin1String("mirror")).toBool()});
        }
    }
    return *s.table;
}

QString fileFor(const Row& row, SymbolWeight weight)
{
    // Fill wins over weight: a filled row uses its one file even for bold.
    if (row.fill)
        return row.file + QLatin1String("-fill");
    if (weight == SymbolWeight::semibold || weight == SymbolWeight::bold)
        return row.file + QLatin1String("-bold");
    return row.file;
}

std::shared_ptr<QSvgRenderer> renderer(const QString& file)
{
    State& s = state();
    if (const auto it = s.renderers.constFind(file); it != s.renderers.constEnd())
        return *it;
    std::shared_ptr<QSvgRenderer> loaded;
    if (const auto bytes = ResourceLocator::shared().load(kFolder, file, QStringLiteral("svg"))) {
        loaded = std::make_shared<QSvgRenderer>(*bytes);
        if (!loaded->isValid())
            loaded.reset();
    }
    if (!loaded)
        qCWarning(lcSymbolIcons).noquote() << "cannot draw the icon file" << file;
    // A failed load is stored too, as null, so a bad file is tried and reported once.
    s.renderers.insert(file, loaded);
    return loaded;
}

int deviceSide(qreal px, qreal dpr)
{
    // 16 px at ratio 2 gives 36.8, so 37 device pixels. The small subtraction keeps a product that
    // floating point leaves a hair above a whole number from gaining an extra pixel.
    return std::max(1, static_cast<int>(std::ceil(px * SymbolIcons::kMargin * dpr - 1e-9)));
}

// Paints the shape in device pixels first and colours it last, so the SVG's own colours do not
// matter, just its coverage.
QImage render(const QString& name, qreal px, SymbolWeight weight, const QColor& color, qreal dpr)
{
    const int side = deviceSide(px, dpr);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto row = table().constFind(name);
    std::shared_ptr<QSvgRenderer> svg;
    if (row != table().constEnd())
        svg = renderer(fileFor(*row, weight));
    if (svg) {
        // Maps x to side - x: with side 37, 5 lands on 32.
        if (row->mirror)
            painter.setTransform(QTransform(-1, 0, 0, 1, side, 0));
        svg->render(&painter, QRectF(0, 0, side, side));
        painter.resetTransform();
    } else {
        // A known name whose file failed was already reported by renderer().
        if (row == table().constEnd() && !state().warned.contains(name)) {
            state().warned.insert(name);
            qCWarning(lcSymbolIcons).noquote() << "no icon for the symbol" << name;
        }
        // A small rounded square: plainly a placeholder, never blank.
        const qreal inset = side * 0.3;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side * 0.08, side * 0.08);
    }
    // SourceIn replaces what was painted with the colour and keeps the shape's alpha, multiplied
    // by the colour's own.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    // Set after painting, because a ratio set earlier would scale the painter's coordinates, which
    // are device pixels here.
    image.setDevicePixelRatio(dpr);
    return image;
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, SymbolWeight weight, QColor color)
        : name_(std::move(name)), weight_(weight), color_(color)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // Dividing by the margin makes the whole drawing fit the shorter side: a 23 px square
        // gives a 20 px symbol.
        const qreal px = std::min(rect.width(), rect.height()) / SymbolIcons::kMargin;
        SymbolIcons::draw(*painter, QRectF(rect).center(), name_, px, weight_, color_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Qt 6.4 asks with the size in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        // Back to logical pixels, since pixmap() multiplies by the ratio again: 46 at scale 2 is
        // 23, so a 20 px symbol, which renders at 46.
        const qreal px = std::min(size.width(), size.height()) / (scale > 0 ? scale : 1.0) / SymbolIcons::kMargin;
        return SymbolIcons::pixmap(name_, px, weight_, color_, scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(name_, weight_, color_); }
    QString key() const override { return QStringLiteral("tavlo-symbol"); }
    QString iconName() override { return name_; }

private:
    QString name_;
    SymbolWeight weight_;
    QColor color_;
};

}  // namespace

QPixmap SymbolIcons::pixmap(const QString& name, qreal px, SymbolWeight weight, const QColor& color, qreal dpr)
{
    // Written as negations so that NaN is refused too.
    if (!(px > 0) || !(dpr > 0))
        return {};
    // The name comes first and is followed by a bar; drawnRatios() relies on that prefix.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(px)
                            .arg(static_cast<int>(weight))
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    State& s = state();
    if (const auto it = s.pixmaps.constFind(key); it != s.pixmaps.constEnd())
        return *it;
    QPixmap made = QPixmap::fromImage(render(name, px, weight, color, dpr));
    made.setDevicePixelRatio(dpr);
    s.pixmaps.insert(key, made);
    return made;
}

void SymbolIcons::draw(QPainter& painter, const QPointF& centre, const QString& name, qreal px, SymbolWeight weight,
                       const QColor& color)
{
    // The ratio of the device being painted, never the screen's: a render
    // into a 2× image asks for the 2× image.
    // A widget's render() into an image paints through the widget while
    // the engine draws into the image: ask the engine.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(name, px, weight, color, dpr);
    if (image.isNull())
        return;
    const QSizeF logical = QSizeF(image.size()) / dpr;
    QPointF topLeft = centre - QPointF(logical.width() / 2, logical.height() / 2);
    // Land on whole device pixels so the image is copied, not resampled.
    const QTransform& transform = painter.deviceTransform();
    // Snapping works along the axes, so a rotated, sheared or flipped painter is left alone. At
    // scale 2, a left edge of 10.3 maps to 20.6 and rounds to 21; the shift of 0.4 is divided by
    // 2, giving 10.5.
    if (transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0) {
        const QPointF device = transform.map(topLeft);
        topLeft += QPointF((std::round(device.x()) - device.x()) / transform.m11(),
                           (std::round(device.y()) - device.y()) / transform.m22());
    }
    painter.drawPixmap(topLeft, image);
}

QIcon SymbolIcons::icon(const QString& name, SymbolWeight weight, const QColor& color)
{
    return QIcon(new SymbolIconEngine(name, weight, color));
}

bool SymbolIcons::has(const QString& name)
{
    return table().contains(name);
}

QStringList SymbolIcons::names()
{
    QStringList all = table().keys();
    // A hash has no stable order; sorting makes the list repeatable.
    all.sort();
    return all;
}

QStringList SymbolIcons::files(const QString& name)
{
    const auto row = table().constFind(name);
    if (row == table().constEnd())
        return {};
    if (row->fill)
        return {fileFor(*row, SymbolWeight::regular)};
    return {fileFor(*row, SymbolWeight::regular), fileFor(*row, SymbolWeight::bold)};
}

QList<qreal> SymbolIcons::drawnRatios(const QString& name)
{
    QList<qreal> ratios;
    const QString prefix = name + QLatin1Char('|');
    // Reads the pixmap cache, so images fetched through pixmap() or an icon count as well.
    for (auto it = state().pixmaps.constBegin(); it != state().pixmaps.constEnd(); ++it) {
        if (it.key().startsWith(prefix) && !ratios.contains(it->devicePixelRatio()))
            ratios << it->devicePixelRatio();
    }
    return ratios;
}

void SymbolIcons::resetForTests()
{
    // These are cleared together, as cached renderers and pixmaps come from the files the old
    // table named.
    State& s = state();
    s.table.reset();
    s.renderers.clear();
    s.pixmaps.clear();
    s.warned.clear();
}

}  // namespace tavlo
