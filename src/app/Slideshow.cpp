/*
 * Cycles a label through a folder's JPEG files: `load` lists the paths once, and each `tick` reads
 * one picture from disk, scaled to the label without distortion.
 */
#include "app/Slideshow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

namespace quillet::app {

void Slideshow::load(const QString& folder) {
    m_files.clear();
    m_tag = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString ext = info.suffix().toUpper();
        if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG")) m_files << info.absoluteFilePath();
    }
}

void Slideshow::tick() {
    if (m_files.isEmpty()) return;
    // The wrap happens here, not after the increment: with three files `tag()` reads 3 after the
    // last picture, and the next tick shows index 0.
    if (m_tag > m_files.size() - 1) m_tag = 0;
    const QString& file = m_files[m_tag];
    QPixmap pixmap;
    if (QFileInfo::exists(file) && pixmap.load(file)) {
        m_picture->setPixmap(pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_current = file;
    } else {
        m_picture->clear();
        m_current.clear();
    }
    m_picture->repaint();
    ++m_tag;
}

} // namespace quillet::app
