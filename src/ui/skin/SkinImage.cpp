#include "ui/skin/SkinImage.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QVector>

#include <mutex>

// The art is compiled into the static library qkal_art; a static library's resources must be
// registered explicitly. Q_INIT_RESOURCE may not be used inside a namespace.
static void registerArtResources() {
    Q_INIT_RESOURCE(qkal_art);
}

namespace qkal::ui {
namespace {

struct ImageCache {
    std::mutex lock;
    QHash<int, QImage> images;  // a null image records a missing or undecodable picture
};

ImageCache& cache() {
    static ImageCache instance;
    return instance;
}

void ensureResources() {
    static std::once_flag once;
    std::call_once(once, registerArtResources);
}

QString pathOf(int number) { return QStringLiteral(":/art/%1.png").arg(number); }

}  // namespace

QImage skinImage(int number) {
    if (number <= 0) return {};
    ensureResources();
    ImageCache& c = cache();
    {
        std::lock_guard guard(c.lock);
        auto it = c.images.constFind(number);
        if (it != c.images.constEnd()) return *it;
    }
    QImage decoded(pathOf(number));
    if (!decoded.isNull()) decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::lock_guard guard(c.lock);
    c.images.insert(number, decoded);
    return decoded;
}

bool hasSkinImage(int number) {
    if (number <= 0) return false;
    ensureResources();
    return QFile::exists(pathOf(number));
}

void clearSkinImageCache() {
    ImageCache& c = cache();
    std::lock_guard guard(c.lock);
    c.images.clear();
}

QRegion regionFromImage(const QImage& image) {
    if (image.isNull()) return {};
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied ||
                                image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = argb.width();
    // One rectangle per run; a row whose runs equal the previous row's extends those rectangles
    // downwards, which keeps the list y-x banded as QRegion::setRects wants it.
    QVector<QRect> rects;
    QVector<QPair<int, int>> previousRuns;
    QVector<QPair<int, int>> runs;
    qsizetype bandStart = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        runs.clear();
        int x = 0;
        while (x < width) {
            while (x < width && qAlpha(row[x]) == 0) ++x;
            if (x == width) break;
            const int start = x;
            while (x < width && qAlpha(row[x]) != 0) ++x;
            runs.append({start, x});
        }
        if (!runs.isEmpty() && runs == previousRuns) {
            for (qsizetype i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
        } else {
            bandStart = rects.size();
            for (const auto& [start, end] : runs) rects.append(QRect(start, y, end - start, 1));
        }
        previousRuns = runs;
    }
    QRegion region;
    if (!rects.isEmpty()) region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}

QIcon applicationIcon() {
    ensureResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/art/icon/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace qkal::ui
