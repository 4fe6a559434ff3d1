#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "ui/Icons.h"

// The drawn icons offer every size and paint their ring in their own colour when first asked,
// also for a size between the drawn ones and in the disabled look.
TEST(Icons, DrawnIconsOfferTheirSizesAndColours)
{
    struct Case {
        const char* name;
        QIcon icon;
        QColor ring;
    };
    const Case cases[] = {
        {"program", AppIcon(), QColor(0x1f, 0x4e, 0x79)},
        {"running", ClockIcon(true), QColor(0x2e, 0x9d, 0x4a)},
        {"stopped", ClockIcon(false), QColor(0xb0, 0x3a, 0x2e)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.icon.isNull()) << c.name;
        const QList<QSize> sizes = c.icon.availableSizes();
        for (int s : {16, 22, 32, 48, 64})
            EXPECT_TRUE(sizes.contains(QSize(s, s))) << c.name << " " << s;
        for (int s : {32, 40}) {
            const QImage img = c.icon.pixmap(s, s).toImage();
            ASSERT_EQ(img.size(), QSize(s, s)) << c.name;
            // Just inside the left edge, half way down: the ring.
            const QColor px = img.pixelColor(2, s / 2);
            EXPECT_LT(std::abs(px.red() - c.ring.red()) + std::abs(px.green() - c.ring.green()) +
                          std::abs(px.blue() - c.ring.blue()),
                      30)
                << c.name << " " << s;
            EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << c.name << ": the corner stays clear";
        }
        EXPECT_FALSE(c.icon.pixmap(32, 32, QIcon::Disabled).isNull()) << c.name;
    }
    EXPECT_EQ(ClockIcon(true).cacheKey(), ClockIcon(true).cacheKey()) << "one icon, not one per call";
}
