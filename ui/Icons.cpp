/*
 * Draws the program's icons in code with QPainter: a clock face whose ring colour marks the app
 * icon or the clock's running and stopped states, pause and play glyphs, and toolbar overflow
 * chevrons. The app and clock icons wrap a lazy QIconEngine that builds their set of sizes on
 * first use and reuses it after that. AppStyle, a proxy style, returns the pause, play and chevron
 * icons in place of those standard icons and passes every other request to the base style.
 */
#include "ui/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {
// Draws a ring disc, a face disc at 78% of the radius and two hands from the centre. For size 32:
// r = 16, face radius 12.48, pen width max(1.5, 32/14 ≈ 2.29) = 2.29, and the hands run to (16,
// 7.2) and (22.72, 18.88). The ring radius r - 0.5 keeps the antialiased edge inside the image.
QImage DrawClockImage(int size, const QColor& ring, const QColor& face, const QColor& hands)
{
    QImage pm(size, size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = size / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(QPointF(r, r), r - 0.5, r - 0.5);
    p.setBrush(face);
    p.drawEllipse(QPointF(r, r), r * 0.78, r * 0.78);
    QPen pen(hands, qMax(1.5, size / 14.0), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(r, r), QPointF(r, r * 0.45));
    p.drawLine(QPointF(r, r), QPointF(r * 1.42, r * 1.18));
    p.end();
    return pm;
}

QPixmap DrawClock(int size, const QColor& ring, const QColor& face, const QColor& hands)
{
    return QPixmap::fromImage(DrawClockImage(size, ring, face, hands));
}

const QColor kAppRing(0x1f, 0x4e, 0x79);

// Adds five sizes; QIcon picks among them for the size it is asked for.
QIcon Build(const QColor& ring)
{
    QIcon icon;
    for (int s : {16, 22, 32, 48, 64})
        icon.addPixmap(DrawClock(s, ring, Qt::white, QColor(0x1f, 0x2a, 0x36)));
    return icon;
}

// An icon whose pictures are drawn the first time one is asked for: at start-up the window and
// tray icons are set, but a platform without a tray or window icons never draws them.
class DrawnLater : public QIconEngine {
public:
    explicit DrawnLater(QColor ring) : m_ring(ring) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Drawn().paint(p, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Drawn().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().availableSizes(mode, state);
    }
    // The copy carries the already-built icon with it, if there is one, so a clone does not
    // redraw.
    QIconEngine* clone() const override { return new DrawnLater(*this); }

private:
    // Builds the sizes on the first request and keeps them in this engine; it is non-const because
    // it fills m_icon.
    const QIcon& Drawn()
    {
        if (m_icon.isNull())
            m_icon = Build(m_ring);
        return m_icon;
    }
    QColor m_ring;
    QIcon m_icon;
};
}  // namespace

QIcon AppIcon()
{
    // QIcon takes ownership of the engine; the static keeps one icon for the whole process.
    static const QIcon icon(new DrawnLater(kAppRing));
    return icon;
}

// Drawn directly at exactly size pixels, without the lazy engine or any caching.
QImage AppIconPicture(int size) { return DrawClockImage(size, kAppRing, Qt::white, QColor(0x1f, 0x2a, 0x36)); }

QIcon ClockIcon(bool running)
{
    static const QIcon on(new DrawnLater(QColor(0x2e, 0x9d, 0x4a)));
    static const QIcon off(new DrawnLater(QColor(0xb0, 0x3a, 0x2e)));
    return running ? on : off;
}

// Builds a new icon on each call, drawn on a 16-unit grid. For size 32, u = 2: paused gives a play
// triangle (8,6), (26,16), (8,26); otherwise it gives two 6×20 bars at x = 8 and x = 18.
QIcon PauseIcon(bool paused)
{
    auto draw = [paused](int size) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x2a, 0x36));
        const qreal u = size / 16.0;
        if (paused) {
            // resume: a triangle pointing right
            const QPointF tri[] = {{4 * u, 3 * u}, {13 * u, 8 * u}, {4 * u, 13 * u}};
            p.drawPolygon(tri, 3);
        } else {
            p.drawRoundedRect(QRectF(4 * u, 3 * u, 3 * u, 10 * u), u * 0.6, u * 0.6);
            p.drawRoundedRect(QRectF(9 * u, 3 * u, 3 * u, 10 * u), u * 0.6, u * 0.6);
        }
        return pm;
    };
    QIcon icon;
    for (int s : {16, 24, 32, 48})
        icon.addPixmap(draw(s));
    return icon;
}

namespace {
// Two chevrons 4 units apart on a 12-unit grid; vertical ones point down and horizontal ones point
// right. At size 12, u = 1 and the pen is 1.2 wide.
QIcon Chevron(bool vertical)
{
    QIcon icon;
    for (int size : {12, 16, 24}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1f, 0x2a, 0x36), qMax(1.2, size / 10.0)));
        const qreal u = size / 12.0;
        for (int k = 0; k < 2; ++k) {
            const qreal o = (3 + 4 * k) * u;
            if (vertical) {
                p.drawLine(QPointF(3 * u, o - 2 * u), QPointF(6 * u, o + 1 * u));
                p.drawLine(QPointF(6 * u, o + 1 * u), QPointF(9 * u, o - 2 * u));
            } else {
                p.drawLine(QPointF(o - 2 * u, 3 * u), QPointF(o + 1 * u, 6 * u));
                p.drawLine(QPointF(o + 1 * u, 6 * u), QPointF(o - 2 * u, 9 * u));
            }
        }
        icon.addPixmap(pm);
    }
    return icon;
}

class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override
    {
        switch (sp) {
        case SP_MediaPause: return PauseIcon(false);
        // Play maps to the paused form, which draws the triangle.
        case SP_MediaPlay: return PauseIcon(true);
        case SP_ToolBarHorizontalExtensionButton: return Chevron(false);
        case SP_ToolBarVerticalExtensionButton: return Chevron(true);
        default: return QProxyStyle::standardIcon(sp, opt, w);
        }
    }
};
}  // namespace

// The caller owns the returned style; it is made without a base style, so QProxyStyle uses its
// default one.
QStyle* CreateAppStyle() { return new AppStyle(); }
